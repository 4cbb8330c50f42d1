#pragma once

// What the page tests against simulated cameras share: the simulator, the devices listed with
// the device manager, and a host that holds a device's credentials. Base is ::testing::Test or a
// TestWithParam.

#include <memory>
#include <string>
#include <vector>

#include "PageTestSupport.h"
#include "SimTestSupport.h"
#include "device/manager/DeviceManager.h"

namespace pagetest {

template <class Base>
class PageSimFixture : public Base {
 protected:
  // The manager's worker ends before the process does, as at the program's shut-down, so that
  // its thread's state is given back.
  static void TearDownTestSuite() { zyr::DeviceManager::instance().stop(); }
  void TearDown() override {
    for (const auto& device : devices_) manager().removeDevice(device->mac());
    sim_.stop();
  }
  static zyr::DeviceManager& manager() { return zyr::DeviceManager::instance(); }

  void startWithLanguage(int language) {
    loadLanguage(language);
    manager().setHttpOptions(simtest::quickOptions());
  }
  // A simulated camera at its own loopback address counted from firstAddress, listed with the
  // manager; null (and the test fails) when the simulator could not start it.
  std::shared_ptr<SimDevice> addListedDevice(SimDeviceConfig config, int index, const char* firstAddress) {
    config.address = DeviceSimulator::loopbackAddress(index, firstAddress);
    auto device = simtest::addListedDevice(sim_, manager(), config);
    if (device) devices_.push_back(device);
    return device;
  }
  // The page on a host of width × height that holds the device's credentials, shown.
  template <class Page>
  std::unique_ptr<Page> showPage(const SimDevice& device, int width, int height) {
    host_.password_ = device.password();
    host_.resize(width, height);
    auto page = std::make_unique<Page>(&host_);
    page->resize(host_.size());
    host_.show();
    return page;
  }

  DeviceSimulator sim_;
  std::vector<std::shared_ptr<SimDevice>> devices_;
  FakeHost host_;
};

}  // namespace pagetest
