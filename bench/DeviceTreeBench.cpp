// The main window's device tree with 5000 devices: every device found through the window's search
// observer (events handed over from another thread, as the search thread does), then a name
// filter, then a tick of every shown row, each phase ending once its result is painted; the total
// time and the longest the event loop was held up, beside a bare QTreeWidget of the same size and
// columns doing the same three phases with the same rows and as many paints, measured twice right
// after ours (the faster counts). MOVANTA_BENCH_REPAINTS sets how many paints the figure of one
// paint is the mean of.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "SearchTestSupport.h"
#include "app/DeviceDetailsQueue.h"
#include "app/DeviceFeed.h"
#include "app/Movanta.h"
#include "app/filter/DeviceNameFilterMenu.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/edits/ZYRLineEdit.h"
#include "widgets/lists/VistaTreeWidget.h"
#include "widgets/style/Skin.h"

namespace {

constexpr int kDevices = 5000;
constexpr int kStallProbeMs = 2;
constexpr qint64 kPhaseLimitMs = 120000;
constexpr int kRepaints = 20;
constexpr int kSettleMs = 200;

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

// A window just shown lays itself out and paints over several passes of the event loop; the
// phases start once that is over, so that none of it is counted.
void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kSettleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleMs);
}

// Counts the paints of a tree's viewport.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
  int take() { return std::exchange(count_, 0); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

// The three phases of a run: found (or filled), filtered, ticked.
struct Phases {
  std::array<double, 3> ms{};
  double repaintMs = 0;
  std::array<qint64, 3> stall{};
  std::array<int, 3> paints{};
  int shown = 0;
  double total() const { return ms[0] + ms[1] + ms[2]; }
  qint64 longestStall() const { return std::max({stall[0], stall[1], stall[2]}); }
};

// What the bare tree copies of ours: the rows' texts, the columns and the painted area.
struct BareLook {
  QSize viewport;
  std::vector<int> widths;
  std::vector<bool> hidden;
  bool stretchLast = false;
  std::vector<std::vector<QString>> rows;
};

// Runs the event loop until the viewport has been painted as often as ours was in the same phase;
// a paint the bare tree does not ask for itself is made on request.
void paintLikeOurs(QWidget* viewport, PaintCounter& paints, int ourPaints) {
  constexpr int kPasses = 20;
  for (int pass = 0; pass < kPasses && paints.count() < ourPaints; ++pass) QCoreApplication::processEvents();
  while (paints.count() < ourPaints) viewport->repaint();
}

// The mean time of one whole paint of a tree's viewport.
double repaintTime(QWidget* viewport) {
  const int repaints = qEnvironmentVariableIntValue("MOVANTA_BENCH_REPAINTS") > 0
                           ? qEnvironmentVariableIntValue("MOVANTA_BENCH_REPAINTS")
                           : kRepaints;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < repaints; ++i) viewport->repaint();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6 / repaints;
}

// The fastest plain way to do our three phases with a bare QTreeWidget of the same look: every row
// made and added at once; the filter by taking every row out and putting back those it shows (far
// quicker than hiding rows one by one); the ticks by checking every shown row; each phase ending
// with as many paints as ours needed.
Phases bareRun(const BareLook& look, const std::array<int, 3>& ourPaints) {
  Phases bare;
  QTreeWidget tree;
  QList<QTreeWidgetItem*> outside;
  tree.setColumnCount(static_cast<int>(look.widths.size()));
  tree.setUniformRowHeights(true);
  tree.setRootIsDecorated(false);
  for (int c = 0; c < tree.columnCount(); ++c) {
    tree.setColumnWidth(c, look.widths[static_cast<std::size_t>(c)]);
    tree.setColumnHidden(c, look.hidden[static_cast<std::size_t>(c)]);
  }
  tree.header()->setStretchLastSection(look.stretchLast);
  tree.show();
  tree.resize(tree.size() + look.viewport - tree.viewport()->size());
  settle();
  PaintCounter paints(tree.viewport());
  paints.take();
  StallProbe probe;
  // Times one phase: its work and as many paints as ours had in it.
  const auto phase = [&](std::size_t p, const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    probe.start();
    work();
    paintLikeOurs(tree.viewport(), paints, ourPaints[p]);
    bare.stall[p] = probe.stop();
    bare.ms[p] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    bare.paints[p] = paints.take();
  };

  phase(0, [&] {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(look.rows.size()));
    for (const std::vector<QString>& texts : look.rows) {
      auto* item = new QTreeWidgetItem;
      item->setCheckState(0, Qt::Unchecked);
      for (int c = 1; c < static_cast<int>(texts.size()); ++c)
        if (!texts[static_cast<std::size_t>(c)].isEmpty()) item->setText(c, texts[static_cast<std::size_t>(c)]);
      items.push_back(item);
    }
    tree.addTopLevelItems(items);
  });
  phase(1, [&] {
    const QString name = QStringLiteral("cam");
    QList<QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* item : tree.invisibleRootItem()->takeChildren()) {
      if (item->text(1).contains(name, Qt::CaseSensitive))
        kept.push_back(item);
      else
        outside.push_back(item);
    }
    tree.addTopLevelItems(kept);
  });
  phase(2, [&] {
    // Every row in the tree is a shown one.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) tree.topLevelItem(i)->setCheckState(0, Qt::Checked);
    bare.shown = tree.topLevelItemCount();
  });
  bare.repaintMs = repaintTime(tree.viewport());
  qDeleteAll(outside);
  return bare;
}

