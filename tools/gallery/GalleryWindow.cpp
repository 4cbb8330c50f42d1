/*
 * Lays the sections out as grids, one row per sample and one column per state, and puts each
 * widget into its state with synthetic events. The constructor creates the widgets and records
 * them as cells; applyStates() then goes through the cells, and picture() renders the page.
 * Focused cells stay empty until applyStates(), which fills them with still pictures, so call it
 * before picture().
 */
#include "GalleryWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "widgets/buttons/LabelButton.h"

namespace gallery {

namespace {

const char* const kHeadingSheet = "QLabel { font: 18px; color: rgb(56,145,180); }";
const char* const kColumnSheet = "QLabel { font: 12px; color: rgb(122,132,144); }";
const char* const kNameSheet = "QLabel { font: 13px; color: #4b5058; }";

// Sends a press without a release, so the button stays down. For a widget 30 pixels high the point
// is (4, 15).
void sendPress(QWidget* widget) {
  const QPointF local(4, widget->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

}  // namespace

// Returns false when the widget cannot take the state; the caller then hides it.
bool applyState(QWidget* sampleWidget, State state) {
  QWidget* widget = stateTarget(sampleWidget);
  auto* button = qobject_cast<QAbstractButton*>(widget);
  auto* labelButton = qobject_cast<LabelButton*>(widget);
  switch (state) {
    case State::Normal:
    // Nothing to do for focus here: focusedPicture() handles it.
    case State::Focused:
      return true;
    case State::Hover: {
      // Real mouse entry would set this flag. Styles read it to decide on the hover look, and sent
      // events alone do not set it.
      widget->setAttribute(Qt::WA_UnderMouse);
      const QPointF local(widget->width() / 2, widget->height() / 2);
      const QPointF global = widget->mapToGlobal(local);
      QEnterEvent enter(local, local, global);
      QApplication::sendEvent(widget, &enter);
      // Push buttons track hovering from the moves that follow the entry.
      QHoverEvent hoverEnter(QEvent::HoverEnter, local, global, QPointF(-1, -1));
      QApplication::sendEvent(widget, &hoverEnter);
      QHoverEvent hoverMove(QEvent::HoverMove, local, global, local);
      QApplication::sendEvent(widget, &hoverMove);
      // A move with no button held, for widgets that react in their mouse move handler.
      QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(widget, &move);
      widget->update();
      return true;
    }
    case State::Pressed:
      if (!button && !labelButton) return false;
      widget->setAttribute(Qt::WA_UnderMouse);
      sendPress(widget);
      return true;
    case State::Disabled:
      widget->setEnabled(false);
      return true;
    case State::Checked:
      if (!button) return false;
      // setChecked() has no effect on a button that is not checkable, so this comes first.
      button->setCheckable(true);
      button->setChecked(true);
      return true;
  }
  return false;
}

// Only one widget can have the keyboard focus at a time, so each focused sample gets a window of
// its own for a moment and is kept as a picture. The window lives on the stack and deletes the
// sample when it goes.
QPixmap focusedPicture(const std::function<QWidget*()>& make) {
  QWidget holder;
  // Must be set before show(): Qt then treats the window as visible, but nothing appears on the
  // screen.
  holder.setAttribute(Qt::WA_DontShowOnScreen);
  QPalette palette = holder.palette();
  palette.setColor(QPalette::Window, Qt::white);
  holder.setPalette(palette);
  holder.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&holder);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* widget = make();
  layout->addWidget(widget);
  holder.show();
  holder.activateWindow();
  // A widget shows focus only inside the active window, so the holder is activated before
  // setFocus().
  QApplication::setActiveWindow(&holder);
  stateTarget(widget)->setFocus(Qt::TabFocusReason);
  // Lets the activation, focus and layout events arrive before the picture is taken.
  QApplication::processEvents();
  return holder.grab();
}

GalleryWindow::GalleryWindow(const std::vector<Section>& sections, QWidget* parent) : QScrollArea(parent) {
  setWindowTitle(QStringLiteral("Movanta widget gallery"));
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("galleryPage"));
  page_->setStyleSheet(QStringLiteral("QWidget#galleryPage { background: white; }"));
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  for (const Section& section : sections) {
    auto* heading = new QLabel(section.title);
    heading->setStyleSheet(QString::fromLatin1(kHeadingSheet));
    column->addWidget(heading);
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    // A section with a single sample in the normal state alone gets no headings and no name, and
    // its widget moves to column 0.
    const bool stateless = section.samples.size() == 1 && section.samples.front().states == normalOnly();
    if (!stateless) {
      for (int c = 0; c < allStates().size(); ++c) {
        auto* label = new QLabel(stateName(allStates()[c]));
        label->setStyleSheet(QString::fromLatin1(kColumnSheet));
        grid->addWidget(label, 0, c + 1);
      }
    }
    int row = 1;
    for (const Sample& sample : section.samples) {
      if (!stateless) {
        auto* name = new QLabel(sample.name);
        name->setStyleSheet(QString::fromLatin1(kNameSheet));
        grid->addWidget(name, row, 0);
      }
      for (State state : sample.states) {
        // Column 0 belongs to the names, so Disabled, index 3, goes to column 4.
        const int c = int(allStates().indexOf(state)) + 1;
        if (state == State::Focused) {
          // No widget is made yet; the cell keeps the factory and its place in the grid for
          // applyStates().
          cells_.push_back({nullptr, state, sample.make, grid, row, c});
          continue;
        }
        QWidget* widget = sample.make();
        grid->addWidget(widget, row, stateless ? 0 : c, Qt::AlignLeft | Qt::AlignVCenter);
        cells_.push_back({widget, state, sample.make, grid, row, c});
      }
      ++row;
    }
    // An empty column after the last state takes the spare width, so the others stay together on
    // the left.
    grid->setColumnStretch(allStates().size() + 1, 1);
    column->addWidget(holder);
  }
  column->addStretch(1);
  setWidget(page_);
  setWidgetResizable(true);
  resize(1100, 800);
}

// Call this once per window: another call would add a second picture label to each focused cell.
void GalleryWindow::applyStates() {
  // Pending layout work runs first, because the event positions are computed from the widgets'
  // sizes.
  QApplication::processEvents();
  for (Cell& cell : cells_) {
    if (cell.state == State::Focused) {
      auto* picture = new QLabel;
      picture->setPixmap(focusedPicture(cell.make));
      cell.grid->addWidget(picture, cell.row, cell.column, Qt::AlignLeft | Qt::AlignVCenter);
      continue;
    }
    // A hidden widget leaves the cell empty, where a normal-looking one would be misleading under
    // its heading.
    if (!applyState(cell.widget, cell.state)) cell.widget->hide();
  }
  QApplication::processEvents();
}

QPixmap GalleryWindow::picture() {
  // Brings the page to its full size, so that the picture holds all of it and not just the part
  // that is scrolled into view.
  page_->adjustSize();
  QApplication::processEvents();
  return page_->grab();
}

}  // namespace gallery
