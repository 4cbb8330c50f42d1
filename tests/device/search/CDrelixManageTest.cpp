// The search wrapper without a network: parsing, event mapping, the address check, the web page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "core/text/CMarkupSTL.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/WebPageOpener.h"
#include "device/search/CDrelixManage.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"

namespace {

constexpr const char* kMac = "00:16:5E:0A:0B:0C";

std::string fixture(const std::string& name) {
  return testsupport::readFile(testsupport::fixturePath("search/" + name));
}

std::string document(const std::string& name, const std::string& ip, const std::string& series = "ZYR-IPC") {
  return "<?xml version=\"1.0\"?><multicastSearchResult><tcpIp><ipAddr><item><ip>" + ip +
         "</ip><mask>255.255.255.0</mask></item></ipAddr></tcpIp><productInfo><devName>" + name +
         "</devName><productSeries>" + series + "</productSeries></productInfo></multicastSearchResult>";
}

std::uint32_t addr(const char* text) {
  in_addr a{};
  return inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0xFFFFFFFFu;
}

struct Collector : CObserver<SEARCH_INFO> {
  std::vector<SEARCH_INFO> events;
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) override { events.push_back(info); }
};

class CDrelixManageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zyr::DeviceManager::instance().clearDevices();
    manage_.setClock([this] { return clock_.load(); });
    manage_.Attach(&collector_);
  }
  void TearDown() override {
    manage_.Detach(&collector_);
    zyr::DeviceManager::instance().clearDevices();
  }

  std::atomic<std::int64_t> clock_{100000};
  CDrelixManage manage_;
  Collector collector_;
};

TEST_F(CDrelixManageTest, ParsesEveryFieldOfTheSearchDocument) {
  _device_s_info_ r;
  ASSERT_TRUE(CDrelixManage::ParseSearchResult(fixture("full.xml"), r));
  EXPECT_STREQ(r.devName, "Front door camera with a long n") << "cut to 31 characters";
  EXPECT_STREQ(r.ip, "192.168.1.64");
  EXPECT_STREQ(r.mask, "255.255.255.0");
  EXPECT_STREQ(r.route, "192.168.1.1");
  EXPECT_STREQ(r.ip2, "169.254.10.20");
  EXPECT_STREQ(r.mask2, "255.255.0.0");
  EXPECT_STREQ(r.dns1, "8.8.8.8");
  EXPECT_STREQ(r.dns2, "8.8.4.4");
  EXPECT_STREQ(r.encryptType, "aes");
  EXPECT_EQ(r.dataPort, 9008);
  EXPECT_EQ(r.httpPort, 70000);
  EXPECT_EQ(r.httpType, 1);
  EXPECT_STREQ(r.productSeries, "NVR");
  EXPECT_STREQ(r.productModel, "IPC-3240-XL");
  EXPECT_STREQ(r.softwareVer, "5.2.0.1");
  EXPECT_STREQ(r.softwareBuildDate, "2023-06-01");
  EXPECT_STREQ(r.hardwareVer, "V1.0");
  EXPECT_STREQ(r.kernelVer, "4.9.37");
  EXPECT_STREQ(r.runningTime, "3600");
  EXPECT_STREQ(r.bootTime, "2024-01-01 12:00:00");
  EXPECT_STREQ(r.manufacturer, "ZYR Technology Co.");
  EXPECT_EQ(r.dhcpSwitch, 1);
  EXPECT_EQ(r.build, 230601);
  EXPECT_EQ(r.activated, 0) << "deviceActivated 1 means not activated";
  EXPECT_EQ(r.passwordLevel, 3);

  zyr::DeviceInfo info;
  ConvertSearchInfoToDeviceInfo(r, info);
  EXPECT_EQ(info.httpPort, 4464) << "the low 16 bits";
  EXPECT_EQ(info.activated, 0);
  EXPECT_TRUE(info.dhcpSwitch);

  _device_s_info_ bare;
  EXPECT_TRUE(CDrelixManage::ParseSearchResult(fixture("no_product_info.xml"), bare));
  EXPECT_STREQ(bare.ip, "10.0.0.5");
  EXPECT_EQ(bare.activated, 1);
  EXPECT_FALSE(CDrelixManage::ParseSearchResult(fixture("foreign_series.xml"), bare));
  EXPECT_FALSE(CDrelixManage::ParseSearchResult(fixture("other_root.xml"), bare));
  EXPECT_FALSE(CDrelixManage::ParseSearchResult("<multicastSearchResult>", bare));

  const struct {
    const char* series;
    const char* stored;
  } seriesRows[] = {{"ZYR-NVR", "NVR"}, {"NVR ZYR X", "ZYR X"}, {"ONVIF", "ONVIF"}, {"ZYR", ""}};
  for (const auto& row : seriesRows) {
    _device_s_info_ s;
    ASSERT_TRUE(CDrelixManage::ParseSearchResult(document("n", "10.0.0.1", row.series), s)) << row.series;
    EXPECT_STREQ(s.productSeries, row.stored) << row.series;
  }
}

