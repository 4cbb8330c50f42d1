/*
 * Holds what the sections and the window share: the list of states with its usual subsets, the
 * mark that sends states to an inner widget, and the list of sections.
 */
#include <QVariant>
#include <QWidget>

#include "GallerySection.h"

namespace gallery {

// The order here is the order of the columns: the window puts a state at its index plus one, so
// Hover, index 1, lands in column 2.
const QList<State>& allStates() {
  static const QList<State> states{State::Normal,   State::Hover,   State::Pressed,
                                   State::Disabled, State::Focused, State::Checked};
  return states;
}

QString stateName(State state) {
  switch (state) {
    case State::Normal:
      return QStringLiteral("normal");
    case State::Hover:
      return QStringLiteral("hover");
    case State::Pressed:
      return QStringLiteral("pressed");
    case State::Disabled:
      return QStringLiteral("disabled");
    case State::Focused:
      return QStringLiteral("focused");
    case State::Checked:
      return QStringLiteral("checked");
  }
  // Reached only by a value outside the enum.
  return QString();
}

QList<State> inputStates() { return {State::Normal, State::Hover, State::Disabled, State::Focused}; }

QList<State> buttonStates() { return {State::Normal, State::Hover, State::Pressed, State::Disabled, State::Focused}; }

QList<State> checkStates() { return allStates(); }

QList<State> normalOnly() { return {State::Normal}; }

namespace {
const char* const kTargetProperty = "galleryStateTarget";
}

QWidget* holding(QWidget* holder, QWidget* target) {
  // Stored as a dynamic property, so any plain QWidget can serve as a holder.
  holder->setProperty(kTargetProperty, QVariant::fromValue(target));
  return holder;
}

QWidget* stateTarget(QWidget* sampleWidget) {
  // An unmarked widget has no such property; the empty variant then converts to null and the
  // widget itself takes the state.
  auto* target = sampleWidget->property(kTargetProperty).value<QWidget*>();
  return target ? target : sampleWidget;
}

std::vector<Section> sections() {
  return {basicWidgetsSection(), buttonsSection(), editorsSection(), skinImagesSection(), treeAndDialogsSection()};
}

}  // namespace gallery
