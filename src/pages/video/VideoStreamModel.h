#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text/CMarkupSTL.h"

// One stream of a GetVideoStreamConfig reply, as the video page shows it.
struct VideoStreamValues {
  bool present = false;  // the reply had an item with this stream's id
  std::string resolution;
  int frameRate = 0;
  std::string bitRateType;
  std::string maxBitRate;
  std::string encodeType;
  std::string encodeLevel;
  std::string quality;
  int gop = 0;
  std::vector<std::string> bitRateLists;
  // The stream's own encode types, which replace those of the capabilities when given.
  bool hasEncodeTypeCaps = false;
  std::vector<std::string> encodeTypeCaps;
};

// What a camera's GetStreamCaps names for one stream.
struct VideoStreamCaps {
  std::vector<std::string> encodeTypes;
  std::vector<std::string> encodeLevels;
  std::vector<std::string> resolutions;  // in the reply's order
};

// The video stream replies of one camera, read without regard to element order: the
// capabilities, the stream settings and the lists the page offers from them. No widgets; used on
// the GUI thread.
class VideoStreamModel {
 public:
  // No camera has more; a count above it is taken as this many rows, so that a faulty reply
  // cannot make the page build millions of them.
  static constexpr int kMaxStreams = 16;

  // The capabilities: the global resolutions and each stream's lists. The maximum frame rates
  // are only added to (a later camera overwrites the same stream and resolution, keeps the rest).
  void readCaps(CMarkupSTL& caps);
  // The stream settings; false without a config element (nothing read then).
  bool readConfig(CMarkupSTL& config);

  // The number of rows: the streams element's count, at most kMaxStreams.
  int streamCount() const { return streamCount_; }
  // The values of stream id (1-based); an empty record for an id without item.
  const VideoStreamValues& stream(int id) const;
  // The stream's resolutions, or the global ones when it names none.
  std::vector<std::string> resolutionChoices(int id) const;
  // The stream's encode types: its own from the settings when given, else the capabilities'.
  std::vector<std::string> encodeTypeChoices(int id) const;
  std::vector<std::string> encodeLevelChoices(int id) const;
  // 0 when the capabilities gave none for this stream and resolution.
  int maxFrameRate(int id, const std::string& resolution) const;
  // The GOP's own range as the camera gave it, if it did.
  std::optional<std::pair<int, int>> gopRange(int id) const;

  const std::vector<std::string>& bitRateTypes() const { return bitRateTypes_; }
  const std::vector<std::string>& qualities() const { return qualities_; }

  // The number of main resolutions of a GetSpecialProtocolProduct reply; nothing without the
  // config/SpecialProtocolProduct/mainResolutionList path.
  static std::optional<int> specialResolutionCount(CMarkupSTL& reply);
  // The items of a GetBitRateLists reply; nothing without config/bitRateLists.
  static std::optional<std::vector<std::string>> bitRateList(CMarkupSTL& reply);

 private:
  std::vector<std::string> globalResolutions_;
  std::map<int, VideoStreamCaps> caps_;
  std::map<int, std::map<std::string, int>> maxFrameRates_;
  std::map<int, std::pair<int, int>> gopRanges_;
  std::vector<std::string> bitRateTypes_;
  std::vector<std::string> qualities_;
  std::vector<std::string> encodeTypes_;
  std::vector<std::string> encodeLevels_;
  int streamCount_ = 0;
  std::map<int, VideoStreamValues> streams_;
};
