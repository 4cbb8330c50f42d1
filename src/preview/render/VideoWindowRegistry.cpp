#include "preview/render/VideoWindowRegistry.h"

#include <map>
#include <mutex>

#include "preview/render/VideoPresentTarget.h"

namespace {

struct Registry {
  // Held through a present, so a detach waits for one under way.
  std::mutex mutex;
  std::map<std::uintptr_t, VideoPresentTarget*> targets;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void VideoWindowRegistry::attach(std::uintptr_t window, VideoPresentTarget* target) {
  if (!window || !target) return;
  std::lock_guard guard(registry().mutex);
  registry().targets[window] = target;
}

void VideoWindowRegistry::detach(std::uintptr_t window, VideoPresentTarget* target) {
  std::lock_guard guard(registry().mutex);
  const auto it = registry().targets.find(window);
  if (it != registry().targets.end() && it->second == target) registry().targets.erase(it);
}

bool VideoWindowRegistry::present(std::uintptr_t window, const QImage& picture, const PresentInfo& info) {
  std::lock_guard guard(registry().mutex);
  const auto it = registry().targets.find(window);
  if (it == registry().targets.end()) return false;
  it->second->presentFrame(picture, info);
  return true;
}
