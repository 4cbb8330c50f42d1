#include "pages/video/VideoStreamModel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The leading decimal number of a text; 0 without one, clamped to the int range.
int decimal(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool findFirst(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name);
}

// The texts of every child element of the name under the first element parent of the level.
std::vector<std::string> childTexts(CMarkupSTL& doc, const char* parent, const char* child) {
  std::vector<std::string> texts;
  if (!findFirst(doc, parent)) return texts;
  doc.IntoElem();
  while (doc.FindElem(child)) texts.push_back(doc.GetData());
  doc.OutOfElem();
  return texts;
}

const VideoStreamValues kNoStream;

}  // namespace

void VideoStreamModel::readCaps(CMarkupSTL& caps) {
  globalResolutions_.clear();
  caps_.clear();
  caps.ResetPos();
  if (!caps.FindElem("config")) return;
  caps.IntoElem();
  if (findFirst(caps, "types")) {
    caps.IntoElem();
    globalResolutions_ = childTexts(caps, "resolution", "enum");
    caps.OutOfElem();
  }
  if (findFirst(caps, "streamList")) {
    caps.IntoElem();
    while (caps.FindElem("item")) {
      const int id = decimal(caps.GetAttrib("id"));
      VideoStreamCaps& stream = caps_[id];
      caps.IntoElem();
      stream.encodeTypes = childTexts(caps, "encodeTypeCaps", "item");
      stream.encodeLevels = childTexts(caps, "encodeLevelCaps", "item");
      if (findFirst(caps, "resolutionCaps")) {
        caps.IntoElem();
        while (caps.FindElem("item")) {
          const std::string resolution = caps.GetData();
          stream.resolutions.push_back(resolution);
          maxFrameRates_[id][resolution] = decimal(caps.GetAttrib("maxFrameRate"));
        }
        caps.OutOfElem();
      }
      caps.OutOfElem();
    }
    caps.OutOfElem();
  }
}

bool VideoStreamModel::readConfig(CMarkupSTL& config) {
  config.ResetPos();
  if (!config.FindElem("config")) return false;
  bitRateTypes_.clear();
  qualities_.clear();
  encodeTypes_.clear();
  encodeLevels_.clear();
  streams_.clear();
  streamCount_ = 0;
  config.IntoElem();
  if (findFirst(config, "types")) {
    config.IntoElem();
    bitRateTypes_ = childTexts(config, "bitRateType", "enum");
    qualities_ = childTexts(config, "quality", "enum");
    encodeTypes_ = childTexts(config, "encodeType", "enum");
    encodeLevels_ = childTexts(config, "encodeLevel", "enum");
    config.OutOfElem();
  }
  if (findFirst(config, "streams")) {
    const int count = decimal(config.GetAttrib("count"));
    streamCount_ = count < 0 ? 0 : (count > kMaxStreams ? kMaxStreams : count);
    config.IntoElem();
    while (config.FindElem("item")) {
      const int id = decimal(config.GetAttrib("id"));
      VideoStreamValues& values = streams_[id];
      values = VideoStreamValues();
      values.present = true;
      config.IntoElem();
      const auto text = [&](const char* name) { return findFirst(config, name) ? config.GetData() : std::string(); };
      values.resolution = text("resolution");
      values.frameRate = decimal(text("frameRate"));
      values.bitRateType = text("bitRateType");
      values.maxBitRate = text("maxBitRate");
      values.encodeType = text("encodeType");
      values.encodeLevel = text("encodeLevel");
      values.quality = text("quality");
      values.bitRateLists = childTexts(config, "bitRateLists", "item");
      values.hasEncodeTypeCaps = findFirst(config, "encodeTypeCaps");
      values.encodeTypeCaps = childTexts(config, "encodeTypeCaps", "item");
      if (findFirst(config, "GOP")) {
        values.gop = decimal(config.GetData());
        gopRanges_[id] = {decimal(config.GetAttrib("min")), decimal(config.GetAttrib("max"))};
      }
      config.OutOfElem();
    }
    config.OutOfElem();
  }
  return true;
}

const VideoStreamValues& VideoStreamModel::stream(int id) const {
  const auto found = streams_.find(id);
  return found == streams_.end() ? kNoStream : found->second;
}

std::vector<std::string> VideoStreamModel::resolutionChoices(int id) const {
  const auto found = caps_.find(id);
  if (found != caps_.end() && !found->second.resolutions.empty()) return found->second.resolutions;
  return globalResolutions_;
}

std::vector<std::string> VideoStreamModel::encodeTypeChoices(int id) const {
  const VideoStreamValues& values = stream(id);
  if (values.hasEncodeTypeCaps) return values.encodeTypeCaps;
  const auto found = caps_.find(id);
  return found == caps_.end() ? std::vector<std::string>() : found->second.encodeTypes;
}

std::vector<std::string> VideoStreamModel::encodeLevelChoices(int id) const {
  const auto found = caps_.find(id);
  return found == caps_.end() ? std::vector<std::string>() : found->second.encodeLevels;
}

int VideoStreamModel::maxFrameRate(int id, const std::string& resolution) const {
  const auto stream = maxFrameRates_.find(id);
  if (stream == maxFrameRates_.end()) return 0;
  const auto rate = stream->second.find(resolution);
  return rate == stream->second.end() ? 0 : rate->second;
}

std::optional<std::pair<int, int>> VideoStreamModel::gopRange(int id) const {
  const auto found = gopRanges_.find(id);
  if (found == gopRanges_.end()) return std::nullopt;
  return found->second;
}

std::optional<int> VideoStreamModel::specialResolutionCount(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config")) return std::nullopt;
  reply.IntoElem();
  if (!findFirst(reply, "SpecialProtocolProduct")) return std::nullopt;
  reply.IntoElem();
  if (!findFirst(reply, "mainResolutionList")) return std::nullopt;
  reply.IntoElem();
  int count = 0;
  while (reply.FindElem("enum")) ++count;
  return count;
}

std::optional<std::vector<std::string>> VideoStreamModel::bitRateList(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config")) return std::nullopt;
  reply.IntoElem();
  if (!findFirst(reply, "bitRateLists")) return std::nullopt;
  reply.IntoElem();
  std::vector<std::string> items;
  while (reply.FindElem("item")) items.push_back(reply.GetData());
  return items;
}