TEST_F(CDrelixManageTest, DeviceManagerParserTakesItsOwnFields) {
  const auto full = zyr::DeviceManager::parseSearchResult(kMac, fixture("full.xml").c_str());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mac, kMac);
  EXPECT_EQ(full->devName, "Front door camera with a long name");
  EXPECT_EQ(full->ip2, "169.254.10.20");
  EXPECT_EQ(full->httpPort, 4464);
  EXPECT_EQ(full->productSeries, "ZYR-NVR") << "whole, no maker word removed";
  EXPECT_EQ(full->activated, 0);
  EXPECT_EQ(full->build, 230601);
  const auto bare = zyr::DeviceManager::parseSearchResult(kMac, fixture("no_product_info.xml").c_str());
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->build, -1);
  EXPECT_EQ(bare->activated, -1);
  EXPECT_EQ(bare->passwordLevel, 1);
  EXPECT_TRUE(zyr::DeviceManager::parseSearchResult(kMac, fixture("foreign_series.xml").c_str()));
  EXPECT_FALSE(zyr::DeviceManager::parseSearchResult(kMac, fixture("other_root.xml").c_str()));
  EXPECT_FALSE(zyr::DeviceManager::parseSearchResult(kMac, nullptr));
}

TEST_F(CDrelixManageTest, MapsLibraryCodesToEvents) {
  const std::string a = document("A", "10.0.0.1");
  const std::string b = document("B", "10.0.0.2");
  struct Row {
    const char* what;
    const char* mac;
    int code;
    std::string xml;
    int expectedType;  // -1: no event
    std::size_t listed;
  };
  const Row rows[] = {
      {"found", "00-16-5e-0a-0b-0c", kDrelixDeviceFound, a, SEARCH_INFO::kFound, 1},
      {"found again, same document", kMac, kDrelixDeviceFound, a, -1, 1},
      {"found again, changed", kMac, kDrelixDeviceFound, b, SEARCH_INFO::kFound, 1},
      {"changed", kMac, kDrelixDeviceChanged, a, SEARCH_INFO::kChanged, 1},
      {"changed, unparsable", kMac, kDrelixDeviceChanged, "<oops", -1, 1},
      {"other maker", "00:16:5E:0A:0B:0D", kDrelixDeviceFound, document("X", "10.0.0.3", "ACME"), -1, 1},
      {"no MAC", "not a mac", kDrelixDeviceFound, a, -1, 1},
      {"unknown code", kMac, 7, a, -1, 1},
      {"end of pass", "", kDrelixPassEnd, "", SEARCH_INFO::kPassEnd, 1},
      {"gone", kMac, kDrelixDeviceGone, a, SEARCH_INFO::kRemoved, 0},
  };
  DeviceSearchRecordPtr held;
  for (const Row& row : rows) {
    collector_.events.clear();
    manage_.HandleDataParse(row.mac, row.code, row.xml.c_str());
    if (row.expectedType < 0) {
      EXPECT_TRUE(collector_.events.empty()) << row.what;
    } else {
      ASSERT_EQ(collector_.events.size(), 1u) << row.what;
      EXPECT_EQ(collector_.events[0].type, row.expectedType) << row.what;
      EXPECT_EQ(collector_.events[0].device == nullptr, row.code == kDrelixPassEnd) << row.what;
      if (collector_.events[0].device) {
        EXPECT_STREQ(collector_.events[0].device->key, kMac) << row.what;
      }
    }
    EXPECT_EQ(manage_.DeviceCount(), row.listed) << row.what;
    EXPECT_EQ(zyr::DeviceManager::instance().deviceCount(), row.listed) << row.what;
    if (std::string(row.what) == "found") held = manage_.FindDevice("00:16:5e:0a:0b:0c");
  }
  // The record handed out first was never written over.
  ASSERT_TRUE(held);
  EXPECT_STREQ(held->devName, "A");
  EXPECT_STREQ(held->ip, "10.0.0.1");
}