int runInNamespace(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The style, font and sheet the program runs with; the bare tree has them as well.
  zyr::applySkin(app);
  QTemporaryDir dir;
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::useSearchProfile(dir, discovery);
  const std::string path = dir.filePath("app.ini").toStdString();
  testsupport::writeFile(path, testsupport::readFile(path) + "[CONFIG]\nSafeExit=true\nAutoSearchTime=0\n");
  zyr::setUserIniFile(dir.filePath("user.ini").toStdWString());
  zyr::Language::instance().load(zyr::Language::kEnglish, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());

  std::vector<DeviceSearchRecordPtr> records;
  for (int i = 0; i < kDevices; ++i) records.push_back(record(i));

  Movanta window;
  window.resize(1400, 900);
  window.show();
  settle();
  VistaTreeWidget* tree = window.deviceTree();
  PaintCounter ourPaints(tree->viewport());
  StallProbe probe;
  Phases ours;

  // The feed hands the events over in slices: one posted call per slice, not one per device.
  int handOvers = 0;
  QObject::connect(&window.deviceFeed(), &DeviceFeed::searchSliceStarted, [&handOvers] { ++handOvers; });

  QElapsedTimer clock;
  clock.start();
  probe.start();
  double handOverMs = 0;
  std::thread search([&] {
    QElapsedTimer own;
    own.start();
    for (const DeviceSearchRecordPtr& r : records)
      window.deviceFeed().Update(SEARCH_INFO{SEARCH_INFO::kFound, r}, nullptr);
    handOverMs = static_cast<double>(own.nsecsElapsed()) / 1e6;
  });
  // Found means listed and on the screen.
  const bool allFound = runUntil([&] { return window.totalRows() == kDevices && tree->viewport()->updatesEnabled(); });
  search.join();
  ours.stall[0] = probe.stop();
  ours.ms[0] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  ours.paints[0] = ourPaints.take();
  const int detailsStarted = window.deviceDetails().inFlight();
  const int detailsWaiting = window.deviceDetails().queued();

  // The bare trees are given the texts our rows show, newest first as ours list them.
  BareLook look;
  look.viewport = tree->viewport()->size();
  for (int c = 0; c < tree->columnCount(); ++c) {
    look.widths.push_back(tree->columnWidth(c));
    look.hidden.push_back(tree->isColumnHidden(c));
  }
  look.stretchLast = tree->header()->stretchLastSection();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = tree->topLevelItem(i);
    std::vector<QString> texts;
    for (int c = 0; c < tree->columnCount(); ++c) texts.push_back(row->text(c));
    look.rows.push_back(std::move(texts));
  }

  clock.restart();
  probe.start();
  DeviceNameFilterMenu* menu = window.nameFilterMenu();
  menu->enableBox()->setChecked(true);
  menu->editor()->setText(QStringLiteral("cam"));
  menu->slot_enter();
  // Filtered and ticked mean on the screen as well.
  runUntil([&] { return ourPaints.count() > 0; });
  ours.stall[1] = probe.stop();
  ours.ms[1] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  ours.paints[1] = ourPaints.take();
  const int shown = window.totalRows();

  clock.restart();
  probe.start();
  window.findChild<ZYRButton*>(QStringLiteral("allButton"))->click();
  runUntil([&] { return ourPaints.count() > 0; });
  ours.stall[2] = probe.stop();
  ours.ms[2] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  ours.paints[2] = ourPaints.take();
  const int ticked = window.checkedRows();
  ours.repaintMs = repaintTime(tree->viewport());

  // The baseline right after ours, twice: the faster of the two counts, so that neither a cold
  // start nor a busy moment of the shared machine makes the bare tree look slow.
  const Phases bareFirst = bareRun(look, ours.paints);
  const Phases bareSecond = bareRun(look, ours.paints);
  const Phases& bare = bareFirst.total() <= bareSecond.total() ? bareFirst : bareSecond;

  const double total = ours.total();
  const qint64 stall = ours.longestStall();
  benchsupport::figure("tree 5000 devices all found", ours.ms[0], "ms");
  benchsupport::figure("tree 5000 devices handed over by the search thread", handOverMs, "ms");
  benchsupport::figure("tree 5000 devices all found longest stall", static_cast<double>(ours.stall[0]), "ms");
  benchsupport::figure("tree 5000 devices filtered", ours.ms[1], "ms");
  benchsupport::figure("tree 5000 devices filtered longest stall", static_cast<double>(ours.stall[1]), "ms");
  benchsupport::figure("tree 5000 devices rows shown by the filter", shown, "rows");
  benchsupport::figure("tree 5000 devices tick all", ours.ms[2], "ms");
  benchsupport::figure("tree 5000 devices tick all longest stall", static_cast<double>(ours.stall[2]), "ms");
  benchsupport::figure("tree 5000 devices rows ticked", ticked, "rows");
  for (int p = 0; p < 3; ++p) {
    benchsupport::figure("tree 5000 devices paints of phase " + std::to_string(p + 1),
                         ours.paints[static_cast<std::size_t>(p)], "paints");
    benchsupport::figure("bare tree 5000 rows paints of phase " + std::to_string(p + 1),
                         bare.paints[static_cast<std::size_t>(p)], "paints");
  }
  benchsupport::figure("tree 5000 devices one paint", ours.repaintMs, "ms");
  benchsupport::figure("bare tree 5000 rows one paint", bare.repaintMs, "ms");
  benchsupport::figure("tree 5000 devices total", total, "ms");
  benchsupport::figure("tree 5000 devices longest stall", static_cast<double>(stall), "ms");
  benchsupport::figure("tree 5000 devices all listed", allFound ? 1 : 0, "of 1");
  benchsupport::figure("bare tree 5000 rows filled", bare.ms[0], "ms");
  benchsupport::figure("bare tree 5000 rows filtered", bare.ms[1], "ms");
  benchsupport::figure("bare tree 5000 rows tick all", bare.ms[2], "ms");
  benchsupport::figure("bare tree 5000 rows rows shown by the filter", bare.shown, "rows");
  benchsupport::figure("bare tree 5000 rows paints", bare.paints[0] + bare.paints[1] + bare.paints[2], "paints");
  benchsupport::figure("bare tree 5000 rows total", bare.total(), "ms");
  benchsupport::figure("bare tree 5000 rows total of the other run",
                       (&bare == &bareFirst ? bareSecond : bareFirst).total(), "ms");
  benchsupport::figure("bare tree 5000 rows longest stall", static_cast<double>(bare.longestStall()), "ms");
  benchsupport::ratio("tree 5000 devices total", total, bare.total());
  benchsupport::ratio("tree 5000 devices all found to the bare fill", ours.ms[0], bare.ms[0]);
  benchsupport::figure("tree 5000 rows hand-overs to the GUI thread", handOvers, "slices");
  benchsupport::figure("tree 5000 rows name requests under way after the fill", detailsStarted, "requests");
  benchsupport::figure("tree 5000 rows name requests waiting after the fill", detailsWaiting, "requests");
  benchsupport::ratio("tree 5000 rows fill vs bare", ours.ms[0], bare.ms[0]);
  benchsupport::figure("tree 5000 rows worst stall", static_cast<double>(stall), "ms");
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
