#include "widgets/style/Skin.h"

#include <QApplication>
#include <QFile>

#include "widgets/style/ZYRStyle.h"

// Q_INIT_RESOURCE declares a function, so it cannot stand inside a namespace.
static void initSkinResourcesOnce() { Q_INIT_RESOURCE(skin); }

namespace zyr {

namespace {

const char* const kProgramFontFamily = "Microsoft YaHei";
constexpr int kProgramFontPointSize = 12;

}  // namespace

void initSkinResources() {
  static const bool done = (initSkinResourcesOnce(), true);
  (void)done;
}

QString skinStyleSheet() {
  initSkinResources();
  QFile file(QString::fromLatin1(kStyleSheetPath));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

QStringList uiFontFamilies() {
  return {QString::fromLatin1(kProgramFontFamily),
          QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"),
          QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("Droid Sans Fallback"),
          QStringLiteral("Noto Sans"),
          QStringLiteral("DejaVu Sans")};
}

QFont uiFont() {
  const QStringList families = uiFontFamilies();
  // Style sheets of single windows may name the program's face themselves; it then resolves the same way.
  QFont::insertSubstitutions(families.front(), families.mid(1));
  QFont font(families.front());
  font.setFamilies(families);
  font.setPointSize(kProgramFontPointSize);
  return font;
}

void applySkin(QApplication& app) {
  initSkinResources();
  QApplication::setStyle(new ZYRStyle);
  QApplication::setFont(uiFont());
  app.setStyleSheet(skinStyleSheet());
}

}  // namespace zyr
