/*
 * Swaps in a ZYRListView when the popup first opens, sizes it at every opening, and paints the
 * closed box itself through the style.
 */
#include "widgets/edits/ZYRComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "widgets/lists/ZYRListView.h"

ZYRComboBox::ZYRComboBox(QWidget* parent) : QComboBox(parent) {}

void ZYRComboBox::installListView() {
  // setView() replaces the current view, so without this check every opening would build a new
  // list.
  if (listViewInstalled_) return;
  setContextMenuPolicy(Qt::NoContextMenu);
  setView(new ZYRListView(this));
  listViewInstalled_ = true;
}

void ZYRComboBox::showPopup() {
  // Must come first: view() below has to return the list that will be shown.
  installListView();
  const int hintWidth = minimumSizeHint().width();
  // With a hint of 120, a list that needs scrolling gets at least 120 and one that fits gets 96. A
  // hint below 24 gives 0, not a negative width.
  view()->setMinimumWidth(count() > maxVisibleItems() ? hintWidth : qMax(0, hintWidth - kPopupNarrowing));
  QComboBox::showPopup();
}

void ZYRComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Cleared before drawing, so the style paints no focus mark.
  option.state &= ~QStyle::State_HasFocus;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
