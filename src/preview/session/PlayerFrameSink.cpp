#include "preview/session/PlayerFrameSink.h"

#include "device/framed/NetProtocol.h"
#include "preview/player/AVPlayer.h"
#include "preview/player/PlayerFrameInfo.h"

namespace {
// The device passes its frame record with this length.
constexpr int kFrameRecordLength = -1;
}  // namespace

void PlayerFrameSink::inputFrame(const void* data, int length) {
  if (!data || length != kFrameRecordLength) return;
  const auto& frame = *static_cast<const FRAME_INFO*>(data);
  PlayerFrameInfo record;
  record.channel = frame.channel;
  record.mediaKind = frame.mediaKind;
  record.keyFrame = frame.keyFrame;
  record.timeSeconds = frame.timeSeconds;
  record.dataLength = frame.dataLength;
  record.timeMicroseconds = frame.timeMicroseconds;
  record.headerWord64 = static_cast<std::uint64_t>(frame.word28) << 32 | frame.word24;
  record.headerWord32 = frame.frameByte2;
  record.decodeType = frame.decodeType;
  record.width = frame.width;
  record.height = frame.height;
  record.data = frame.data;
  player_.inputFrame(&record, length);
}
