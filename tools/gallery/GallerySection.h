#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace gallery {

// The states a sample is shown in, one column each.
enum class State { Normal, Hover, Pressed, Disabled, Focused, Checked };

const QList<State>& allStates();
QString stateName(State state);

// One row of the gallery: a widget built fresh for every state it is shown in.
struct Sample {
  QString name;
  std::function<QWidget*()> make;
  // The columns this sample fills; the others stay empty.
  QList<State> states;
};

struct Section {
  QString title;
  std::vector<Sample> samples;
};

// Shorthands for the usual sets of states.
QList<State> inputStates();   // normal, hover, disabled, focused
QList<State> buttonStates();  // normal, hover, pressed, disabled, focused
QList<State> checkStates();   // all of them
QList<State> normalOnly();

// A sample whose widget sits inside a holder (a coloured bar, say) returns the holder marked with this, so that
// the states are put on the widget and not on the holder.
QWidget* holding(QWidget* holder, QWidget* target);
// The widget that takes the states of a sample's widget.
QWidget* stateTarget(QWidget* sampleWidget);

// The sections, in the order shown. To add a section: write a function returning a Section in a file of its own
// (see BasicWidgetsSection.cpp), declare it below and append it in GallerySections.cpp.
std::vector<Section> sections();

Section basicWidgetsSection();
Section buttonsSection();
Section editorsSection();
Section skinImagesSection();
Section treeAndDialogsSection();

}  // namespace gallery
