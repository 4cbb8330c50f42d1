#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs the GStreamer RTSP test server as a child process on a free loopback port and stops it
// when it goes.
class RtspServerProcess {
 public:
  // arguments: the server's options (see RtspTestServer.cpp). Waits up to 20 s for it to listen.
  explicit RtspServerProcess(const std::vector<std::string>& arguments);
  ~RtspServerProcess();
  RtspServerProcess(const RtspServerProcess&) = delete;
  RtspServerProcess& operator=(const RtspServerProcess&) = delete;

  // 0 when the server did not come up.
  int port() const { return port_; }
  static std::string program();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
