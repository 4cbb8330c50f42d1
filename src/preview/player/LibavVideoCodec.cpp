#include "preview/player/LibavVideoCodec.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/LogObject.h"
#include "log/LogRateLimiter.h"
#include "preview/player/LibavPlanarPicture.h"
#include "preview/player/PictureBandWorkers.h"
#include "preview/player/PlanarToYuy2.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr std::uint16_t kYuy2BitCount = 16;
// Bands a picture is packed in, each on its own helper thread.
constexpr int kPackBands = 4;

struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ParserDeleter {
  void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct ScaleDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Returns the decoder's picture buffers to its pool when a picture is done with, on every path.
class FrameReference {
 public:
  explicit FrameReference(AVFrame* frame) : frame_(frame) {}
  ~FrameReference() { av_frame_unref(frame_); }
  FrameReference(const FrameReference&) = delete;
  FrameReference& operator=(const FrameReference&) = delete;

 private:
  AVFrame* frame_;
};

AVCodecID codecId(LibavVideoCodec::Kind kind) {
  switch (kind) {
    case LibavVideoCodec::Kind::kH265:
      return AV_CODEC_ID_HEVC;
    case LibavVideoCodec::Kind::kMjpeg:
      return AV_CODEC_ID_MJPEG;
    case LibavVideoCodec::Kind::kH264:
      break;
  }
  return AV_CODEC_ID_H264;
}

// Chroma lines per pair of picture lines for the layouts PlanarToYuy2 packs; 0 for the others.
int chromaLinesPerPair(int format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return 1;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return 2;
    default:
      return 0;
  }
}

// Like the planar packing, which copies samples, the conversion keeps the picture's sample range
// (full-range JPEG stays full range).
void keepSampleRange(SwsContext* context) {
  int* inverseTable = nullptr;
  int* table = nullptr;
  int sourceRange = 0;
  int targetRange = 0;
  int brightness = 0;
  int contrast = 0;
  int saturation = 0;
  if (sws_getColorspaceDetails(context, &inverseTable, &sourceRange, &table, &targetRange, &brightness, &contrast,
                               &saturation) < 0) {
    return;
  }
  if (sourceRange == targetRange) return;
  sws_setColorspaceDetails(context, inverseTable, sourceRange, table, sourceRange, brightness, contrast, saturation);
}

// A stream whose frames keep failing would write a line per frame: one per interval, with a count.
constexpr std::chrono::seconds kFailureLogInterval{10};

std::string errorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof(text));
  return text;
}

}  // namespace

struct LibavVideoCodec::State {
  std::unique_ptr<AVCodecContext, CodecContextDeleter> context;
  std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
  std::unique_ptr<SwsContext, ScaleDeleter> scale;
  // Reads the picture size from the parameter sets and slice headers of each packet before the
  // decoder sees it; the decoder sizes its tables and pictures from them.
  std::unique_ptr<AVCodecParserContext, ParserDeleter> parser;
  std::unique_ptr<AVCodecContext, CodecContextDeleter> parserContext;
  // The picture being packed on the helpers while the decode thread feeds the next packet: its
  // reference to the decoder's buffers, its target, tag and size, and whether it packed.
  std::unique_ptr<AVFrame, FrameDeleter> packing{av_frame_alloc()};
  bool packingPending = false;
  bool packingFailed = false;
  std::vector<std::uint8_t> packed;
  std::int64_t packedTag = -1;
  int packedWidth = 0;
  int packedHeight = 0;
  // Made at the first picture, kept while the codec lives.
  std::unique_ptr<PictureBandWorkers> packers;
  // libavcodec reads a few bytes past a packet's end; the data is copied here with zeroed padding.
  std::vector<std::uint8_t> padded;
  bool draining = false;
  LogRateLimiter failureLog{kFailureLogInterval};
};

LibavVideoCodec::LibavVideoCodec(Kind kind, int threadCount)
    : kind_(kind), threadCount_(threadCount), state_(std::make_unique<State>()) {}

LibavVideoCodec::~LibavVideoCodec() { close(); }

int LibavVideoCodec::queryOutputFormat(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) {
  if (!input || !output) return 0;
  *output = *input;
  output->biBitCount = kYuy2BitCount;
  output->biCompression = kFourCcYuy2;
  output->biPlanes = 1;
  output->biSizeImage =
      static_cast<std::uint32_t>(PlanarToYuy2::outputSize(std::max(input->biWidth, 0), std::abs(input->biHeight)));
  return 0;
}

int LibavVideoCodec::reserved(std::uint32_t, std::uint32_t) { return 0; }

