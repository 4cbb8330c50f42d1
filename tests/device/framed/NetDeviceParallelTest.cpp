// Many devices at once, each on its own loopback address: logins in every form, the API
// tunnel, records, activation, upgrade progress and media run side by side, and every answer
// belongs to its own device. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FramedTestSupport.h"
#include "SimFramedCodec.h"
#include "SimTestSupport.h"
#include "device/framed/CNetIPCDevice.h"
#include "device/link/SWL_ConnectProc.h"

namespace {

using namespace std::chrono_literals;
using framedtest::Recorder;

constexpr int kDevices = 12;

struct Outcome {
  int login = -1;
  int api = -1;
  bool apiMine = false;
  int record = -1;
  bool recordMine = false;
  int activation = -1;
  bool progressMine = false;
  std::size_t frames = 0;
  bool framesIntact = true;
};

TEST(FramedParallelTest, DevicesNeverAnswerForEachOther) {
  framedtest::useQuickSettings();
  NetDeviceTimeouts timeouts = framedtest::quickTimeouts();
  timeouts.loginMs = timeouts.replyMs = timeouts.recordMs = timeouts.activateMs = 8000;
  CNetDVSDevice::SetDefaultTimeouts(timeouts);
  DeviceSimulator sim;
  std::vector<std::shared_ptr<SimDevice>> devices;
  for (int i = 0; i < kDevices; ++i) {
    SimDeviceConfig config = simtest::deviceConfig(i);
    config.loginMode = i % 3;
    config.encryptType = i % 4 == 3 ? 0x10000 : 0;
    config.deviceNumber = 100000 + static_cast<std::uint32_t>(i);
    config.activated = i % 2 == 0;
    std::string error;
    devices.push_back(sim.addDevice(config, &error));
    ASSERT_TRUE(devices.back()) << error;
  }

  std::vector<Outcome> outcomes(kDevices);
  std::vector<Recorder> sinks(kDevices);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kDevices; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      const SimDevice& device = *devices[static_cast<std::size_t>(i)];
      Outcome& out = outcomes[static_cast<std::size_t>(i)];
      int error = -1;
      auto net = CNetDVSDevice::CreateServerObject(device.mac(), device.address(), device.dataPort(), nullptr, nullptr,
                                                   &error, 5000);
      if (!net) return;
      out.login = net->Login("admin", device.password(), nullptr, false);
      if (out.login != 0) return;
      std::string reply;
      out.api = net->RequestApiEx("GetDeviceInfo", 13, reply, nullptr, 0);
      out.apiMine = reply.find(device.mac()) != std::string::npos;
      CNetDevice::DeviceRecord record{};
      out.record = net->GetDeviceRecord(record);
      const std::string expected = "record:" + device.mac();
      out.recordMine = std::string(record.begin(), record.begin() + static_cast<long>(expected.size())) == expected;
      out.activation = net->ActivateDevice("Parallel-1", 10);
      // Each device's percent follows its own blocks.
      net->StartUpgrade(0, true);
      bool mine = true;
      for (int block = 1; block <= 3 && mine; ++block) {
        net->SendUpgradeBlock("b", 1, 0);
        mine = testsupport::waitFor([&] { return net->GetUpgradePercent() == block; }, 5s);
      }
      out.progressMine = mine;
      net.reset();

      // Media through the camera wrapper.
      std::array<std::uint8_t, DEVICE_HELLO::kSize> hello{};
      auto* connector = SWL_ConnectProc::Create(device.address().c_str(), device.dataPort());
      SWL_TCPLink* link = connector ? connector->ConnectLink(5000) : nullptr;
      SWL_ConnectProc::Destroy(connector);
      if (!link || link->RecvExact(hello.data(), static_cast<int>(hello.size()), 5000) != 0) {
        SWL_TCPLink::Destroy(link);
        return;
      }
      CNetIPCDevice camera;
      Recorder& sink = sinks[static_cast<std::size_t>(i)];
      if (!camera.CreateFromLink(link, hello, &error) || camera.Login("admin", device.password()) != 0) return;
      camera.SetFrameSink(&sink);
      camera.StartLiveStream(1);
      sink.waitForKind(kNetEventFrame, 6, 5s);
      camera.StopLiveStream(1);
      camera.Release();
      for (const auto& e : sink.ofKind(kNetEventFrame)) {
        ++out.frames;
        if (e.frameData != SimFramedCodec::framePattern(e.frame.word24, e.frame.dataLength)) out.framesIntact = false;
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();

  for (int i = 0; i < kDevices; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    const Outcome& out = outcomes[static_cast<std::size_t>(i)];
    const SimDevice& device = *devices[static_cast<std::size_t>(i)];
    EXPECT_EQ(out.login, 0);
    EXPECT_EQ(out.api, 0);
    EXPECT_TRUE(out.apiMine);
    EXPECT_EQ(out.record, 0);
    EXPECT_TRUE(out.recordMine);
    // Only the devices that were new take the activation, and only their own.
    const bool wasNew = i % 2 != 0;
    EXPECT_EQ(out.activation, wasNew ? kNetOk : kNetFailed);
    EXPECT_EQ(device.password(), wasNew ? "Parallel-1" : device.config().password);
    EXPECT_TRUE(out.progressMine);
    EXPECT_GE(out.frames, 6u);
    EXPECT_TRUE(out.framesIntact);
    EXPECT_EQ(device.setting("Firmware"), "bbb");
  }
  CNetDVSDevice::SetDefaultTimeouts(framedtest::quickTimeouts());
}

}  // namespace