TEST_F(CDrelixManageTest, WithoutAutomaticSearchOnlyEventsOfTheManualWindowCount) {
  manage_.StartAutoSearch(0);  // the library is not running: its calls do nothing
  EXPECT_FALSE(manage_.IsAutoSearch());
  manage_.SearchManual();  // at 100000
  const struct {
    std::int64_t at;
    bool taken;
  } rows[] = {{99000, true}, {100000, true}, {105000, true}, {105001, false}, {106000, false}};
  for (const auto& row : rows) {
    clock_ = row.at;
    collector_.events.clear();
    manage_.HandleDataParse("", kDrelixPassEnd, "");
    EXPECT_EQ(collector_.events.size(), row.taken ? 1u : 0u) << row.at;
  }
}

TEST_F(CDrelixManageTest, ChecksAddressTriplesRuleByRuleInOrder) {
  const struct {
    const char* ip;
    const char* mask;
    const char* gateway;
    int code;
  } rows[] = {
      {"192.168.1.10", "255.255.255.0", "192.168.1.1", CDrelixManage::kNetParamOk},
      {"192.168.1.10", "255.255.255.0", "0.0.0.0", CDrelixManage::kNetParamOk},  // no gateway
      {"192.168.1.255", "255.255.255.0", "192.168.1.1", CDrelixManage::kIpBroadcast},
      {"192.168.1.255", "255.255.255.0", "127.0.0.1", CDrelixManage::kIpBroadcast},  // 1 before 3
      {"bad", "255.255.255.0", "192.168.1.1", CDrelixManage::kIpBroadcast},
      {"192.168.1.0", "255.255.255.0", "192.168.1.1", CDrelixManage::kIpHostZero},
      {"192.168.1.10", "255.255.255.0", "192.168.1.255", CDrelixManage::kGatewayBroadcast},
      {"192.168.1.10", "255.255.255.0", "bad", CDrelixManage::kGatewayBroadcast},
      {"192.168.1.10", "255.255.255.0", "192.168.1.0", CDrelixManage::kGatewayHostZero},
      {"192.168.1.10", "255.255.255.0", "127.0.0.1", CDrelixManage::kLoopback},  // 8 passes, 3 decides
      {"127.0.0.10", "255.0.0.0", "0.0.0.0", CDrelixManage::kLoopback},
      {"0.1.1.10", "255.255.255.0", "0.0.0.0", CDrelixManage::kNotUnicast},
      {"224.1.1.10", "255.255.255.0", "0.0.0.0", CDrelixManage::kNotUnicast},
      {"192.168.1.10", "255.255.255.0", "230.0.0.1", CDrelixManage::kNotUnicast},
      {"192.168.1.10", "255.255.0.255", "192.168.1.1", CDrelixManage::kBadMask},
      {"192.168.1.10", "0.0.0.0", "0.0.0.0", CDrelixManage::kBadMask},
      {"192.168.0.0", "255.255.0.255", "0.0.0.0", CDrelixManage::kIpHostZero},  // 2 before 5
      {"192.168.1.10", "255.255.255.0", "192.168.2.1", CDrelixManage::kGatewayElsewhere},
  };
  for (const auto& row : rows) {
    int code = -1;
    EXPECT_EQ(CDrelixManage::CheckNetParam(addr(row.ip), addr(row.mask), addr(row.gateway), code),
              row.code == CDrelixManage::kNetParamOk)
        << row.ip << " " << row.mask << " " << row.gateway;
    EXPECT_EQ(code, row.code) << row.ip << " " << row.mask << " " << row.gateway;
  }
}

