#include "widgets/dialogs/FramelessDialog.h"

#include <QFrame>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include "core/text/Language.h"
#include "widgets/frames/NcFramelessHelper.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"

namespace {

const char* const kTitleSheet = " ZYRLabel { font: %1px; color: rgb(255,255,255); background-color: rgb(101,203,241);}";
// close.png holds four 34-pixel state pictures side by side: normal, hover, pressed, disabled.
const char* const kCloseButtonSheet =
    "ZYRButton { border-image: url(:/skin/%1) 0 102 0 0; }"
    "ZYRButton:hover { border-image: url(:/skin/%1) 0 68 0 34; }"
    "ZYRButton:pressed { border-image: url(:/skin/%1) 0 34 0 68; }"
    "ZYRButton:disabled { border-image: url(:/skin/%1) 0 0 0 102; }";
const char* const kBodySheet =
    "QFrame { background-color: rgb(255,255,255); border-left: 6px solid rgb(101,203,241);"
    " border-right: 6px solid rgb(101,203,241); border-bottom: 6px solid rgb(101,203,241); border-top: none; }";
const char* const kTextButtonSheet =
    "ZYRButton { font: 16px; color: rgb(255,255,255); border-radius: 5px; background: rgb(157,167,180); }"
    "ZYRButton:hover { border-radius: 5px; background: rgb(133,143,158); }"
    "ZYRButton:pressed { border-radius: 5px; background: rgb(108,121,138); }"
    "ZYRButton:disabled { border-radius: 5px; background: rgb(192,198,206); }";

constexpr int kCloseButtonWidth = 34;
constexpr int kCloseButtonHeight = 40;
constexpr int kCloseButtonRight = 37;
constexpr int kCloseButtonTop = 3;

}  // namespace

FramelessDialog::FramelessDialog(const QString& title, int titleFontPixels, QSize size, QWidget* parent,
                                 Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint) {
  resize(size);

  titleLabel_ = new ZYRLabel(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setText(title);
  titleLabel_->setStyleSheet(QString::fromLatin1(kTitleSheet).arg(titleFontPixels));

  closeButton_ = new ZYRButton(this);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  closeButton_->setFocusPolicy(Qt::NoFocus);
  closeButton_->setAutoDefault(false);
  closeButton_->setStyleSheet(QString::fromLatin1(kCloseButtonSheet).arg(QStringLiteral("close.png")));

  bodyFrame_ = new QFrame(this);
  bodyFrame_->setObjectName(QStringLiteral("bodyFrame"));
  bodyFrame_->setStyleSheet(QString::fromLatin1(kBodySheet));
}

QString FramelessDialog::languageText(const char* key) { return zyr::Language::instance().text(key); }

ZYRButton* FramelessDialog::makeTextButton(const char* textKey) {
  auto* button = new ZYRButton(languageText(textKey), this);
  button->setStyleSheet(QString::fromLatin1(kTextButtonSheet));
  return button;
}

void FramelessDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = event->size().width();
  const int h = event->size().height();
  titleLabel_->setGeometry(0, 0, w, kTitleHeight);
  closeButton_->setGeometry(w - kCloseButtonRight, kCloseButtonTop, kCloseButtonWidth, kCloseButtonHeight);
  bodyFrame_->setGeometry(0, kTitleHeight, w, h - kTitleHeight);
  layoutContent(event->size());
}

void FramelessDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kTitleHeight) {
    const QPoint global = event->globalPosition().toPoint();
    dragOffset_ = global - frameGeometry().topLeft();
    dragging_ = true;
    event->accept();
    // Where the window system places windows itself, it runs the whole drag.
    if (NcFramelessHelper::systemMovesWindows() && windowHandle() && windowHandle()->startSystemMove()) {
      dragging_ = false;
    }
  }
  QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::LeftButton && dragging_) {
    move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
  }
  QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
