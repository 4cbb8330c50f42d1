// The main window's own events: dragging by the title, maximising, the side-toolbar toggle, the
// fixed layout, and the messages it shows.
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>

#include "app/Movanta.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "core/text/IniFile.h"
#include "device/search/CDrelixManage.h"
#include "widgets/ToolButton.h"
#include "widgets/VistaTreeWidget.h"
#include "widgets/ZYRButton.h"
#include "widgets/ZYRLabel.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

constexpr int kTitleHeight = 50;
constexpr int kSideWidth = 315;

Movanta::MessageSink& messageSink() {
  static Movanta::MessageSink sink;
  return sink;
}

}  // namespace

void Movanta::setMessageSink(MessageSink sink) { messageSink() = std::move(sink); }

bool Movanta::hasMessageSink() { return static_cast<bool>(messageSink()); }

int Movanta::showMessage(QWidget* parent, const QString& iconPath, const QString& title, const QString& text,
                         bool question) {
  if (messageSink()) return messageSink()(parent, iconPath, title, text, question);
  return CMessageDlg::showMessage(parent, title, iconPath, text, question ? MessageButtons::YesNo : MessageButtons::Ok);
}

bool Movanta::eventFilter(QObject* watched, QEvent* event) {
  if (watched == titleLabel_ && event->type() == QEvent::MouseButtonDblClick) slot_btnMaxClicked();
  return QDialog::eventFilter(watched, event);
}

void Movanta::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kTitleHeight) {
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    dragging_ = true;
    event->accept();
  }
  QDialog::mousePressEvent(event);
}

void Movanta::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && event->buttons() == Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
  QDialog::mouseMoveEvent(event);
}

void Movanta::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}

void Movanta::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // the window never closes by Escape
  QDialog::keyPressEvent(event);
}

void Movanta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  maxButton_->setFocus();
}

void Movanta::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize size = event->size();
  if (!maximised_) {
    zyr::userIniFile().writeInt("DialogWidth", size.width(), "CONFIG");
    zyr::userIniFile().writeInt("DialogHeight", size.height(), "CONFIG");
  }
  relayout(size.width(), size.height());
  if (!maximised_) normalGeometry_ = geometry();
}

void Movanta::slot_btnMaxClicked() {
  if (maximised_) {
    maximised_ = false;
    setGeometry(normalGeometry_);
  } else {
    normalGeometry_ = geometry();
    maximised_ = true;
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  }
}

void Movanta::slot_visibleDeviceBar(bool visible) {
  sideFrame_->setVisible(visible);
  zyr::userIniFile().writeBool("SideToolbarVisible", visible, "CONFIG");
  relayout(width(), height());
}

void Movanta::slot_refresh() { CDrelixManage::Instance().SearchManual(); }

void Movanta::slot_refreshMenuTriggered(QAction* action) {
  if (!action) return;
  CDrelixManage::Instance().StartAutoSearch(action->data().toInt());
}

void Movanta::relayout(int w, int h) {
  if (!titleBar_) return;
  const bool side = sideFrame_->isVisibleTo(this);
  titleBar_->setGeometry(0, 0, w, kTitleHeight);
  titleLabel_->setGeometry(0, 0, w, kTitleHeight);
  helpButton_->setGeometry(w - 147, 0, 34, 40);
  minButton_->setGeometry(w - 113, 0, 34, 40);
  maxButton_->setGeometry(w - 79, 0, 34, 40);
  closeButton_->setGeometry(w - 42, 0, 34, 40);
  bodyFrame_->setGeometry(0, kTitleHeight, w, h - kTitleHeight);
  refreshButton_->setGeometry(23, 54, refreshButton_->fontMetrics().horizontalAdvance(refreshButton_->text()) + 40, 30);
  allButton_->setGeometry(14, h - 290, 84, 30);
  clearButton_->setGeometry(109, h - 290, 84, 30);
  sameButton_->setGeometry(204, h - 290, 136, 30);
  const int listWidth = side ? w - 327 : w - 12;
  toolFrame_->setGeometry(6, 50, listWidth, 38);
  sideToggle_->setGeometry(side ? w - 350 : w - 35, 57, 22, 22);
  tree_->setGeometry(5, 88, side ? w - 327 : w - 11, h - 384);
  separator_->setGeometry(6, h - 295, side ? w - 328 : w - 12, 1);
  if (side) {
    sideFrame_->setGeometry(w - 321, 50, kSideWidth, h - 306);
    videoView_->setGeometry(0, 0, kSideWidth, h - 306);
  }
  tabFrame_->setGeometry(6, h - 256, w - 12, 250);
  tabWidget_->setGeometry(6, h - 251, w - 12, 245);
  const int x0 = side ? w - 356 : w - 41;
  totalLabel_->setGeometry(x0, h - 288, 25, 30);
  slashLabel_->setGeometry(x0 - 10, h - 288, 10, 30);
  checkedLabel_->setGeometry(x0 - 35, h - 288, 25, 30);
  chosenCaption_->setGeometry(x0 - 105, h - 288, 70, 30);
  // The toolbar controls sit on the list tool bar.
  refreshButton_->raise();
  sideToggle_->raise();
}
