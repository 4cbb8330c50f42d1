#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

// RTP packets made by GStreamer's own payloaders at test time (gst-launch-1.0), with the
// parameter sets the payloader would put into a session description.
class GstRtpClip {
 public:
  struct Packet {
    std::vector<std::uint8_t> bytes;
  };

  // pipeline: the part from the source to the payloader, e.g. "videotestsrc num-buffers=30 !
  // x264enc ! rtph264pay"; the clip's packets are then those of that payloader. Empty on
  // failure (*error says why).
  std::vector<Packet> make(const std::string& pipeline, std::string* error);
  // A caps field of the payloader's output ("sprop-parameter-sets"), unescaped; empty when absent.
  std::string capsField(const std::string& name) const;
  // Base64 items separated by commas, decoded.
  static std::vector<std::vector<std::uint8_t>> decodeParameterSets(const std::string& list);

 private:
  QTemporaryDir dir_;
  std::string log_;
};
