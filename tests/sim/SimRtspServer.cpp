/*
 * Runs the RTSP server program as a child process and learns its ports from what it prints.
 * start() ends an earlier child, turns the listeners and options into arguments, forks with the
 * child's standard output on a pipe, and reads until the READY line or the deadline. The LISTEN
 * lines then fill ports_ in listener order, and url() pairs them with listeners_ by index. A pid_
 * above zero marks a child that stop() still has to end and reap.
 */
#include "SimRtspServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

std::string SimRtspServer::program() { return MOVANTA_SIM_RTSP_PROGRAM; }

SimRtspServer::~SimRtspServer() { stop(); }

bool SimRtspServer::start(const std::vector<Listener>& listeners, const Options& options, std::string* error) {
  stop();
  std::vector<std::string> arguments = {program()};
  for (const Listener& l : listeners) {
    std::string spec = l.address + ":" + std::to_string(l.port);
    if (!l.user.empty()) spec += ":" + l.user + ":" + l.password;
    arguments.insert(arguments.end(), {"--listen", spec});
  }
  arguments.insert(arguments.end(), {"--codec", options.codec, "--width", std::to_string(options.width), "--height",
                                     std::to_string(options.height), "--fps", std::to_string(options.fps), "--bitrate",
                                     std::to_string(options.bitrateKbit)});
  if (options.sessionTimeout > 0)
    arguments.insert(arguments.end(), {"--timeout", std::to_string(options.sessionTimeout)});
  if (options.audio) arguments.push_back("--audio");

  int out[2];
  if (pipe(out) != 0) return false;
  pid_ = fork();
  if (pid_ == 0) {
    // The server goes with the simulator, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv returns only on failure. The exit then closes the last write end of the pipe, so the
    // parent's read sees the end of the stream and gives up before the deadline.
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const std::size_t ready = text.find("READY ");
    // READY is printed after the LISTEN lines, so once its own line is complete they have arrived
    // too, however the reads split the text.
    if (ready != std::string::npos && text.find('\n', ready) != std::string::npos) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  listeners_ = listeners;
  ports_.clear();
  for (std::size_t at = 0; (at = text.find("LISTEN ", at)) != std::string::npos; ++at) {
    const std::size_t colon = text.find(':', at);
    if (colon == std::string::npos) break;
    ports_.push_back(static_cast<std::uint16_t>(std::atoi(text.c_str() + colon + 1)));
  }
  if (text.find("READY ") == std::string::npos || ports_.size() != listeners.size()) {
    if (error) *error = "movanta_sim_rtsp did not come up: " + text;
    stop();
    return false;
  }
  return true;
}

void SimRtspServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Fifty checks 100 ms apart give the child about five seconds to end on SIGTERM before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string SimRtspServer::url(std::size_t index) const {
  if (index >= listeners_.size() || index >= ports_.size()) return {};
  return "rtsp://" + listeners_[index].address + ":" + std::to_string(ports_[index]) + "/profile1";
}
