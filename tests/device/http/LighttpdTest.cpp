// The HTTP client against a server it was not written with: lighttpd, Basic and Digest.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "SimHttpAuth.h"
#include "SimTestSupport.h"
#include "TestSupport.h"
#include "device/http/HttpRequest.h"

extern char** environ;

namespace {

constexpr const char* kLighttpd = "/usr/sbin/lighttpd";
constexpr const char* kRealm = "cam";
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Light-Pass-9";

std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  socklen_t length = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// lighttpd in the foreground on a loopback port, serving one file behind Basic and one
// behind Digest authentication; stopped with the object.
class Lighttpd {
 public:
  bool start(const std::string& root, const std::string& body) {
    const std::string www = root + "/www";
    QDir().mkpath(QString::fromStdString(www + "/basic"));
    QDir().mkpath(QString::fromStdString(www + "/digest"));
    testsupport::writeFile(www + "/basic/GetDeviceInfo", body);
    testsupport::writeFile(www + "/digest/GetDeviceInfo", body);
    testsupport::writeFile(root + "/htdigest",
                           std::string(kUser) + ":" + kRealm + ":" +
                               SimHttpAuth::md5Hex(std::string(kUser) + ":" + kRealm + ":" + kPassword) + "\n");
    // The port is free when chosen, but another program may take it first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = freePort();
      const std::string conf = root + "/lighttpd.conf";
      testsupport::writeFile(conf,
                             "server.document-root = \"" + www + "\"\nserver.port = " + std::to_string(port_) +
                                 "\nserver.bind = \"127.0.0.1\"\nserver.modules = (\"mod_auth\", \"mod_authn_file\")\n"
                                 "server.errorlog = \"" +
                                 root +
                                 "/error.log\"\nauth.backend = \"htdigest\"\n"
                                 "auth.backend.htdigest.userfile = \"" +
                                 root +
                                 "/htdigest\"\nauth.require = (\n"
                                 "  \"/basic/\" => (\"method\" => \"basic\", \"realm\" => \"" +
                                 kRealm +
                                 "\", \"require\" => \"valid-user\"),\n"
                                 "  \"/digest/\" => (\"method\" => \"digest\", \"realm\" => \"" +
                                 kRealm + "\", \"require\" => \"valid-user\"))\n");
      char* argv[] = {const_cast<char*>(kLighttpd), const_cast<char*>("-D"), const_cast<char*>("-f"),
                      const_cast<char*>(conf.c_str()), nullptr};
      if (posix_spawn(&pid_, kLighttpd, nullptr, nullptr, argv, environ) != 0) {
        pid_ = -1;
        return false;
      }
      int status = 0;
      const bool up = testsupport::waitFor([&] { return waitpid(pid_, &status, WNOHANG) == 0 && accepts(port_); },
                                           std::chrono::seconds(5));
      if (up) return true;
      stop();
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~Lighttpd() { stop(); }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

class LighttpdTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir();
    server_ = new Lighttpd();
    started_ = dir_->isValid() && server_->start(dir_->path().toStdString(), body());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  static std::string body() { return simtest::binaryBlob(3000); }

  static QTemporaryDir* dir_;
  static Lighttpd* server_;
  static bool started_;
};

QTemporaryDir* LighttpdTest::dir_ = nullptr;
Lighttpd* LighttpdTest::server_ = nullptr;
bool LighttpdTest::started_ = false;

TEST_P(LighttpdTest, AnswersTheChallengeWithTheRightPasswordOnly) {
  ASSERT_TRUE(started_) << "lighttpd did not start (is it installed? scripts/deps lists it)";
  // The default limits: lighttpd holds back its answer to wrong credentials for a while.
  HttpRequest request("", "127.0.0.1", server_->port());
  const std::string path = std::string(GetParam()) + "/GetDeviceInfo";

  std::string reply;
  int status = 0;
  request.setCredentials(kUser, kPassword);
  ASSERT_EQ(request.get(path, &reply, &status), 0) << request.lastError();
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(reply == body());

  request.setCredentials(kUser, "wrong");
  EXPECT_EQ(request.get(path, &reply, &status), 0);
  EXPECT_EQ(status, 401);

  request.setCredentials("", "");
  EXPECT_EQ(request.get(path, &reply, &status), 0);
  EXPECT_EQ(status, 401);
}

INSTANTIATE_TEST_SUITE_P(Methods, LighttpdTest, ::testing::Values("basic", "digest"));

}  // namespace