int LibavVideoCodec::open(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
  close();
  if (input) inputFormat_ = *input;
  if (output) outputFormat_ = *output;
  pictureTooLarge_ = false;
  if (!state_->frame || !state_->packet) return 1;
  const AVCodec* codec = avcodec_find_decoder(codecId(kind_));
  if (!codec) {
    ZYR_LOG(3, "no libavcodec decoder for kind %d", static_cast<int>(kind_));
    return 1;
  }
  std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
  if (!context) return 1;
  // A live view shows each picture as soon as its data is in: frame threads would each hold one
  // back, so the threads share the slices of one picture, and nothing is reordered or delayed.
  context->thread_count = threadCount_;
  context->thread_type = FF_THREAD_SLICE;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  limits_ = PictureLimits::current();
  // Behind the check of each packet below: the decoder itself refuses larger pictures too.
  context->max_pixels = static_cast<std::int64_t>(limits_.maxPixels);
  const int result = avcodec_open2(context.get(), codec, nullptr);
  if (result < 0) {
    ZYR_LOG(3, "avcodec_open2 failed: %s", errorText(result).c_str());
    return 1;
  }
  state_->context = std::move(context);
  if (kind_ != Kind::kMjpeg) {
    state_->parser.reset(av_parser_init(codecId(kind_)));
    state_->parserContext.reset(avcodec_alloc_context3(codec));
    if (!state_->parser || !state_->parserContext) {
      ZYR_LOG(3, "no libavcodec parser for kind %d", static_cast<int>(kind_));
      close();
      return 1;
    }
    state_->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  }
  state_->draining = false;
  return 0;
}

