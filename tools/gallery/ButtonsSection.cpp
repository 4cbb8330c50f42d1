/*
 * Fills a gallery section with the buttons that have classes of their own, most of them in the
 * five button states. As in the other sections, the samples store factories that run later, once
 * the window needs a widget. One button needs an icon strip, which is drawn into a temporary file
 * the first time its factory runs.
 */
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include "GallerySection.h"
#include "widgets/buttons/BoardButton.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/KeyboardButton.h"
#include "widgets/buttons/LinkButton.h"
#include "widgets/buttons/TextBesideIconButton.h"
#include "widgets/buttons/TextUnderIconButton.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/buttons/ZYRLinkButton.h"
#include "widgets/controls/ZYRMenu.h"

namespace gallery {

namespace {

// Normal and hover looks are separate sheets, without a :hover rule, because BoardButton is given
// each through its own setter.
const char* const kBoardNormal =
    "BoardButton { color: rgb(99,106,116); background: rgb(233,237,240); border-radius: 4px; font: 14px; }";
const char* const kBoardHover =
    "BoardButton { color: white; background: rgb(101,203,241); border-radius: 4px; font: 14px; }";
const char* const kLinkSheet =
    "ZYRLinkButton { color: rgb(56,145,180); font: 14px; text-decoration: underline; background: none; }";
// A type selector also matches subclasses, so this sheet takes effect only on buttons that derive
// from ZYRButton.
const char* const kTextButtonSheet = "ZYRButton { color: rgb(99,106,116); font: 14px; }";

// No skin image of the program is a four-frame 32-pixel icon strip (no window uses the beside-icon button), so
// the gallery draws one of its own.
QString besideIconStrip() {
  // The lambda runs once, on the first call; later calls return the stored path. The file has a
  // fixed name, so the next run of the gallery writes over it.
  static const QString path = [] {
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("movanta-gallery-beside-icon.png"));
    // Four frames of 32 by 32 pixels, side by side.
    QImage strip(128, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(161, 161, 161), Qt::white, QColor(101, 203, 241), QColor(70, 73, 77)};
    for (int i = 0; i < 4; ++i) {
      painter.setPen(QPen(colours[i], 2));
      painter.setBrush(Qt::NoBrush);
      // Frame i starts at x = i * 32. For i = 2 the frame spans 64 to 96 and the box 70 to 90, so
      // the 2-pixel pen does not spill into a neighbouring frame.
      painter.drawRoundedRect(QRectF(i * 32 + 6, 8, 20, 16), 3, 3);
      painter.drawLine(QPointF(i * 32 + 11, 28), QPointF(i * 32 + 21, 28));
    }
    // The painter would otherwise stay active on the image until the lambda returns, which is
    // after the save.
    painter.end();
    strip.save(file);
    return file;
  }();
  return path;
}

ToolButton* refreshButton(bool withMenu) {
  auto* button = new ToolButton(QStringLiteral("刷新 Refresh"), withMenu);
  if (withMenu) {
    // The menu is touched only when the button was built with one. These texts hold Chinese
    // characters and need fromUtf8(), unlike the Latin-1 sample names.
    for (const char* text : {"关闭 Off", "5 s", "10 s", "15 s"}) button->menu()->addAction(QString::fromUtf8(text));
  }
  button->setFixedSize(140, 30);
  return button;
}

template <typename W>
W* sized(W* widget, int width, int height) {
  widget->setFixedSize(width, height);
  return widget;
}

}  // namespace

Section buttonsSection() {
  Section s{QStringLiteral("Buttons with behaviour of their own"), {}};
  // Appends one row; the order of the calls below is the order of the rows.
  auto add = [&s](const char* name, QList<State> states, std::function<QWidget*()> make) {
    s.samples.push_back({QString::fromLatin1(name), std::move(make), std::move(states)});
  };
  add("HeaderButton", buttonStates(), [] { return new HeaderButton; });
  add("ToolButton (menu)", buttonStates(), [] { return refreshButton(true); });
  add("ToolButton", buttonStates(), [] { return refreshButton(false); });
  add("LinkButton", buttonStates(), [] {
    auto* button = new LinkButton(QStringLiteral("恢复 Restore"), QStringLiteral("restore"));
    button->setStyleSheet(QString::fromLatin1(kTextButtonSheet));
    return sized(button, 110, 30);
  });
  add("BoardButton", buttonStates(), [] {
    auto* button = new BoardButton(QStringLiteral("图像 Image"), QStringLiteral("image"));
    button->setHoverStyleSheet(QString::fromLatin1(kBoardHover));
    button->setNormalStyleSheet(QString::fromLatin1(kBoardNormal));
    return sized(button, 110, 30);
  });
  add("KeyboardButton", buttonStates(), [] {
    auto* button = new KeyboardButton(QStringLiteral("A"));
    button->setStyleSheet(QString::fromLatin1(kTextButtonSheet));
    return sized(button, 30, 30);
  });
  add("ZYRLinkButton", buttonStates(), [] {
    auto* button = new ZYRLinkButton(QStringLiteral("打开网页 Open web page"), QStringLiteral("web"));
    button->setStyleSheet(QString::fromLatin1(kLinkSheet));
    return button;
  });
  add("IconButton", buttonStates(), [] { return sized(new IconButton(QStringLiteral(":/skin/info.png")), 30, 30); });
  // The strip's path is asked for inside the factory, so building the section writes no file.
  add("TextBesideIconButton", buttonStates(),
      [] { return sized(new TextBesideIconButton(besideIconStrip(), QStringLiteral("预览 Preview")), 150, 44); });
  add("TextUnderIconButton", buttonStates(), [] {
    return sized(new TextUnderIconButton(QStringLiteral(":/skin/update.png"), QStringLiteral("升级 Upgrade")), 110, 60);
  });
  return s;
}

}  // namespace gallery