TEST_F(CDrelixManageTest, SetDeviceConfigChecksOnlyFixedAddressesAndReportsTheLibrary) {
  manage_.HandleDataParse(kMac, kDrelixDeviceFound, document("A", "10.0.0.1").c_str());
  std::vector<std::string> logged;
  GetLogInstance()->setListener([&logged](int, const std::string& line) { logged.push_back(line); });
  const std::string secret = "S3cret<&>\"pw";
  EXPECT_EQ(manage_.SetDeviceConfig("00:16:5E:00:00:99", "10.0.0.9", "255.0.0.0", "0.0.0.0", secret, false), -1);
  EXPECT_EQ(manage_.SetDeviceConfig(kMac, "10.0.0.255", "255.255.255.0", "0.0.0.0", secret, false),
            CDrelixManage::kIpBroadcast);
  // The library is not running here, so its own code comes back: proof that the request got there.
  EXPECT_EQ(manage_.SetDeviceConfig("00:16:5e:0a:0b:0c", "10.0.0.9", "255.0.0.0", "0.0.0.0", secret, false),
            kDrelixNotInitialised);
  EXPECT_EQ(manage_.SetDeviceConfig(kMac, "", "", "", secret, true), kDrelixNotInitialised) << "no check for DHCP";
  EXPECT_EQ(manage_.RestoreDefault("no mac"), -1);
  EXPECT_EQ(manage_.RestoreDefault(kMac), kDrelixNotInitialised);
  GetLogInstance()->setListener(nullptr);
  for (const std::string& line : logged) EXPECT_EQ(line.find("S3cret"), std::string::npos) << line;

  const auto record = manage_.FindDevice(kMac);
  ASSERT_TRUE(record);
  CMarkupSTL doc(CDrelixManage::BuildSetIpDocument(*record, kMac, "10.0.0.9", "255.0.0.0", "0.0.0.0", secret, false));
  ASSERT_TRUE(doc.IsWellFormed()) << "values are escaped";
  doc.ResetPos();
  ASSERT_TRUE(doc.FindElem("searchSetIP"));
  doc.IntoElem();
  const char* const order[] = {"password", "serialNo", "dhcpSwitch", "ipAddr",     "maskAddr",
                               "route",    "dns1",     "dns2",       "encryptType"};
  for (const char* name : order) EXPECT_TRUE(doc.FindElem(name)) << name;
  doc.ResetMainPos();
  doc.FindElem("password");
  EXPECT_EQ(doc.GetData(), secret);
}

