#pragma once

#include <QPointer>
#include <QString>
#include <string>

#include "core/text/CMarkupSTL.h"
#include "core/threads/MainThread.h"

// The device manager's callback for a page that loads one device: a reply with status 200 goes
// to the page's parseConfig on the GUI thread, while the page lives and only while it still
// waits for that same device (loadingMac), so that a slow device's late answer never fills the
// page for another. A page that can say why a read failed (onLoadFailed with the status) is told
// of a failed read of that same device; others keep what they show. The callback runs on the
// manager's worker.
template <typename Page>
auto pageReplyCallback(Page* page) {
  constexpr int kHttpOk = 200;
  QPointer<Page> guard(page);
  return [guard](const std::string& replyMac, int status, const XmlDocPtr& reply) {
    const bool ok = status == kHttpOk && reply;
    if (!ok && !requires(Page & p) { p.onLoadFailed(status); }) return;
    const QString from = QString::fromStdString(replyMac);
    zyr::MainThread::instance()->doClosureTask([guard, from, reply, ok, status] {
      Page* alive = guard.data();
      if (!alive || from.isEmpty() || from != alive->loadingMac()) return;
      if (ok) {
        alive->parseConfig(reply);
      } else if constexpr (requires(Page & p) { p.onLoadFailed(status); }) {
        alive->onLoadFailed(status);
      }
    });
  };
}
