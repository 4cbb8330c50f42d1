/*
 * Splits the renderer's rectangle between channels, reading rectangle and channel count afresh on
 * each call, so a changed count shows at the next call.
 */
#include "preview/render/VideoLayout.h"

#include "preview/render/VideoRender.h"

namespace {
constexpr int kTwoChannels = 2;
}

bool VideoLayout::getChannelRect(int channel, RECT* out) {
  if (!render_ || !out) return false;
  RECT rect;
  render_->getRect(&rect);
  if (render_->getChannelCount() == kTwoChannels) return halfRect(channel, rect, out);
  return singleRect(channel, rect, out);
}

bool VideoLayout::singleRect(int channel, const RECT& rect, RECT* out) {
  if (channel != 0 || !out) return false;
  *out = rect;
  return true;
}

bool VideoLayout::halfRect(int channel, const RECT& rect, RECT* out) {
  if (!out) return false;
  switch (channel) {
    // With left 0 and right 801, channel 0 spans 0 to 400 and channel 1 spans 401 to 801: equal
    // widths, one column between.
    case 0:
      *out = {rect.left, rect.top, rect.right / 2, rect.bottom};
      return true;
    case 1:
      *out = {rect.right - rect.right / 2, rect.top, rect.right, rect.bottom};
      return true;
    default:
      return false;
  }
}
