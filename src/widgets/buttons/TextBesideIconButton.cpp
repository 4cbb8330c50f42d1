#include "widgets/buttons/TextBesideIconButton.h"

namespace {

struct BesideLook {
  const char* background;
  const char* slices;
  const char* text;
};

BesideLook lookOf(LabelButton::Look look) {
  switch (look) {
    case LabelButton::Look::Hover:
      return {"rgb(106,114,119)", "0 64 0 32", "white"};
    case LabelButton::Look::Pressed:
      return {"rgb(66,71,74)", "0 32 0 64", "rgb(161,161,161)"};
    case LabelButton::Look::Disabled:
      return {"rgb(28,29,30)", "0 0 0 96", "rgb(70,73,77)"};
    default:
      return {"rgb(57,62,66)", "0 96 0 0", "rgb(161,161,161)"};
  }
}

}  // namespace

TextBesideIconButton::TextBesideIconButton(QWidget* parent) : LabelButton(QString(), QString(), parent) {
  finishConstruction();
}

TextBesideIconButton::TextBesideIconButton(const QString& text, QWidget* parent)
    : LabelButton(QString(), text, parent) {
  finishConstruction();
}

TextBesideIconButton::TextBesideIconButton(const QString& iconPath, const QString& text, QWidget* parent)
    : LabelButton(iconPath, text, parent) {
  finishConstruction();
}

void TextBesideIconButton::setIcon(const QString& iconPath) {
  iconPath_ = iconPath;
  iconLabel_->setStyleSheet(iconStyleSheet(Look::Normal));
  iconLabel_->resize(kIconSize, kIconSize);
  layoutLabels();
}

QString TextBesideIconButton::buttonStyleSheet(Look look) const {
  return QStringLiteral("TextBesideIconButton {border-radius: 4px;background-color:%1;}")
      .arg(QLatin1String(lookOf(look).background));
}

QString TextBesideIconButton::textStyleSheet(Look look) const {
  return QStringLiteral(" QLabel {background: transparent; color: %1;} ").arg(QLatin1String(lookOf(look).text));
}

QString TextBesideIconButton::iconStyleSheet(Look look) const {
  if (iconPath_.isEmpty()) return QStringLiteral("QLabel { border-image: none; }");
  return QStringLiteral("QLabel { border-image: url(%1) %2; }").arg(iconPath_, QLatin1String(lookOf(look).slices));
}

void TextBesideIconButton::layoutLabels() {
  const QSize text = textSize();
  const int iw = iconLabel_->width();
  const int ih = iconLabel_->height();
  const int left = (width() - iw - text.width() - kSpacing) / 2;
  iconLabel_->move(left, (height() - ih) / 2);
  textLabel_->setGeometry(left + iw + kSpacing, (height() - text.height()) / 2, text.width(), text.height());
}
