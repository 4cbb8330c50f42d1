#pragma once

#include <cstdint>
#include <string>

#include "SimRtspServer.h"

// One simulated camera's live view on 127.0.0.1, for the tests of the RTSP client and the session.
struct RtspTestServer {
  RtspTestServer(const std::string& user, const std::string& password, SimRtspServer::Options options) {
    SimRtspServer::Listener listener;
    listener.user = user;
    listener.password = password;
    if (server.start({listener}, options, &error)) port = server.ports().front();
  }
  SimRtspServer server;
  std::uint16_t port = 0;
  std::string error;
};
