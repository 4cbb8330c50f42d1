#pragma once

#include <QScrollArea>

// Holds one page of fixed-position controls in a tab: the page takes the area's size, and where
// its controls reach beyond it (a small window) the area scrolls instead of cutting them. The
// page keeps its own parent-free layout code; the area only sizes it.
class PageScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  // Takes page as its widget; the page keeps pointing at the host it was built with.
  explicit PageScrollArea(QWidget* page, QWidget* parent = nullptr);

  QWidget* page() const { return widget(); }
  // The size the page is given for a viewport of that size: the viewport, grown to the furthest
  // right and bottom edge of the page's shown controls laid out at it.
  QSize pageSizeFor(QSize viewportSize) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fitPage();
};
