/*
 * Supplies the gallery with one section whose single sample shows the pictures in the resource
 * folder :/skin. The folder is read when the sample is made, so a picture added to the resources
 * appears without a change here. The section carries just the function; the widgets come into
 * being when it is called.
 */
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

#include "GallerySection.h"

namespace gallery {

namespace {

constexpr int kZoom = 2;
constexpr int kColumns = 4;

// Every image of the skin at twice its size, on white and on the title-bar blue, with its name and size.
QWidget* skinSheet() {
  auto* sheet = new QWidget;
  auto* grid = new QGridLayout(sheet);
  grid->setSpacing(10);
  // Takes files only, so the subfolder qss with the style sheet stays out.
  const QStringList names = QDir(QStringLiteral(":/skin")).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  int cell = 0;
  for (const QString& name : names) {
    const QString path = QStringLiteral(":/skin/") + name;
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPixmap pixmap(path);
    const char* const backgrounds[] = {"background: white;", "background: rgb(101,203,241);"};
    for (int b = 0; b < 2; ++b) {
      auto* picture = new QLabel;
      picture->setStyleSheet(
          QStringLiteral("QLabel { %1 border: 1px solid rgb(205,213,214); }").arg(QLatin1String(backgrounds[b])));
      picture->setAlignment(Qt::AlignCenter);
      if (name.endsWith(QLatin1String(".gif"))) {
        // The label owns the movie, so both go together. A GIF plays at its own size, not doubled.
        auto* movie = new QMovie(path, QByteArray(), picture);
        picture->setMovie(movie);
        movie->start();
      } else {
        // Fast transformation repeats pixels instead of blending them: a strip of 52 by 13 becomes
        // a sharp 104 by 26.
        picture->setPixmap(pixmap.scaled(pixmap.size() * kZoom, Qt::KeepAspectRatio, Qt::FastTransformation));
      }
      layout->addWidget(picture, 0, b);
    }
    auto* caption = new QLabel(QStringLiteral("%1  %2×%3").arg(name).arg(pixmap.width()).arg(pixmap.height()));
    caption->setStyleSheet(QStringLiteral("QLabel { font: 11px; color: #4b5058; }"));
    layout->addWidget(caption, 1, 0, 1, 2);
    grid->addWidget(box, cell / kColumns, cell % kColumns);
    ++cell;
  }
  return sheet;
}

}  // namespace

Section skinImagesSection() {
  return {QStringLiteral("Skin images"), {{QStringLiteral("all"), skinSheet, normalOnly()}}};
}

}  // namespace gallery
