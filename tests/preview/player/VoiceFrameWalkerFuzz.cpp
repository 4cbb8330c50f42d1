// Feeds arbitrary bytes to the voice frame walker: the first byte picks the codec id, the rest
// is the frame stream. The walk must stay inside the input and account for every sample.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "preview/player/VoiceCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr int kIds[] = {1, 2, 3, 65, 66, 97, 100, 0};
  VoiceCodec codec;
  codec.reset(kIds[data[0] % (sizeof kIds / sizeof kIds[0])]);
  std::vector<std::int16_t> pcm;
  const VoiceCodec::Outcome outcome = codec.decode(data + 1, size - 1, pcm);
  if (outcome.length != 2 * pcm.size()) std::abort();
  // Every sample comes from a payload byte (G.711) or word (linear) of the input.
  if (pcm.size() > size) std::abort();
  std::vector<std::uint8_t> frames;
  const VoiceCodec::Outcome encoded = codec.encode(pcm.data(), pcm.size(), frames);
  if (encoded.length != frames.size()) std::abort();
  return 0;
}
