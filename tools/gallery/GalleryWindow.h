#pragma once

#include <QScrollArea>
#include <vector>

#include "GallerySection.h"

class QGridLayout;

namespace gallery {

// A scrolling page with one grid per section: a row per sample, a column per state.
class GalleryWindow : public QScrollArea {
  Q_OBJECT

 public:
  explicit GalleryWindow(const std::vector<Section>& sections, QWidget* parent = nullptr);

  // Puts every cell into its state. Call once the window is shown, so that the widgets have their sizes.
  void applyStates();

  // The whole page, also the parts scrolled out of view.
  QPixmap picture();

 private:
  struct Cell {
    QWidget* widget;
    State state;
    std::function<QWidget*()> make;
    QGridLayout* grid;
    int row;
    int column;
  };

  std::vector<Cell> cells_;
  QWidget* page_ = nullptr;
};

// Puts a shown widget into the state; false when the state means nothing for the widget.
bool applyState(QWidget* widget, State state);

// A picture of a fresh widget holding the keyboard focus: only one widget can have it at a time, so the focused
// column shows pictures taken one by one.
QPixmap focusedPicture(const std::function<QWidget*()>& make);

}  // namespace gallery
