#pragma once

#include <QPointer>
#include <QString>
#include <string>

#include "core/text/CMarkupSTL.h"
#include "core/threads/MainThread.h"

// The device manager's callback for a page that loads one device: a reply with status 200 goes
// to the page's parseConfig on the GUI thread, while the page lives and only while it still
// waits for that same device (loadingMac), so that a slow device's late answer never fills the
// page for another. The callback runs on the manager's worker.
template <typename Page>
auto pageReplyCallback(Page* page) {
  constexpr int kHttpOk = 200;
  QPointer<Page> guard(page);
  return [guard](const std::string& replyMac, int status, const XmlDocPtr& reply) {
    if (status != kHttpOk || !reply) return;
    const QString from = QString::fromStdString(replyMac);
    zyr::MainThread::instance()->doClosureTask([guard, from, reply] {
      Page* alive = guard.data();
      if (alive && !from.isEmpty() && from == alive->loadingMac()) alive->parseConfig(reply);
    });
  };
}
