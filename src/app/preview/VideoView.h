#pragma once

#include <QPointer>
#include <QWidget>

class CWaitDlg;
class PlayWindowSink;
class QLabel;

// The area the live picture of the current camera is drawn in. The view draws only its styled
// background; the renderer draws the picture into the view's native window, which the view hands
// to a PlayWindowSink at its first layout and at every size change. Over the picture it shows
// either a centred white message or the wait spinner, never both. GUI thread only.
class VideoView : public QWidget {
  Q_OBJECT

 public:
  explicit VideoView(QWidget* parent = nullptr);

  // Makes the wait spinner as a child of parent (the main window passes itself: the spinner must
  // be a child of the window the view sits in), hidden. A second call replaces the first spinner;
  // a null parent is refused.
  void createWaitDlg(QWidget* parent);
  // true: centres the spinner over the view, shows it (it then blocks input to its window) and
  // hides the message; false: hides the spinner. Nothing without a spinner.
  void showWaitDlg(bool show);
  // Shows the text as the message, or hides the message for an empty text; a non-empty text also
  // hides the spinner.
  void setText(const QString& text);
  void hideText();

  // Who is told the native window and size; null (the start): nobody. Not owned: it must outlive
  // the view or be replaced first.
  void setPlayWindowSink(PlayWindowSink* sink);

  CWaitDlg* waitDlg() const { return waitDlg_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A shown spinner stays centred when the layout moves or resizes the view.
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeWaitDlg();

  QLabel* label_;
  // The spinner lives with the parent it was made with, which may go first.
  QPointer<CWaitDlg> waitDlg_;
  PlayWindowSink* sink_ = nullptr;
};
