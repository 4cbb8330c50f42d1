// Sequential GetDeviceInfo requests to a simulated device through DeviceApi (with its log written
// to a file, as in the program), against the same requests in a bare libcurl loop. The two run in
// alternating blocks; the ratio is the median of the blocks' own ratios, so that a burst of load
// from elsewhere on the machine moves a block or two, not the figure.
#include <curl/curl.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "device/http/DeviceApi.h"
#include "log/LogObject.h"

namespace {

constexpr int kBlocks = 61;
constexpr int kBlock = 40;

struct Setup {
  DeviceSimulator sim;
  std::shared_ptr<SimDevice> device;
  std::string url;
  QTemporaryDir logDir;

  Setup() {
    SimDeviceConfig config;
    config.address = "127.0.0.2";
    config.httpPort = 0;
    device = sim.addDevice(config);
    if (device) url = "http://127.0.0.2:" + std::to_string(device->httpPort()) + "/GetDeviceInfo";
    if (logDir.isValid()) GetLogInstance()->setLogFolder(logDir.path().toStdString());
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

bool bareRequest(const std::string& url, const std::string& password) {
  CURL* curl = curl_easy_init();
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  curl_easy_setopt(curl, CURLOPT_USERNAME, "admin");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  long status = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  curl_easy_cleanup(curl);
  benchmark::DoNotOptimize(reply);
  return ok;
}

// Both loops run in alternating blocks, so that the load of a shared machine falls on both alike.
void GetDeviceInfo(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Setup& s = setup();
  if (!s.device) {
    state.SkipWithError("simulator did not start");
    return;
  }
  const std::string password = s.device->password();
  auto api = DeviceApi::create(s.device->mac(), s.device->address(), s.device->httpPort());
  api->setUser("admin").setPassword(password);
  const auto perSecond = [](Clock::duration d) { return kBlock / std::chrono::duration<double>(d).count(); };
  for (auto _ : state) {
    std::vector<double> bare, ours;
    for (int block = 0; block < kBlocks; ++block) {
      const auto runBare = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
          if (!bareRequest(s.url, password)) state.SkipWithError("bare request failed");
        }
        bare.push_back(perSecond(Clock::now() - start));
      };
      const auto runOurs = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
          CMarkupSTL reply;
          if (api->getXml("GetDeviceInfo", reply) != 200) state.SkipWithError("DeviceApi request failed");
          benchmark::DoNotOptimize(reply);
        }
        ours.push_back(perSecond(Clock::now() - start));
      };
      benchsupport::alternate(block, runBare, runOurs);
    }
    state.counters["bare"] = benchsupport::median(bare);
    state.counters["ours"] = benchsupport::median(ours);
    state.counters["ratio"] = benchsupport::pairedRatio(ours, bare);
  }
}
BENCHMARK(GetDeviceInfo)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto run = runs.find("GetDeviceInfo/iterations:1/real_time");
    if (run == runs.end() || !run->second.counters.count("ours")) return;
    const double ours = run->second.counters.at("ours");
    const double bare = run->second.counters.at("bare");
    benchsupport::figure("device api GetDeviceInfo", ours, "requests/s");
    benchsupport::figure("bare libcurl GetDeviceInfo", bare, "requests/s");
    benchsupport::ratio("device api vs bare libcurl", run->second.counters.at("ratio"), 1);
  });
}
