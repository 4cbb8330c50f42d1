// The widget gallery: every kit widget in each of its states, in the program's look.
//   movanta_gallery [--language en|zh] [--save picture.png] [--save-sections folder] [--section text]
// With --save (run it with QT_QPA_PLATFORM=offscreen) it writes a picture of the whole gallery and ends; with
// --save-sections it writes one picture per section in each language, <nn>-<section>-<en|zh>.png, and ends.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "GallerySection.h"
#include "GalleryWindow.h"
#include "core/text/Language.h"
#include "widgets/style/Skin.h"

namespace {

struct GalleryLanguage {
  const char* tag;
  int id;
  const char* locale;
};

// The languages the program ships; every section is looked at in each of them.
const GalleryLanguage kLanguages[] = {
    {"en", zyr::Language::kEnglish, "en_US"},
    {"zh", zyr::Language::kChineseSimplified, "zh_CN"},
};

// Texts as the program shows them, from the language files of the source tree.
bool loadLanguage(const GalleryLanguage& language) {
  return zyr::Language::instance().loadWithLocale(language.id, QStringLiteral(MOVANTA_RESOURCES_DIR), QString(),
                                                  QString::fromLatin1(language.locale));
}

const GalleryLanguage* languageOfTag(const QString& tag) {
  for (const GalleryLanguage& language : kLanguages) {
    if (tag == QLatin1String(language.tag)) return &language;
  }
  return nullptr;
}

// The sections in the order shown, less those whose title lacks the wanted text. Built anew for each language,
// since the widgets take their texts when they are made.
std::vector<gallery::Section> wantedSections(const QString& wanted) {
  std::vector<gallery::Section> sections = gallery::sections();
  if (!wanted.isEmpty()) {
    std::erase_if(sections,
                  [&wanted](const gallery::Section& s) { return !s.title.contains(wanted, Qt::CaseInsensitive); });
  }
  return sections;
}

// "Device tree and dialogs" -> "device-tree-and-dialogs".
QString fileNameOf(const QString& title) {
  QString name;
  for (QChar c : title.toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80) {
      name += c;
    } else if (!name.isEmpty() && !name.endsWith(QLatin1Char('-'))) {
      name += QLatin1Char('-');
    }
  }
  while (name.endsWith(QLatin1Char('-'))) name.chop(1);
  return name;
}

bool savePicture(gallery::GalleryWindow& window, const QString& path) {
  if (window.picture().save(path)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// One picture per section and language; the file names number the sections in their order.
bool saveSections(const QString& folder, const QString& wanted) {
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
    return false;
  }
  for (const GalleryLanguage& language : kLanguages) {
    loadLanguage(language);
    const std::vector<gallery::Section> sections = wantedSections(wanted);
    for (size_t i = 0; i < sections.size(); ++i) {
      gallery::GalleryWindow window({sections[i]});
      window.show();
      window.applyStates();
      const QString name = QStringLiteral("%1-%2-%3.png")
                               .arg(i + 1, 2, 10, QLatin1Char('0'))
                               .arg(fileNameOf(sections[i].title), QString::fromLatin1(language.tag));
      if (!savePicture(window, QDir(folder).filePath(name))) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows every widget of the Movanta kit in its states."));
  parser.addHelpOption();
  const QCommandLineOption saveOption(QStringLiteral("save"), QStringLiteral("Write a picture of the gallery."),
                                      QStringLiteral("picture.png"));
  parser.addOption(saveOption);
  const QCommandLineOption sectionsOption(
      QStringLiteral("save-sections"),
      QStringLiteral("Write a picture of each section in each language into the folder."), QStringLiteral("folder"));
  parser.addOption(sectionsOption);
  const QCommandLineOption languageOption(
      QStringLiteral("language"), QStringLiteral("Show the texts in this language (en or zh) instead of the system's."),
      QStringLiteral("en|zh"));
  parser.addOption(languageOption);
  const QCommandLineOption sectionOption(QStringLiteral("section"),
                                         QStringLiteral("Show only the sections whose title contains the text."),
                                         QStringLiteral("text"));
  parser.addOption(sectionOption);
  parser.process(app);

  zyr::applySkin(app);
  const QString wanted = parser.value(sectionOption);
  if (parser.isSet(sectionsOption)) return saveSections(parser.value(sectionsOption), wanted) ? 0 : 1;

  if (parser.isSet(languageOption)) {
    const GalleryLanguage* language = languageOfTag(parser.value(languageOption));
    if (!language) {
      std::fprintf(stderr, "unknown language %s (en or zh)\n", qPrintable(parser.value(languageOption)));
      return 2;
    }
    loadLanguage(*language);
  } else {
    zyr::Language::instance().load(0, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
  }
  gallery::GalleryWindow window(wantedSections(wanted));
  window.show();
  window.applyStates();

  if (parser.isSet(saveOption)) return savePicture(window, parser.value(saveOption)) ? 0 : 1;
  return app.exec();
}