TEST_F(CDrelixManageTest, OpensOnlyCheckedAddressesThroughTheOpener) {
  std::vector<QUrl> opened;
  bool openerSucceeds = true;
  zyr::setWebPageOpener([&](const QUrl& url) {
    opened.push_back(url);
    return openerSucceeds;
  });
  // A listening port for the probe.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = addr("127.0.0.1");
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof local;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
  const int open = ntohs(local.sin_port);
  const int closed = open == 65535 ? open - 1 : open + 1;

  const struct {
    const char* ip;
    const char* ip2;
    int probe;
    int web;
    int type;
    const char* url;  // null: refused, nothing opened
  } rows[] = {
      {"127.0.0.1", "", closed, 80, 0, "http://127.0.0.1"},
      {"127.0.0.1", "0.0.0.0", closed, 8080, 0, "http://127.0.0.1:8080"},
      {"127.0.0.1", "127.0.0.9", open, 80, 1, "https://127.0.0.1:80"},
      {"127.0.0.1", "127.0.0.9", closed, 80, 0, "http://127.0.0.9"},
      {"127.0.0.1 & calc", "", open, 80, 0, nullptr},
      {"camera.example.com", "", open, 80, 0, nullptr},
      {"127.0.0.1", "127.0.0.1/evil", open, 80, 0, nullptr},
      {"127.0.0.1", "", open, 0, 0, nullptr},
      {"127.0.0.1", "", open, 65536, 0, nullptr},
  };
  for (const auto& row : rows) {
    opened.clear();
    EXPECT_EQ(manage_.OpenBrowserByIp(row.ip, row.ip2, row.probe, row.web, row.type), row.url != nullptr) << row.ip;
    if (row.url) {
      ASSERT_EQ(opened.size(), 1u) << row.ip;
      EXPECT_EQ(opened[0].toString().toStdString(), row.url);
    } else {
      EXPECT_TRUE(opened.empty()) << row.ip;
    }
  }
  openerSucceeds = false;
  EXPECT_FALSE(manage_.OpenBrowserByIp("127.0.0.1", "", open, 80, 0)) << "a failed opening is reported";
  zyr::setWebPageOpener(nullptr);
  EXPECT_FALSE(manage_.OpenBrowserByIp("127.0.0.1", "", open, 80, 0));
  EXPECT_FALSE(manage_.OpenDefultBrowser(kMac)) << "not listed";

  EXPECT_TRUE(CDrelixManage::ProbeTcpPort(addr("127.0.0.1"), static_cast<std::uint16_t>(open), 200));
  EXPECT_FALSE(CDrelixManage::ProbeTcpPort(addr("127.0.0.1"), static_cast<std::uint16_t>(closed), 200))
      << "a refused connect is writable too, but not connected";
  ::close(listener);
}

TEST_F(CDrelixManageTest, ObserversMayAttachAndDetachWhileBeingNotified) {
  struct SelfDetaching : CObserver<SEARCH_INFO> {
    int calls = 0;
    CObserver<SEARCH_INFO>* late = nullptr;
    void Update(SEARCH_INFO, CObservable<SEARCH_INFO>* source) override {
      ++calls;
      source->Detach(this);
      if (late) source->Attach(late);
    }
  };
  Collector late;
  SelfDetaching first;
  first.late = &late;
  CObservable<SEARCH_INFO> observable;
  observable.Attach(&first);
  observable.Attach(&collector_);
  observable.Attach(&first);  // moves to the end, one entry
  EXPECT_EQ(observable.ObserverCount(), 2u);
  observable.NotifyObservers(SEARCH_INFO{});
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(collector_.events.size(), 1u);
  EXPECT_TRUE(late.events.empty()) << "attached during the walk: from the next one on";
  observable.NotifyObservers(SEARCH_INFO{});
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(late.events.size(), 1u);
  observable.Attach(nullptr);
  EXPECT_EQ(observable.ObserverCount(), 2u);

  auto sync = std::make_unique<CSyncObservable<SEARCH_INFO>>();
  sync->Attach(&late);
  sync->NotifyObservers(SEARCH_INFO{});
  EXPECT_EQ(late.events.size(), 2u);
  sync.reset();  // detaches everything
}

// Readers on other threads hold records while the search thread replaces them: every record a
// reader sees is one whole document, never a mixture.
TEST_F(CDrelixManageTest, RecordsAreNeverTornWhileReplaced) {
  const std::string a = document("AAAAAAAA", "10.0.0.1");
  const std::string b = document("BBBBBBBB", "10.0.0.2");
  manage_.HandleDataParse(kMac, kDrelixDeviceFound, a.c_str());
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const auto record = manage_.FindDevice(kMac);
        const auto info = zyr::DeviceManager::instance().findDevice(kMac);
        if (!record || !info) continue;
        const std::string name = record->devName;
        const std::string ip = record->ip;
        if (!((name == "AAAAAAAA" && ip == "10.0.0.1") || (name == "BBBBBBBB" && ip == "10.0.0.2"))) ++torn;
        if (!((info->devName == "AAAAAAAA" && info->ip == "10.0.0.1") ||
              (info->devName == "BBBBBBBB" && info->ip == "10.0.0.2")))
          ++torn;
        ++reads;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) manage_.HandleDataParse(kMac, kDrelixDeviceChanged, (i % 2 ? a : b).c_str());
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);
}

}  // namespace