int LibavVideoCodec::decode(const std::uint8_t* data, int length, std::vector<std::uint8_t>& picture,
                            int* pictureLength, int) {
  State& state = *state_;
  if (!state.context) return 1;
  if (pictureTooLarge_) return kDecodePictureTooLarge;
  if (length <= 0 || !data) {
    if (!state.draining) {
      state.draining = true;
      avcodec_send_packet(state.context.get(), nullptr);
    }
    int result = receivePicture(picture, pictureLength);
    // The last picture of a stream is not left packing: nothing would come to take it.
    if (result != 0) result = finishPacking(picture, pictureLength);
    if (result != 0) {
      // Nothing left: the codec takes a new stream from here.
      avcodec_flush_buffers(state.context.get());
      state.draining = false;
    }
    return result;
  }
  if (state.draining) {
    avcodec_flush_buffers(state.context.get());
    state.draining = false;
  }
  const std::size_t size = static_cast<std::size_t>(length);
  state.padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
  std::memcpy(state.padded.data(), data, size);
  std::memset(state.padded.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  if (!sizeAllowed(state.padded.data(), length)) return kDecodePictureTooLarge;
  AVPacket* packet = state.packet.get();
  packet->data = state.padded.data();
  packet->size = length;
  packet->pts = nextTag_;
  int sent = avcodec_send_packet(state.context.get(), packet);
  int result = 1;
  bool received = false;
  if (sent == AVERROR(EAGAIN)) {
    // Its output is full: take a picture out, then the packet goes in.
    result = receivePicture(picture, pictureLength);
    received = true;
    sent = avcodec_send_packet(state.context.get(), packet);
  }
  packet->data = nullptr;
  packet->size = 0;
  if (sent < 0) {
    ++failedFrames_;
    std::size_t held = 0;
    if (state.failureLog.admit(held)) {
      ZYR_LOG(2, "decoding a frame of %d bytes failed: %s (%zu more failures since the last report)", length,
              errorText(sent).c_str(), held);
    }
    // A bad frame may still leave a picture of the frames before it.
  }
  if (pictureTooLarge_) return kDecodePictureTooLarge;
  return received ? result : receivePicture(picture, pictureLength);
}

bool LibavVideoCodec::sizeAllowed(const std::uint8_t* data, int length) {
  State& state = *state_;
  if (!state.parser) return true;
  std::uint8_t* out = nullptr;
  int outLength = 0;
  av_parser_parse2(state.parser.get(), state.parserContext.get(), &out, &outLength, data, length, AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, 0);
  const int width = std::max(state.parser->coded_width, state.parser->width);
  const int height = std::max(state.parser->coded_height, state.parser->height);
  if (width <= 0 || height <= 0) return true;
  return checkPictureSize(width, height);
}

bool LibavVideoCodec::checkPictureSize(int width, int height) {
  if (limits_.allows(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) return true;
  if (!pictureTooLarge_) {
    ZYR_LOG(2, "the stream's picture of %d x %d is larger than the largest decoded picture (%u x %u, %llu pixels)",
            width, height, limits_.maxWidth, limits_.maxHeight, static_cast<unsigned long long>(limits_.maxPixels));
  }
  pictureTooLarge_ = true;
  refusedWidth_ = width;
  refusedHeight_ = height;
  return false;
}

int LibavVideoCodec::receivePicture(std::vector<std::uint8_t>& picture, int* pictureLength) {
  State& state = *state_;
  AVFrame* frame = state.frame.get();
  const bool received = avcodec_receive_frame(state.context.get(), frame) >= 0;
  // The picture packed since the last call goes out first; the new one packs meanwhile.
  int result = state.packingPending ? finishPacking(picture, pictureLength) : 1;
  if (received) {
    if (frame->width > 0 && frame->height > 0 && checkPictureSize(frame->width, frame->height)) {
      startPacking(frame);
    } else {
      av_frame_unref(frame);
    }
  }
  return result;
}

void LibavVideoCodec::startPacking(AVFrame* frame) {
  State& state = *state_;
  AVFrame* source = state.packing.get();
  av_frame_move_ref(source, frame);
  state.packedTag = source->pts;
  state.packedWidth = source->width;
  state.packedHeight = source->height;
  state.packed.resize(PlanarToYuy2::outputSize(source->width, source->height));
  state.packingFailed = false;
  if (!state.packers) state.packers = std::make_unique<PictureBandWorkers>(kPackBands);
  state.packingPending = true;

  std::uint8_t* target = state.packed.data();
  const int linesPerPair = chromaLinesPerPair(source->format);
  if (linesPerPair != 0) {
    const PlanarToYuy2::Picture planar = planarPictureOf(*source, linesPerPair);
    state.packers->start(
        [planar, target](int band, int bandCount) { PlanarToYuy2::convertBand(planar, target, band, bandCount); });
    return;
  }
  const int outWidth = PlanarToYuy2::outputWidth(source->width);
  state.scale.reset(sws_getCachedContext(state.scale.release(), source->width, source->height,
                                         static_cast<AVPixelFormat>(source->format), outWidth, source->height,
                                         AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr, nullptr));
  if (!state.scale) {
    ZYR_LOG(2, "no conversion from pixel format %d", source->format);
    state.packingFailed = true;
    state.packers->start([](int, int) {});
    return;
  }
  keepSampleRange(state.scale.get());
  SwsContext* scale = state.scale.get();
  state.packers->start([scale, source, target, outWidth](int band, int) {
    if (band != 0) return;
    std::uint8_t* outPlanes[4] = {target, nullptr, nullptr, nullptr};
    int outStrides[4] = {outWidth * 2, 0, 0, 0};
    sws_scale(scale, source->data, source->linesize, 0, source->height, outPlanes, outStrides);
  });
}

int LibavVideoCodec::finishPacking(std::vector<std::uint8_t>& picture, int* pictureLength) {
  State& state = *state_;
  if (!state.packingPending) return 1;
  state.packers->wait();
  state.packingPending = false;
  // The decoder's buffers go back to its pool before the next picture needs them.
  av_frame_unref(state.packing.get());
  if (state.packingFailed) return 1;
  // The caller's old buffer becomes the next target, so pictures of one size allocate nothing.
  picture.swap(state.packed);
  pictureTag_ = state.packedTag;
  // The picture decides the output size, so a resolution change mid-stream is followed.
  outputFormat_.biWidth = PlanarToYuy2::outputWidth(state.packedWidth);
  outputFormat_.biHeight = state.packedHeight;
  outputFormat_.biBitCount = kYuy2BitCount;
  outputFormat_.biCompression = kFourCcYuy2;
  outputFormat_.biPlanes = 1;
  outputFormat_.biSizeImage = static_cast<std::uint32_t>(picture.size());
  if (pictureLength) *pictureLength = static_cast<int>(picture.size());
  return 0;
}

int LibavVideoCodec::takePendingPicture(std::vector<std::uint8_t>& picture, int* pictureLength) {
  return finishPacking(picture, pictureLength);
}

bool LibavVideoCodec::hasPendingPicture() const { return state_->packingPending; }

int LibavVideoCodec::getOutputFormat(BITMAPINFOHEADER* out) {
  if (out) *out = outputFormat_;
  return 0;
}

int LibavVideoCodec::getInputFormat(BITMAPINFOHEADER* out) {
  if (out) *out = inputFormat_;
  return 0;
}

int LibavVideoCodec::close() {
  if (state_->packingPending) {
    state_->packers->wait();
    state_->packingPending = false;
    av_frame_unref(state_->packing.get());
  }
  state_->context.reset();
  state_->parser.reset();
  state_->parserContext.reset();
  state_->scale.reset();
  state_->draining = false;
  return 0;
}
