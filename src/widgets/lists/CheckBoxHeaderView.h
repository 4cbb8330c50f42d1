#pragma once

#include <QHeaderView>
#include <QMap>
#include <QPointer>

class QTreeWidget;

// A header that carries one small widget per chosen section (the columns' filter buttons) and keeps each placed in
// its section while sections are resized and the view scrolls. Sections never move, so visual and logical indexes
// are the same.
class CheckBoxHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  // Where a section widget sits in its section.
  enum SectionAlignment : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

  CheckBoxHeaderView(Qt::Orientation orientation, QTreeWidget* tree, QWidget* parent = nullptr);

  // Registers the widget of a section and hides it; ignored for a null widget, a section outside the header, or a
  // section that has a widget already (the first one stays). The widget is not owned. Any alignment other than
  // left or centre places it at the right.
  void setSectionWidget(int section, QWidget* widget, int alignment);
  // Moves every registered widget to its place for the current section sizes and scroll offset.
  void updateSectionWidgets();

  // The geometry a widget of the given size gets in its section.
  QRect sectionWidgetGeometry(int section, QSize widgetSize) const;
  // Where the title of the section is drawn, in viewport coordinates: the whole section, or the part of it beside
  // its widget when the widget would cover a title centred in the whole.
  QRect sectionTitleRect(int section) const;

  static constexpr int kMinimumSectionSize = 52;
  static constexpr int kLeftInset = 21;
  // Free pixels kept between a section's title and its widget.
  static constexpr int kTitleGap = 2;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A section with a shown widget at its side centres its title in the room the widget leaves, once the title centred
  // in the whole section would run under the widget.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  // Subclasses show and hide the registered widgets themselves. A widget deleted by its owner drops out.
  QMap<int, QPointer<QWidget>> sectionWidgets_;
  QMap<int, int> sectionAlignments_;
  // Kept for subclasses; the header itself never uses it.
  QTreeWidget* tree_;

 private slots:
  void handleSectionResized(int resized);

 private:
  void placeSectionWidget(int section);
};
