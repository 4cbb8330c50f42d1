#include "widgets/TextBesideIconButton.h"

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
  m_iconPath = iconPath;
  m_iconLabel->setStyleSheet(iconStyleSheet(Look::Normal));
  m_iconLabel->resize(kIconSize, kIconSize);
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
  if (m_iconPath.isEmpty()) return QStringLiteral("QLabel { border-image: none; }");
  return QStringLiteral("QLabel { border-image: url(%1) %2; }").arg(m_iconPath, QLatin1String(lookOf(look).slices));
}

void TextBesideIconButton::layoutLabels() {
  const QSize text = textSize();
  const int iw = m_iconLabel->width();
  const int ih = m_iconLabel->height();
  const int left = (width() - iw - text.width() - kSpacing) / 2;
  m_iconLabel->move(left, (height() - ih) / 2);
  m_textLabel->setGeometry(left + iw + kSpacing, (height() - text.height()) / 2, text.width(), text.height());
}
