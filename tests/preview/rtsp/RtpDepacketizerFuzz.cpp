// Feeds arbitrary bytes as the stream of an RTSP connection: the reply split, the interleaved
// reassembly and the three video depacketizers, which must stay inside every buffer and keep
// their units within the cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview/rtsp/H264Depacketizer.h"
#include "preview/rtsp/H265Depacketizer.h"
#include "preview/rtsp/JpegDepacketizer.h"
#include "preview/rtsp/RtpPacket.h"
#include "preview/rtsp/RtspStreamDemux.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte cuts the stream into reads of varying size.
  const std::size_t step = 1 + data[0] % 97;
  data += 1;
  size -= 1;
  auto checkUnit = [](const RtpVideoDepacketizer::AccessUnit& unit) {
    if (!unit.data || unit.length == 0 || unit.length > RtpVideoDepacketizer::kMaxAccessUnit) std::abort();
    volatile std::uint8_t sink = unit.data[0] ^ unit.data[unit.length - 1];
    (void)sink;
  };
  H264Depacketizer h264(checkUnit);
  H265Depacketizer h265(checkUnit);
  JpegDepacketizer jpeg(checkUnit);
  const std::vector<std::vector<std::uint8_t>> sets = {{0x67, 0x42, 0xC0, 0x15}, {0x68, 0xCE}, {0x40, 0x01}};
  h264.setParameterSets(sets);
  h265.setParameterSets(sets);
  RtspStreamDemux demux(
      [&](std::uint8_t channel, const std::uint8_t* packet, std::size_t length) {
        if (length > InterleavedReassembler::kMaxPacket) std::abort();
        RtpPacket rtp;
        if (!RtpPacket::parse(packet, length, rtp)) return;
        if (rtp.payloadLength && (rtp.payload < packet || rtp.payload + rtp.payloadLength > packet + length))
          std::abort();
        switch (channel % 3) {
          case 0:
            h264.push(rtp);
            break;
          case 1:
            h265.push(rtp);
            break;
          default:
            jpeg.push(rtp);
            break;
        }
      },
      [](const std::string& reply) {
        if (reply.size() > RtspStreamDemux::kMaxReplyBytes || reply.compare(0, 5, "RTSP/") != 0) std::abort();
      });
  for (std::size_t at = 0; at < size; at += step) demux.feed(data + at, std::min(step, size - at));
  return 0;
}
