// The widget gallery: every kit widget in each of its states, in the program's look.
//   movanta_gallery [--save picture.png] [--section text]
// With --save (run it with QT_QPA_PLATFORM=offscreen) it writes a picture of the whole gallery and ends.

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <cstdio>

#include "GallerySection.h"
#include "GalleryWindow.h"
#include "core/text/Language.h"
#include "widgets/Skin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows every widget of the Movanta kit in its states."));
  parser.addHelpOption();
  const QCommandLineOption saveOption(QStringLiteral("save"), QStringLiteral("Write a picture of the gallery."),
                                      QStringLiteral("picture.png"));
  parser.addOption(saveOption);
  const QCommandLineOption sectionOption(QStringLiteral("section"),
                                         QStringLiteral("Show only the sections whose title contains the text."),
                                         QStringLiteral("text"));
  parser.addOption(sectionOption);
  parser.process(app);

  zyr::applySkin(app);
  // Texts as the program shows them, from the language files of the source tree.
  zyr::Language::instance().load(0, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
  std::vector<gallery::Section> sections = gallery::sections();
  if (parser.isSet(sectionOption)) {
    const QString wanted = parser.value(sectionOption);
    std::erase_if(sections,
                  [&wanted](const gallery::Section& s) { return !s.title.contains(wanted, Qt::CaseInsensitive); });
  }
  gallery::GalleryWindow window(sections);
  window.show();
  window.applyStates();

  if (parser.isSet(saveOption)) {
    const QString path = parser.value(saveOption);
    if (!window.picture().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    return 0;
  }
  return app.exec();
}
