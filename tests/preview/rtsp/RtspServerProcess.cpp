/*
 * Starts a server executable with fork and execv and learns its port from the first line the child
 * writes to standard output, which a pipe carries back. The constructor blocks until that line,
 * the end of the pipe or the deadline, and port_ stays 0 unless the text begins with READY. The
 * destructor ends the child and reaps it.
 */
#include "RtspServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

std::string RtspServerProcess::program() { return MOVANTA_RTSP_TEST_SERVER; }

RtspServerProcess::RtspServerProcess(const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    const std::string path = program();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // _exit skips the exit handlers the child copied from the parent; the parent then sees the
    // pipe end and keeps port 0.
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline && text.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[128];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // The prefix is six characters long, so "READY 40123" gives 40123.
  if (text.rfind("READY ", 0) == 0) port_ = std::atoi(text.c_str() + 6);
}

RtspServerProcess::~RtspServerProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Fifty polls of 100 ms give the child about 5 s to end on its own before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}
