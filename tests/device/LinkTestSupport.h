#pragma once

// Byte builders for framed-link scripts and the socket peers that play them.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linktest {

// Two connected stream sockets: `ours` for the code under test, `peer` (blocking) for the test.
struct SocketPair {
  int ours = -1;
  int peer = -1;
};
SocketPair makeUnixPair();
SocketPair makeTcpPair();  // over 127.0.0.1
void closeFd(int& fd);

// A listener on 127.0.0.1 with an ephemeral port.
int listenLoopback(int backlog, uint16_t* port);

std::string frame(std::string_view payload);
std::string heartbeat();
std::string linkHeader(std::string_view mark, int32_t length);
// A chunk; chunkLength defaults to the data's size.
std::string chunk(uint32_t messageId, uint32_t count, uint32_t total, uint32_t index, uint32_t slot,
                  std::string_view data, int64_t chunkLength = -1);
// A message cut into `pieces` chunks in one slot.
std::string chunked(uint32_t messageId, uint32_t slot, std::string_view message, uint32_t pieces);

void writeAll(int fd, std::string_view bytes);
// Reads exactly n bytes within the limit; false on time-out or end of stream.
bool readExactly(int fd, size_t n, std::string* out, std::chrono::milliseconds limit = std::chrono::seconds(5));
// True when the peer sees the end of the stream (or a reset) within the limit.
bool seesEndOfStream(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5));

// A loopback listener whose accept queue is full, so further connects hang in SYN retries.
struct FullListener {
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  // Drops the fillers still retrying and accepts whatever is queued, making room for the
  // hanging connect alone.
  void drain();

  int listener = -1;
  uint16_t port = 0;
  std::vector<int> fillers;
  std::vector<int> accepted;
};

}  // namespace linktest
