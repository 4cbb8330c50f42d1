#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The live views of simulated cameras: runs movanta_sim_rtsp (GStreamer's RTSP server) as a child
// process with one listener per camera and stops it when it goes. Start and stop from one thread.
class SimRtspServer {
 public:
  struct Listener {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port
    std::string user;        // empty: no authentication
    std::string password;
  };
  struct Options {
    std::string codec = "h264";  // h264, h265 or jpeg
    bool audio = false;          // a G.711 A-law track beside the video
    int sessionTimeout = 0;      // seconds; 0: the server's own
    int width = 640;
    int height = 360;
    int fps = 25;
    int bitrateKbit = 2000;
  };

  SimRtspServer() = default;
  ~SimRtspServer();
  SimRtspServer(const SimRtspServer&) = delete;
  SimRtspServer& operator=(const SimRtspServer&) = delete;

  // Waits up to 20 s for every listener; false (and why) when the server does not come up.
  bool start(const std::vector<Listener>& listeners, const Options& options, std::string* error = nullptr);
  void stop();

  // The bound ports and the URLs the cameras hand out, in listener order.
  const std::vector<std::uint16_t>& ports() const { return ports_; }
  std::string url(std::size_t index) const;
  static std::string program();

 private:
  pid_t pid_ = -1;
  std::vector<Listener> listeners_;
  std::vector<std::uint16_t> ports_;
};
