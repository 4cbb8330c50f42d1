/*
 * Fills a gallery section with the IP and MAC address editors and the calendar, each made by a
 * factory that runs once per state shown. Whole addresses go in through setText(), while the
 * partly typed sample fills single parts.
 */
#include <QCalendarWidget>

#include "GallerySection.h"
#include "widgets/edits/IpAddrEdit.h"
#include "widgets/edits/MacAddrEdit.h"
#include "widgets/calendar/ZYRCalendarWidget.h"

namespace gallery {

namespace {

template <typename W>
W* sized(W* widget, int width, int height) {
  widget->setFixedSize(width, height);
  return widget;
}

}  // namespace

Section editorsSection() {
  Section s{QStringLiteral("Address editors and calendar"), {}};
  auto add = [&s](const char* name, QList<State> states, std::function<QWidget*()> make) {
    s.samples.push_back({QString::fromLatin1(name), std::move(make), std::move(states)});
  };
  add("IpAddrEdit", inputStates(), [] {
    auto* edit = new IpAddrEdit;
    edit->setText(QStringLiteral("192.168.1.64"));
    return sized(edit, 160, 30);
  });
  // Only the first two parts are filled, as after typing "10" and "0"; the rest stay as a new
  // editor has them. Hover and disabled are left to the full sample above.
  add("IpAddrEdit (partly typed)", {State::Normal, State::Focused}, [] {
    auto* edit = new IpAddrEdit;
    edit->part(0)->setText(QStringLiteral("10"));
    edit->part(1)->setText(QStringLiteral("0"));
    return sized(edit, 160, 30);
  });
  add("MacAddrEdit", inputStates(), [] {
    auto* edit = new MacAddrEdit;
    edit->setText(QStringLiteral("00:1A:2B:3C:4D:5E"));
    return sized(edit, 230, 30);
  });
  add("ZYRCalendarWidget", {State::Normal, State::Disabled}, [] {
    auto* calendar = new ZYRCalendarWidget;
    // Another day selected, so that today's own colours show.
    calendar->calendar()->setSelectedDate(QDate::currentDate().addDays(-2));
    return sized(calendar, 300, 330);
  });
  return s;
}

}  // namespace gallery
