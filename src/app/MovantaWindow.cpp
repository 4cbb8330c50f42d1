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
#include "widgets/buttons/ToolButton.h"
#include "widgets/lists/VistaTreeWidget.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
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
