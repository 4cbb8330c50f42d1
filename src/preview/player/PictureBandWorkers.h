#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs one piece of work over a picture in horizontal bands on helper threads kept for the
// object's life, while the caller goes on. Packing a 4K picture is bound by memory bandwidth,
// which one core cannot fill; done on the decoding thread it also left libavcodec's frame
// threads waiting for their next packet.
class PictureBandWorkers {
 public:
  // work(band, bandCount); each call covers its own share of the picture.
  using Work = std::function<void(int band, int bandCount)>;

  explicit PictureBandWorkers(int bandCount);
  ~PictureBandWorkers();
  PictureBandWorkers(const PictureBandWorkers&) = delete;
  PictureBandWorkers& operator=(const PictureBandWorkers&) = delete;

  int bandCount() const { return static_cast<int>(helpers_.size()); }
  // Starts every band of the work; the previous work must have been waited for. start and wait
  // are called on one thread (the decode thread).
  void start(Work work);
  // Returns once every band of the started work is done; at once when none was started.
  void wait();

 private:
  void helperLoop(int band);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Work work_;
  std::uint64_t round_ = 0;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};
