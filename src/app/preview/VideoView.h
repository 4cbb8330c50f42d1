#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "preview/render/VideoPresentTarget.h"

class CWaitDlg;
class PlayWindowSink;
class QLabel;

// The area the live picture of the current camera is drawn in. The renderer composes the picture
// for the view's native window, which the view hands to a PlayWindowSink at its first layout and
// at every size change, and presents it to the view (registered under that window); the view
// paints the newest one over its styled background. Over the picture it shows either a centred
// white message or the wait spinner, never both. GUI thread, except presentFrame.
class VideoView : public QWidget, public VideoPresentTarget {
  Q_OBJECT

 public:
  explicit VideoView(QWidget* parent = nullptr);
  ~VideoView() override;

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

  // Keeps the picture and asks for a repaint. Called on the render thread.
  void presentFrame(const QImage& picture, const PresentInfo& info) override;
  // Forgets the shown picture (the preview stopped).
  void clearPicture();

 signals:
  // A presented picture was painted. GUI thread.
  void framePainted(const PresentInfo& info);

 protected:
  bool event(QEvent* event) override;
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
  std::uintptr_t registeredWindow_ = 0;
  std::mutex pictureMutex_;
  QImage picture_;
  PresentInfo pictureInfo_;
  bool picturePainted_ = true;
  // One repaint request at a time, however fast pictures come.
  std::atomic<bool> repaintPosted_{false};
};
