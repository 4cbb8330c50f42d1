/*
 * Runs a GStreamer pipeline whose packets land in a temporary file, cuts that file back into
 * packets, and reads the payloader's parameter sets from the program's log. The log is filled by
 * make(), so capsField() finds something only after it; the field's text then goes to
 * decodeParameterSets().
 */
#include "GstRtpClip.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "TestSupport.h"
#include "core/text/Base64.h"

std::vector<GstRtpClip::Packet> GstRtpClip::make(const std::string& pipeline, std::string* error) {
  const std::string file = dir_.filePath("clip.rtp").toStdString();
  std::vector<std::string> argv = {"gst-launch-1.0", "-v"};
  std::istringstream words(pipeline + " ! rtpstreampay ! filesink location=" + file);
  for (std::string word; words >> word;) argv.push_back(word);
  // -v prints the negotiated caps, which carry the parameter sets.
  if (testsupport::runProgram(argv, &log_, std::chrono::seconds(90)) != 0) {
    if (error) *error = "gst-launch-1.0 failed: " + log_.substr(0, 2000);
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Packet> packets;
  // Each packet behind a 16-bit big-endian length.
  for (std::size_t at = 0; at + 2 <= data.size();) {
    const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    // A length beyond the remaining bytes ends the reading; the packets before it are kept.
    if (length > data.size() - at) break;
    packets.push_back(Packet{
        {data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + length)}});
    at += length;
  }
  if (packets.empty() && error) *error = "no packets in " + file;
  return packets;
}

std::string GstRtpClip::capsField(const std::string& name) const {
  // The verbose log writes a field as name=(string)value; the first match in the log is taken.
  const std::string key = name + "=(string)";
  const std::size_t at = log_.find(key);
  if (at == std::string::npos) return {};
  std::size_t i = at + key.size();
  const bool quoted = i < log_.size() && log_[i] == '"';
  if (quoted) ++i;
  std::string value;
  for (; i < log_.size(); ++i) {
    const char c = log_[i];
    // A backslash is dropped and the character after it taken as it stands, so an escaped quote or
    // comma does not end the value.
    if (c == '\\' && i + 1 < log_.size()) {
      value.push_back(log_[++i]);
      continue;
    }
    if ((quoted && c == '"') || (!quoted && (c == ',' || c == ' ' || c == ';'))) break;
    value.push_back(c);
  }
  return value;
}

std::vector<std::vector<std::uint8_t>> GstRtpClip::decodeParameterSets(const std::string& list) {
  std::vector<std::vector<std::uint8_t>> out;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    std::string decoded;
    // Empty items and those that fail to decode are skipped, so the result can be shorter than the
    // list.
    if (!item.empty() && zyr::base64Decode(item, decoded, true)) out.emplace_back(decoded.begin(), decoded.end());
  }
  return out;
}
