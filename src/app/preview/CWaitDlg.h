#pragma once

#include <QDialog>

class QMovie;
class ZYRLabel;

// The small spinner shown over the preview while a picture starts. It is a child of the window it
// covers (never a window of its own, whose place on screen a Linux window system may not let us
// choose), and while it is shown it swallows the user's input to that whole window, as a
// window-modal dialog would: an event filter on the application drops mouse, wheel, key, shortcut,
// touch, tablet, context-menu and drop events aimed at any widget of the window, the spinner
// itself included (so Esc cannot close it). Other windows keep working. GUI thread only.
class CWaitDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSize = 56;
  static constexpr const char* kAnimationPath = ":/skin/wait.gif";

  // Hidden at first; the animation runs from here on.
  explicit CWaitDlg(QWidget* parent = nullptr);
  ~CWaitDlg() override;

  // Showing starts the input block, hiding ends it, whichever way the spinner is shown or hidden.
  void setVisible(bool visible) override;
  // True while the spinner is shown and input to its window is dropped.
  bool blocksInput() const { return blocking_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setBlocking(bool blocking);

  ZYRLabel* label_;
  QMovie* movie_;
  bool blocking_ = false;
};
