// movanta_sim_rtsp: the simulated cameras' live views, over GStreamer's gst-rtsp-server. Each
// listener serves "/profile1" with RTP over TCP only, with Digest authentication when it has a
// user. It prints "LISTEN <address>:<port>" per listener, then "READY <first port>".
//   movanta_sim_rtsp [--listen ADDRESS:PORT[:USER:PASSWORD]]... [--codec h264|h265|jpeg] [--audio]
//                    [--timeout S] [--width W] [--height H] [--fps F] [--bitrate KBIT]
// PORT 0 takes any free port. Without --listen: one listener on 127.0.0.1, any port.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Listener {
  std::string address = "127.0.0.1";
  std::string port = "0";
  std::string user;
  std::string password;
};

// One set of stream options for the whole process; the listeners differ in address, port and
// credentials.
struct Options {
  std::vector<Listener> listeners;
  std::string codec = "h264";
  bool audio = false;
  int timeout = 0;
  int width = 640;
  int height = 360;
  int fps = 25;
  int bitrate = 2000;
};

// Builds the launch line for the media factory. The payloaders must be named pay0 and pay1,
// because the factory finds the streams of the media by those names. A codec that is neither h265
// nor jpeg gets H.264.
std::string pipelineOf(const Options& o) {
  const std::string source =
      "videotestsrc is-live=true pattern=ball ! video/x-raw,format=I420,width=" + std::to_string(o.width) +
      ",height=" + std::to_string(o.height) + ",framerate=" + std::to_string(o.fps) + "/1";
  // A key picture at least every two seconds: 25 frames a second gives a distance of 50.
  const std::string gop = std::to_string(o.fps * 2);
  std::string video;
  if (o.codec == "h265") {
    video = source + " ! x265enc tune=zerolatency speed-preset=ultrafast bitrate=" + std::to_string(o.bitrate) +
            " key-int-max=" + gop + " ! rtph265pay name=pay0 pt=96 config-interval=-1";
  } else if (o.codec == "jpeg") {
    video = source + " ! jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26";
  } else {
    // Zero-latency aggregation puts the parameter sets and the key picture into STAP-A packets.
    video = source + " ! x264enc tune=zerolatency speed-preset=ultrafast bitrate=" + std::to_string(o.bitrate) +
            " key-int-max=" + gop + " ! rtph264pay name=pay0 pt=96 config-interval=-1 aggregate-mode=zero-latency";
  }
  std::string audio;
  if (o.audio)
    audio =
        " audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=8000,channels=1 ! alawenc ! rtppcmapay name=pay1 pt=8";
  return "( " + video + audio + " )";
}

// Set once in main() before the loop runs; onNewSession() reads it here because it is connected
// without user data.
int sessionTimeout = 0;

void onNewSession(GstRTSPClient*, GstRTSPSession* session, gpointer) {
  if (sessionTimeout > 0) gst_rtsp_session_set_timeout(session, static_cast<guint>(sessionTimeout));
}

// Sessions are announced by the client object, not by the server, so the timeout handler has to be
// connected to each client as it arrives.
void onClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer) {
  g_signal_connect(client, "new-session", G_CALLBACK(onNewSession), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  Options o;
  // Reads names in pairs with their values, so it stops before a last argument that has no
  // partner. --audio takes no value and advances by one; as the last argument it is picked up
  // after the loop.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--audio") {
      o.audio = true;
      continue;
    }
    // Steps over the value, also for a name that no branch below knows.
    ++i;
    if (name == "--listen") {
      // ADDRESS:PORT[:USER:PASSWORD]; the password is the rest, so it may hold a colon.
      const std::string spec = value;
      Listener l;
      const std::size_t a = spec.find(':');
      l.address = spec.substr(0, a);
      if (a != std::string::npos) {
        const std::size_t b = spec.find(':', a + 1);
        l.port = spec.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) {
          const std::size_t c = spec.find(':', b + 1);
          l.user = spec.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
          if (c != std::string::npos) l.password = spec.substr(c + 1);
        }
      }
      o.listeners.push_back(l);
    } else if (name == "--codec")
      o.codec = value;
    else if (name == "--timeout")
      o.timeout = std::atoi(value);
    else if (name == "--width")
      o.width = std::atoi(value);
    else if (name == "--height")
      o.height = std::atoi(value);
    else if (name == "--fps")
      o.fps = std::atoi(value);
    else if (name == "--bitrate")
      o.bitrate = std::atoi(value);
  }
  if (argc > 1 && std::strcmp(argv[argc - 1], "--audio") == 0) o.audio = true;
  sessionTimeout = o.timeout;

  if (o.listeners.empty()) o.listeners.push_back(Listener{});

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int firstPort = 0;
  for (const Listener& l : o.listeners) {
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, l.address.c_str());
    gst_rtsp_server_set_service(server, l.port.c_str());
    g_signal_connect(server, "client-connected", G_CALLBACK(onClientConnected), nullptr);

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, pipelineOf(o).c_str());
    // Clients of one listener share a single running pipeline instead of starting an encoder each.
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);

    if (!l.user.empty()) {
      GstRTSPAuth* auth = gst_rtsp_auth_new();
      gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
      // The token gives whoever logs in with these credentials the role "viewer". The factory
      // grants access and construction to that same role below, so the two names must match or a
      // correct login would still be refused.
      GstRTSPToken* token =
          gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", static_cast<char*>(nullptr));
      gst_rtsp_auth_add_digest(auth, l.user.c_str(), l.password.c_str(), token);
      // The auth object keeps its own reference to the token, as the server does to the auth
      // object, so the local ones are dropped.
      gst_rtsp_token_unref(token);
      gst_rtsp_server_set_auth(server, auth);
      g_object_unref(auth);
      gst_rtsp_media_factory_add_role(factory, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                      GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE,
                                      static_cast<char*>(nullptr));
    }

    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    // The mount points take over the reference to the factory, which is why it is not released
    // here.
    gst_rtsp_mount_points_add_factory(mounts, "/profile1", factory);
    g_object_unref(mounts);

    // Attaches to the default main context, the one the loop below runs. Zero means the address or
    // port could not be bound; ending the process then closes standard output, which tells a
    // waiting parent that no READY will come.
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
      std::fprintf(stderr, "cannot listen on %s:%s\n", l.address.c_str(), l.port.c_str());
      return 1;
    }
    // Asked from the server, since a requested port of 0 is replaced by a free one when it binds.
    const int port = gst_rtsp_server_get_bound_port(server);
    if (!firstPort) firstPort = port;
    std::printf("LISTEN %s:%d\n", l.address.c_str(), port);
  }
  std::printf("READY %d\n", firstPort);
  // Standard output is fully buffered when it is a pipe, so without this the lines would stay in
  // the process while the loop runs and the parent would wait in vain.
  std::fflush(stdout);
  g_main_loop_run(loop);
  return 0;
}
