// The main window's device tree with 5000 devices: every device found through the window's search
// observer (events handed over from another thread, as the search thread does), then a name
// filter, then a tick of every shown row; the total time and the longest the event loop was held
// up, beside filling a bare QTreeWidget with the same rows.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <thread>

#include "BenchSupport.h"
#include "SearchTestSupport.h"
#include "app/Movanta.h"
#include "app/filter/DeviceNameFilterMenu.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "widgets/VistaTreeWidget.h"
#include "widgets/ZYRButton.h"
#include "widgets/ZYRCheckBox.h"
#include "widgets/ZYRLineEdit.h"

namespace {

constexpr int kDevices = 5000;
constexpr int kStallProbeMs = 2;
constexpr qint64 kPhaseLimitMs = 120000;

DeviceSearchRecordPtr record(int i) {
  auto r = std::make_shared<_device_s_info_>();
  std::snprintf(r->key, sizeof(r->key), "00:11:22:%02X:%02X:%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
  std::snprintf(r->devName, sizeof(r->devName), "%s-%05d", i % 2 ? "cam" : "Cam", i);
  std::snprintf(r->ip, sizeof(r->ip), "10.%d.%d.%d", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
  std::snprintf(r->ip2, sizeof(r->ip2), "%s", r->ip);
  std::snprintf(r->mask, sizeof(r->mask), "255.255.0.0");
  std::snprintf(r->productSeries, sizeof(r->productSeries), "IPC");
  std::snprintf(r->softwareVer, sizeof(r->softwareVer), "5.0.%d", i % 10);
  r->build = -1;
  r->dataPort = 9008;
  r->httpPort = 80;
  return r;
}

// The longest gap between two runs of a short timer while a phase runs: how long the window
// could not paint or take input.
class StallProbe {
 public:
  StallProbe() {
    timer_.setInterval(kStallProbeMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  qint64 stop() {
    timer_.stop();
    return std::max(longest_, clock_.elapsed());
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kPhaseLimitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Let the window paint what changed.
  QCoreApplication::processEvents();
  return true;
}

int runInNamespace(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::useSearchProfile(dir, discovery);
  const std::string path = dir.filePath("app.ini").toStdString();
  testsupport::writeFile(path, testsupport::readFile(path) + "[CONFIG]\nSafeExit=true\nAutoSearchTime=0\n");
  zyr::setUserIniFile(dir.filePath("user.ini").toStdWString());
  zyr::Language::instance().load(zyr::Language::kEnglish, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());

  std::vector<DeviceSearchRecordPtr> records;
  for (int i = 0; i < kDevices; ++i) records.push_back(record(i));

  // The baseline: the same rows straight into a bare tree.
  double bareMs = 0;
  double barePaintedMs = 0;
  {
    QTreeWidget bare;
    bare.setColumnCount(18);
    bare.resize(1200, 800);
    bare.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (const DeviceSearchRecordPtr& r : records) {
      auto* item = new QTreeWidgetItem;
      item->setCheckState(0, Qt::Unchecked);
      item->setText(1, QString::fromLatin1(r->devName));
      item->setText(2, QStringLiteral("IPC"));
      item->setText(4, QString::fromLatin1(r->ip));
      item->setText(5, QString::number(r->httpPort));
      item->setText(6, QString::number(r->dataPort));
      item->setText(7, QString::fromLatin1(r->mask));
      item->setText(9, QString::fromLatin1(r->softwareVer));
      item->setText(11, QString::fromLatin1(r->key));
      bare.insertTopLevelItem(0, item);
    }
    QCoreApplication::processEvents();
    bareMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The same once the rows are on the screen: the window's phases each end with their paint.
    bare.viewport()->repaint();
    barePaintedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  }

  Movanta window;
  window.resize(1400, 900);
  window.show();
  QCoreApplication::processEvents();
  StallProbe probe;

  QElapsedTimer clock;
  clock.start();
  probe.start();
  double handOverMs = 0;
  std::thread search([&] {
    QElapsedTimer own;
    own.start();
    for (const DeviceSearchRecordPtr& r : records) window.Update(SEARCH_INFO{SEARCH_INFO::kFound, r}, nullptr);
    handOverMs = static_cast<double>(own.nsecsElapsed()) / 1e6;
  });
  // Found means listed and on the screen.
  const bool allFound =
      runUntil([&] { return window.totalRows() == kDevices && window.deviceTree()->viewport()->updatesEnabled(); });
  search.join();
  const qint64 foundStall = probe.stop();
  const double foundMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  clock.restart();
  probe.start();
  DeviceNameFilterMenu* menu = window.nameFilterMenu();
  menu->enableBox()->setChecked(true);
  menu->editor()->setText(QStringLiteral("cam"));
  menu->slot_enter();
  runUntil([] { return true; });
  const qint64 filterStall = probe.stop();
  const double filterMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const int shown = window.totalRows();

  clock.restart();
  probe.start();
  window.findChild<ZYRButton*>(QStringLiteral("allButton"))->click();
  runUntil([] { return true; });
  const qint64 tickStall = probe.stop();
  const double tickMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const int ticked = window.checkedRows();

  const double total = foundMs + filterMs + tickMs;
  const qint64 stall = std::max({foundStall, filterStall, tickStall});
  benchsupport::figure("tree 5000 devices all found", foundMs, "ms");
  benchsupport::figure("tree 5000 devices handed over by the search thread", handOverMs, "ms");
  benchsupport::figure("tree 5000 devices all found longest stall", static_cast<double>(foundStall), "ms");
  benchsupport::figure("tree 5000 devices filtered", filterMs, "ms");
  benchsupport::figure("tree 5000 devices filtered longest stall", static_cast<double>(filterStall), "ms");
  benchsupport::figure("tree 5000 devices rows shown by the filter", shown, "rows");
  benchsupport::figure("tree 5000 devices tick all", tickMs, "ms");
  benchsupport::figure("tree 5000 devices tick all longest stall", static_cast<double>(tickStall), "ms");
  benchsupport::figure("tree 5000 devices rows ticked", ticked, "rows");
  benchsupport::figure("tree 5000 devices total", total, "ms");
  benchsupport::figure("tree 5000 devices longest stall", static_cast<double>(stall), "ms");
  benchsupport::figure("tree 5000 devices all listed", allFound ? 1 : 0, "of 1");
  benchsupport::figure("bare tree 5000 rows filled", bareMs, "ms");
  benchsupport::figure("bare tree 5000 rows filled and painted", barePaintedMs, "ms");
  benchsupport::ratio("tree 5000 devices total", total, bareMs);
  benchsupport::ratio("tree 5000 devices total to the painted bare tree", total, barePaintedMs);
  window.destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* inside = std::getenv("MOVANTA_NETNS");
  if (inside && std::string(inside) == "1") return runInNamespace(argc, argv);
  if (const char* why = std::getenv("MOVANTA_NETNS_UNAVAILABLE")) {
    std::printf("tree bench skipped: %s\n", why);
    return 0;
  }
  // The window starts a search: it runs in a namespace of its own, so nothing leaves this machine.
  std::vector<char*> args = {const_cast<char*>(MOVANTA_NETNS_RUN)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(MOVANTA_NETNS_RUN, args.data());
  std::printf("tree bench skipped: cannot run %s: %s\n", MOVANTA_NETNS_RUN, std::strerror(errno));
  return 0;
}
