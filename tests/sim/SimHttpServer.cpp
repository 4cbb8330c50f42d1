/*
 * Serves HTTP/1.x for simulated devices, one call of serve for each connection that acceptor_
 * hands over. A request goes from the receive buffer through parseHead into a SimRequest, is
 * checked against the listener's SimHttpAuth, and is answered by SimCommandHandler or by a fault.
 * The device's fault switches then decide how the reply is framed, cut, delayed or split. Bytes
 * received beyond one request stay in the buffer and begin the next. Delays go through acceptor_,
 * so stopping the server also ends them.
 */
#include "SimHttpServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>

#include "SimCommandHandler.h"

namespace {

// Tested before each further read while the blank line is still missing, so a head can pass this
// limit by up to one read of 16384 bytes.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;
constexpr const char* kAbsurdLength = "99999999999999";
// The longest waitForClose goes without looking whether the server is stopping.
constexpr int kPollSliceMs = 50;

// parseHead stores header names in lower case, so lookups must use lower-case names.
struct Head {
  std::string method;
  std::string target;
  std::string version;
  std::map<std::string, std::string> headers;
};

std::string header(const Head& head, const char* name) {
  const auto it = head.headers.find(name);
  return it == head.headers.end() ? std::string() : it->second;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// The text must hold the CRLF of the request line, as the position of the first header is counted
// from it. For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the target "/a". A header
// line without a colon fails the whole head.
bool parseHead(const std::string& text, Head& head) {
  std::size_t lineEnd = text.find("\r\n");
  const std::string requestLine = text.substr(0, lineEnd);
  const std::size_t s1 = requestLine.find(' ');
  const std::size_t s2 = s1 == std::string::npos ? std::string::npos : requestLine.find(' ', s1 + 1);
  if (s2 == std::string::npos) return false;
  head.method = requestLine.substr(0, s1);
  head.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
  head.version = requestLine.substr(s2 + 1);
  if (head.version.rfind("HTTP/1.", 0) != 0 || head.target.empty()) return false;
  std::size_t pos = lineEnd + 2;
  while (pos < text.size()) {
    lineEnd = text.find("\r\n", pos);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string line = text.substr(pos, lineEnd - pos);
    pos = lineEnd + 2;
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    // A repeated header replaces the earlier one; values are not joined.
    head.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      // A forced status can be any number, so unlisted ones still get a phrase.
      return "Status";
  }
}

// Sizes are written in hexadecimal: 40 bytes in chunks of 16 go out as "10", "10" and "8", then
// the closing "0". An empty body is the closing chunk alone. Size 0 becomes 16, since the loop
// would not advance otherwise.
std::string chunkedBody(const std::string& body, std::size_t chunkSize) {
  if (chunkSize == 0) chunkSize = 16;
  std::string out;
  char size[32];
  for (std::size_t pos = 0; pos < body.size(); pos += chunkSize) {
    const std::size_t n = std::min(chunkSize, body.size() - pos);
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size;
    out.append(body, pos, n);
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Reads more bytes into the buffer; false when the peer closed or the socket failed.
bool receiveMore(int fd, std::string& buffer) {
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

// The last argument makes acceptor_ create this class's Listener, which the static_cast in serve
// depends on.
SimHttpServer::SimHttpServer()
    : acceptor_([this](SimTcpAcceptor::Connection& connection) { serve(connection); }, {},
                [] { return std::make_shared<Listener>(); }) {}

SimHttpServer::~SimHttpServer() { stop(); }

bool SimHttpServer::addDevice(const std::shared_ptr<SimDevice>& device, std::string* error) {
  const std::uint16_t port = acceptor_.listen(device, device ? device->config().httpPort : 0, error);
  if (port != 0) device->setHttpPort(port);
  return port != 0;
}

void SimHttpServer::removeDevice(const std::string& mac) {
  acceptor_.closeDevice(mac, SimTcpAcceptor::OpenConnections::kKeep);
}

void SimHttpServer::stop() { acceptor_.stop(); }

// Sends everything, or returns false when the socket fails or the server stops during a pause.
// With segmentSize 4, ten bytes go as 4, 4 and 2, with a pause before the second and third. With
// segmentSize 0 there is one piece and no pause.
bool SimHttpServer::sendAll(int fd, const std::string& data, const SimFaults& faults) {
  const std::size_t piece = faults.segmentSize > 0 ? faults.segmentSize : data.size();
  for (std::size_t pos = 0; pos < data.size();) {
    if (pos > 0 && faults.segmentSize > 0 && !pause(faults.segmentDelayMs)) return false;
    const std::size_t end = std::min(data.size(), pos + piece);
    // send may take fewer bytes than asked, so the piece is repeated from where it stopped.
    while (pos < end) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE,
      // which would by default end the process.
      const ssize_t n = ::send(fd, data.data() + pos, end - pos, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pos += static_cast<std::size_t>(n);
    }
  }
  return true;
}

// Reads and drops whatever the client still sends, until it closes, the socket fails or the server
// stops.
void SimHttpServer::waitForClose(int fd) {
  while (!acceptor_.stopping()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      char sink[4096];
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n <= 0) return;
    }
  }
}

// Every return ends the service of this connection; fd is not closed here.
void SimHttpServer::serve(SimTcpAcceptor::Connection& connection) {
  const int fd = connection.fd;
  SimDevice& device = *connection.listener->device;
  // The acceptor made every listener of this server as the server's own kind.
  SimHttpAuth& auth = static_cast<Listener&>(*connection.listener).auth;
  std::string buffer;
  while (!acceptor_.stopping()) {
    // The request head.
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHeadBytes) {
        sendAll(fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
                {});
        return;
      }
      if (!receiveMore(fd, buffer)) return;
    }
    Head head;
    // The two extra bytes keep the CRLF of the last line, which parseHead needs when there are no
    // headers.
    if (!parseHead(buffer.substr(0, headEnd + 2), head)) {
      sendAll(fd, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", {});
      return;
    }
    buffer.erase(0, headEnd + 4);
    // Bodies are measured by Content-Length alone, so a chunked request could not be told from the
    // one after it.
    if (head.headers.count("transfer-encoding")) {
      sendAll(fd, "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", {});
      return;
    }
    std::size_t bodyLength = 0;
    if (const auto it = head.headers.find("content-length"); it != head.headers.end()) {
      const std::string& text = it->second;
      // At most 12 digits reach std::stoull, so it cannot overflow and throw. Malformed lengths
      // get the same 413 as oversized ones.
      if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos ||
          std::stoull(text) > kMaxBodyBytes) {
        sendAll(fd, "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", {});
        return;
      }
      bodyLength = static_cast<std::size_t>(std::stoull(text));
    }
    // Such a client may hold its body back until it sees the 100, while the loop below waits for
    // that body.
    if (bodyLength > 0 && lower(header(head, "expect")) == "100-continue")
      sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", {});
    while (buffer.size() < bodyLength) {
      if (!receiveMore(fd, buffer)) return;
    }

    SimRequest request;
    request.protocol = "http";
    request.method = head.method;
    request.target = head.target;
    // The command is the target without its leading slash, query and fragment: "/a/b?x=1" gives
    // "a/b". parseHead refuses an empty target, so its first character exists.
    request.command = head.target.substr(head.target[0] == '/' ? 1 : 0);
    request.command = request.command.substr(0, request.command.find_first_of("?#"));
    request.headers = head.headers;
    request.body = buffer.substr(0, bodyLength);
    buffer.erase(0, bodyLength);

    struct Access {
      SimAuth scheme;
      std::string user;
      std::string password;
      SimFaults faults;
    };
    // Login data and faults are copied once, so a switch changed during this request takes effect
    // from the next one.
    const Access access = device.withState([](SimDeviceState& s) {
      return Access{s.auth, s.user, s.password, s.faults};
    });
    const SimFaults& faults = access.faults;
    // The request is recorded without a reply status, and the connection stays open and
    // unanswered.
    if (faults.silent) {
      device.record(request);
      waitForClose(fd);
      return;
    }
    request.authorized =
        !faults.rejectCredentials && auth.check(access.scheme, access.user, access.password, head.method, head.target,
                                                header(head, "authorization"));
    if (access.scheme == SimAuth::None && !faults.rejectCredentials) request.authorized = true;
    // Open commands pass even when rejectCredentials is set.
    if (SimCommandHandler::isOpenCommand(request.command)) request.authorized = true;

    SimReply reply;
    // Authorization comes before forcedStatus, so a client with a wrong login sees 401 and not the
    // forced status.
    if (!request.authorized) {
      reply = SimReply{401, "<html><body>401 Unauthorized</body></html>", "text/html"};
    } else if (faults.forcedStatus != 0) {
      reply = SimReply{faults.forcedStatus, SimCommandHandler::statusDocument("failed")};
    } else {
      reply = SimCommandHandler::handle(device, request.command, head.method == "POST", request.body);
    }
    // Half of the document and a broken tag make it unparsable. The length is computed later from
    // the changed body, so the HTTP framing still fits.
    if (faults.badXml && reply.contentType.find("xml") != std::string::npos)
      reply.body = reply.body.substr(0, reply.body.size() / 2) + "<<</config";
    request.status = reply.status;
    // Recorded before the delay, so the request can be seen on the device while its reply is still
    // held back.
    device.record(request);
    if (!pause(faults.delayMs)) return;

    const bool clientCloses = lower(header(head, "connection")) == "close" || head.version == "HTTP/1.0";
    // These faults leave the client unable to find the end of the reply by its length, so the
    // connection cannot carry another request.
    const bool closesAfter = clientCloses || faults.untilClose || faults.absurdContentLength || faults.closeMidReply;
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    out += "Server: IPCamera\r\nContent-Type: " + reply.contentType + "\r\n";
    // Tests the status and not the login result, so a forced 401 carries a challenge too. A device
    // with scheme None offers Basic here.
    if (reply.status == 401) {
      const SimAuth scheme = access.scheme == SimAuth::None ? SimAuth::Basic : access.scheme;
      out += "WWW-Authenticate: " + auth.challenge(scheme) + "\r\n";
    }
    std::string body = reply.body;
    // Chunking gives way to the three faults that depend on a missing or false length; among
    // those, the absurd length wins over untilClose.
    if (faults.chunked && !faults.untilClose && !faults.absurdContentLength && !faults.closeMidReply) {
      out += "Transfer-Encoding: chunked\r\n";
      body = chunkedBody(body, faults.chunkSize);
    } else if (faults.absurdContentLength) {
      out += std::string("Content-Length: ") + kAbsurdLength + "\r\n";
    } else if (!faults.untilClose) {
      out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    // Cut after Content-Length was written: a body of 100 bytes is announced as 100, but 50 are
    // sent.
    if (faults.closeMidReply) body.resize(body.size() / 2);
    if (closesAfter) out += "Connection: close\r\n";
    out += "\r\n";
    bool sent = true;
    // The head goes out in one piece and only the body is split. A HEAD reply has no body, though
    // its headers still describe one.
    if (faults.segmentBodyOnly) {
      sent = sendAll(fd, out, {}) && (head.method == "HEAD" || sendAll(fd, body, faults));
    } else {
      if (head.method != "HEAD") out += body;
      sent = sendAll(fd, out, faults);
    }
    // Closing only the sending side lets the client read what was sent and then see the end of the
    // stream.
    if (!sent || closesAfter) {
      ::shutdown(fd, SHUT_WR);
      return;
    }
  }
}
