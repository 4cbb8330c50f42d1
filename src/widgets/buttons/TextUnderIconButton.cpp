#include "widgets/buttons/TextUnderIconButton.h"

namespace {

struct UnderLook {
  const char* background;
  const char* text;
};

UnderLook lookOf(LabelButton::Look look) {
  switch (look) {
    case LabelButton::Look::Hover:
      return {"rgb(106,114,119)", "white"};
    case LabelButton::Look::Pressed:
      return {"rgb(43,44,49)", "white"};
    case LabelButton::Look::Disabled:
      return {"rgb(68,72,76)", "rgb(43,44,49)"};
    default:
      return {"rgb(43,44,49)", "rgb(161,161,161)"};
  }
}

}  // namespace

TextUnderIconButton::TextUnderIconButton(QWidget* parent) : LabelButton(QString(), QString(), parent) {
  finishConstruction();
}

TextUnderIconButton::TextUnderIconButton(const QString& text, QWidget* parent) : LabelButton(QString(), text, parent) {
  finishConstruction();
}

TextUnderIconButton::TextUnderIconButton(const QString& iconPath, const QString& text, QWidget* parent)
    : LabelButton(iconPath, text, parent) {
  finishConstruction();
}

void TextUnderIconButton::setIcon(const QString& iconPath) {
  iconPath_ = iconPath;
  iconLabel_->setStyleSheet(QStringLiteral("QLabel { border-image: url(%1); }").arg(iconPath));
  iconLabel_->resize(kIconSize, kIconSize);
  layoutLabels();
}

QString TextUnderIconButton::buttonStyleSheet(Look look) const {
  return QStringLiteral("TextUnderIconButton {border-radius: 4px;background-color:%1;}")
      .arg(QLatin1String(lookOf(look).background));
}

QString TextUnderIconButton::textStyleSheet(Look look) const {
  return QStringLiteral(" QLabel {background: transparent; color: %1;} ").arg(QLatin1String(lookOf(look).text));
}

QString TextUnderIconButton::iconStyleSheet(Look) const { return QString(); }

void TextUnderIconButton::layoutLabels() {
  const QSize text = textSize();
  const int iw = iconLabel_->width();
  const int ih = iconLabel_->height();
  const int top = (height() - ih - text.height() - kSpacing) / 2;
  iconLabel_->move((width() - iw) / 2, top);
  textLabel_->setGeometry((width() - text.width()) / 2, top + ih + kSpacing, text.width(), text.height());
}
