#include "app/PreviewPlayWindow.h"

#include "preview/session/CDeviceManager.h"

namespace {

class SessionPlayWindow : public PlayWindowSink {
 public:
  void SetPlayWindow(quintptr window, int left, int top, int width, int height) override {
    CDeviceManager::GetInstance()->SetPlayWindow(static_cast<std::uintptr_t>(window), left, top, width, height);
  }
};

}  // namespace

PlayWindowSink& previewPlayWindow() {
  static SessionPlayWindow sink;
  return sink;
}
