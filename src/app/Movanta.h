#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/batches/BatchFrame.h"
#include "app/batches/BatchHost.h"
#include "app/model/BusyState.h"
#include "app/model/DeviceColumns.h"
#include "app/model/DeviceFilter.h"
#include "app/model/OnliveDeviceInfo.h"
#include "app/model/UpdateInfo.h"
#include "core/text/CMarkupSTL.h"
#include "core/threads/Closure.h"
#include "core/threads/MessageThread.h"
#include "device/search/DeviceInfo.h"
#include "device/search/SearchInfo.h"
#include "preview/session/SessionRecords.h"

class QActionGroup;
class QFrame;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;
class NcFramelessHelper;
class VideoView;
class ToolButton;
class VistaTreeWidget;
class ZYRButton;
class ZYRLabel;
class MovantaUpgradeListener;
class BatchOperation;
class DeviceImageConfig;
class DeviceNetConfigDlg;
class DeviceUpgradePage;
class FirmwareUpgradeBatch;
class NetworkConfigBatch;
class DeviceZoneDlg;
class DeviceDatetimeDlg;
class DeviceOsdDlg;
class DeviceSettingDlg;
class SessionWorkPool;
class DeviceVideoConfigPage;
class DevicePwdConfigDlg;
class CDeviceActivateDlg;
class ActivationBatch;
class DeviceTreeHeaderView;
class DeviceNameFilterMenu;
class DeviceTypeFilterMenu;
class IPFilterMenu;
class MacFilterMenu;
class HeaderButton;
class PreviewWorker;
class SideToolbar;
class DeviceFeed;
class DeviceList;
class DeviceDetailsQueue;

// The program's one window: the device tree, the side toolbar with the live preview and the
// tabs of the batch operations, over the search, device control and the session manager. All of
// it runs on the GUI thread; the search events and session results reach it as signals of the
// device feed, and the device list owns the records and their rows.
//
// The class is spread over several files by concern: construction and shut-down
// (MovantaConstruction.cpp, MovantaShutdown.cpp), search events and results
// (MovantaSearchEvents.cpp), the device tree, its columns and filters (MovantaTree.cpp), the
// batch host and result reporting (MovantaBatch.cpp), window events (MovantaWindow.cpp), the
// layout, uptime and preview start (MovantaLayout.cpp), the side toolbar (MovantaToolbar.cpp) and
// the row commands (MovantaRowCommands.cpp).
class Movanta : public QDialog, public BatchHost {
  Q_OBJECT

 public:
  // How the window shows a message to the user; replaceable so that tests answer for the user.
  // The result is the dialog's: 1 for Yes on a question, else 0.
  using MessageSink = std::function<int(QWidget* parent, const QString& iconPath, const QString& title,
                                        const QString& text, bool question)>;
  static void setMessageSink(MessageSink sink);
  static bool hasMessageSink();
  static int showMessage(QWidget* parent, const QString& iconPath, const QString& title, const QString& text,
                         bool question = false);

  explicit Movanta(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~Movanta() override;

  // The orderly shut-down; safe to run more than once.
  void destroy();
  // Connects the window to the search and the session manager.
  void startSearch(int periodSeconds);

  // Runs closure on the GUI thread through zyr::MainThread: at once on the GUI thread, queued
  // from another, dropped when the window has gone before its turn. Any thread.
  void postClosure(const Closure& closure);

  // The batch that took the busy state; only it can give it back (see BusyState).
  BusyState::Token beginBusy() override;
  bool endBusy(BusyState::Token token) override;
  bool isBusy() const { return busy_.isBusy(); }

  // The observer of the search and the session manager, whose signals the window takes.
  DeviceFeed& deviceFeed() const { return *feed_; }
  // The records of the found devices and their rows.
  DeviceList& deviceList() const { return *deviceList_; }
  // The new cameras' device-details requests waiting or under way.
  DeviceDetailsQueue& deviceDetails() const { return *detailsQueue_; }

  // The pages' batch login (PageHost). GUI thread.
  bool getBatchUserPassword(std::string& user, zyr::SecretText& password) const override {
    user = userName_.toStdString();
    std::string plain = password_.toStdString();
    password.assign(plain);
    zyr::wipe(plain);
    return !user.empty() && !password.empty();
  }

  // Places every part for a window of w × h pixels.
  void relayout(int w, int h);

  // ---- device tree: columns and their saved settings ----
  // The translated title of a column; empty for column 0 and any index outside 1..17.
  static QString columnTitle(int column);
  // The defaults, then what the user profile holds; column 0 is always shown.
  static bool loadColumnSettings(std::map<int, int>& widths, std::map<int, bool>& visible);
  // Write one setting to the user profile at once; false when nothing was written.
  static bool saveColumnWidth(int column, int width);
  static bool saveColumnVisible(int column, bool visible);
  // Writes the column settings changed since the last write. Resizes and the column menu only
  // mark them, and a short timer writes them, so that dragging a section edge does not rewrite
  // the profile for every pixel; the shut-down writes what is still pending.
  void saveColumnSettings();
  bool hasPendingColumnSettings() const { return !dirtyWidths_.empty() || !dirtyVisible_.empty(); }

  // ---- rows ----
  VistaTreeWidget* deviceTree() const { return tree_; }
  DeviceTreeHeaderView* treeHeader() const { return header_; }
  // The rows the filters show, and those of them that are ticked.
  int totalRows() const;
  int checkedRows() const;
  // The row of a MAC, in any case or form; null when none. Hidden rows are found too.
  QTreeWidgetItem* findItemByMac(const QString& mac) const;
  // Every shown row in tree order until the function returns false.
  void forEachItem(const std::function<bool(const QString& mac, QTreeWidgetItem* row)>& function) const;
  // The window's record of a listed device; null for an empty or unknown MAC.
  OnliveDeviceInfoPtr findDeviceByMac(const QString& mac) const override;
  // Adds the record's row at the top or updates the row in place; a row the filters hide is kept
  // hidden. The row.
  QTreeWidgetItem* addOrUpdateItem(const OnliveDeviceInfoPtr& record);
  void updateItem(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device);
  // Shows and hides the rows by the filters: the shown ones go back into the tree newest first, the
  // hidden ones wait outside it. Ticks stay on every row, hidden ones included, and nothing is
  // asked of any device.
  void refilter();
  void clearDevices(bool updateCounts = true);
  // The name the device details gave for a MAC: kept over the names of later search events.
  void setDeviceName(const QString& mac, const QString& name);

  // ---- filters ----
  const DeviceFilter& filter() const { return filter_; }
  DeviceNameFilterMenu* nameFilterMenu() const { return nameMenu_; }
  DeviceTypeFilterMenu* typeFilterMenu() const { return typeMenu_; }
  IPFilterMenu* ipFilterMenu() const { return ipMenu_; }
  MacFilterMenu* macFilterMenu() const { return macMenu_; }

  // ---- batches and results ----
  static QString tabTitle(int index);
  // The batch frame (BatchFrame) with the window as its host.
  bool runBatch(BatchOperation& batch) { return batchFrame_.run(batch); }
  int doneCount() const { return batchFrame_.doneCount(); }
  int expectedCount() const { return batchFrame_.expectedCount(); }
  void setBatchUserPassword(const QString& user, const QString& password);
  // The batch host (BatchHost), and the rows' results as the window shows them.
  void clearItemStates() override;
  void setItemResult(QTreeWidgetItem* row, const QString& iconPath, const QString& text) override;
  void setItemResultFail(QTreeWidgetItem* row, const QString& text) override;
  // Any thread: off the GUI thread the change is posted and happens there later.
  void setResult(const QString& mac, const QString& iconPath, const QString& text) override;
  void setResultSuccess(const QString& mac, const QString& text) override;
  void setResultFail(const QString& mac, const QString& text) override;
  bool showErrorMessage(const QString& text) override;
  int showMessageBox(const QString& iconPath, const QString& title, const QString& text, bool question) override;
  QWidget* hostWidget() override { return this; }
  bool getCurrentUserPassword(std::string& user, zyr::SecretText& password) const override;
  void forEachTickedRow(const TickedRowFunction& function) const override;
  // The ticked rows (shown or not) whose device the search knows, each with a fresh record (PageHost).
  int forEachCheckedDevice(const CheckedDeviceFunction& function) override;
  void showVideoMessage(const QString& text, bool force) override;
  void showWaiting(bool on);
  // The preview's start and stop go to the preview worker; the GUI thread never waits for them.
  // message is shown over the preview once the stop is done.
  void stopPreview(const QString& message = QString()) override;

  // ---- firmware and network batches (GUI thread) ----
  FirmwareUpgradeBatch& firmwareBatch() const { return *firmwareBatch_; }
  NetworkConfigBatch& networkBatch() const { return *networkBatch_; }
  DeviceUpgradePage* upgradePage() const { return upgradePage_; }
  DeviceNetConfigDlg* netConfigPage() const { return netConfigPage_; }

  // ---- password and activation batches, device details ----
  // Reads a new camera's name from the device with the login the window held when its request
  // started. Called on a worker of the session pool.
  void refreshDeviceInfo(const QString& mac, const std::string& user, const zyr::SecretText& password);
  // Reads a camera's current time for the start-time column. Called on the device-time thread.
  void queryDeviceTime(const OnliveDeviceInfoPtr& device, const std::string& user, const zyr::SecretText& password);
  // Activates one device over the framed protocol with the activation data in the entry's request
  // body: the device's result, or kFramedActivationUnreachable when neither of its addresses
  // greets. Blocks for the connection (bounded); any thread.
  static constexpr int kFramedActivationUnreachable = 400;
  int activateByFramedProtocol(const _update_Info& entry);
  DevicePwdConfigDlg* pwdPage() const { return pwdPage_; }
  CDeviceActivateDlg* activatePage() const { return activatePage_; }
  ActivationBatch* activationBatch() const { return activationBatch_.get(); }

  // ---- configuration pages ----
  DeviceImageConfig* imagePage() const { return imagePage_; }
  DeviceZoneDlg* zonePage() const { return zonePage_; }
  DeviceDatetimeDlg* datetimePage() const { return datetimePage_; }
  DeviceOsdDlg* osdPage() const { return osdPage_; }
  DeviceSettingDlg* settingPage() const { return settingPage_; }
  // Where the time and on-screen text batches run their per-device calls.
  SessionWorkPool& sessionPool() const { return *sessionPool_; }
  // The device whose date and time the time pages wait for; empty: none.
  const QString& timeLoadingMac() const { return timeLoadingMac_; }
  DeviceVideoConfigPage* videoPage() const { return videoPage_; }
  // Whether the ticked devices the window knows are all cameras of one model and one major
  // version, so that one of them can stand for all on the pages; true when none is ticked.
  bool checkedDevicesShareModel() const override;

  const QString& userName() const { return userName_; }
  VideoView* videoView() const { return videoView_; }
  QTabWidget* tabWidget() const { return tabWidget_; }
  // Shows or hides the activation page's ONVIF-password box. Any thread: elsewhere than the GUI
  // thread it posts itself.
  void setActivatePageFlag(bool visible);
  // The tab of a batch page, -1 for none; and the page of the current tab. Each page sits in a
  // scroll area of its tab.
  int tabIndexOf(const QWidget* page) const;
  QWidget* currentPage() const;
  bool isStopping() const override { return stopping_; }
  // A thread of the window's own message threads is held (ended ones not yet joined included).
  bool holdsWorkerThreads() const;
  const QString& previewedMac() const { return previewedMac_; }

  // ---- side toolbar, preview start and row commands ----
  SideToolbar* sideToolbar() const { return sideToolbar_; }
  // The model the ticked devices share, kept by the last same-model check; empty when none.
  const QString& commonModel() const { return commonModel_; }
  // Walks the ticked devices the window knows, in tree order: true when they are all cameras of
  // one model and one major version (false when none is ticked). perDevice sees each one that
  // passed so far. Keeps the common model.
  // The walk behind both: false at the first ticked device that is no camera or differs from
  // the first one; model receives the first one's model, anyTicked whether any was ticked.
  bool walkTickedModels(const std::function<void(const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem* row)>& perDevice,
                        QString* model, bool* anyTicked) const;
  bool checkSameModel(
      const std::function<void(const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem* row)>& perDevice = nullptr);
  // Starts the current camera's preview on the preview worker: the session manager's stop, then
  // its start with the request's login. Called on the preview worker.
  static void startPreview(const _update_Info& request);
  // The generation of the newest preview job; results of older ones are dropped.
  std::uint64_t previewGeneration() const;

  // ---- help menu, batch login and CSV export (MovantaHelpAndExport.cpp) ----
  // The export behind the export password: the file dialog, all or only the ticked rows, the
  // outcome shown. True when a file was written.
  bool exportDeviceList(const QString& exportPassword);
  // Every row in tree order, or the ticked shown ones (false with a message when none is);
  // false with a message when the file could not be written whole.
  bool exportAllDevices(const QString& path);
  bool exportCheckedDevices(const QString& path);
  // Tests answer the file dialog and the all-or-ticked question (QMessageBox::Yes, No or Cancel).
  void setExportChoices(std::function<QString()> chooser, int exportAllAnswer);
 private slots:
  void slot_helpMenuTriggered(QAction* action);

 private:
  void loadBatchCredentials();
  void changeBatchLogin();
  void changeExportPassword();
  QString chooseExportPath();
  int askExportAll();
  std::function<QString()> exportPathChooser_;
  int exportAllAnswer_ = 0;

 public:
 signals:
  void sig_executeClosure(Closure* closure);

 public slots:
  // Connected directly, so it runs on the emitting thread: takes the closure over and hands it
  // to zyr::MainThread for the window. Any thread.
  void slot_executeClosure(Closure* closure);

 private slots:
  void slot_timeout();
  void slot_handleDevTimeTimer();
  void slot_waitTimeout();
  void slot_configNetInfoTimeout();
  void slot_btnMaxClicked();
  void slot_visibleDeviceBar(bool visible);
  void slot_btnAllClicked();
  void slot_btnClearCliceked();
  void slot_btnSameClicked();
  void slot_refresh();
  void slot_refreshMenuTriggered(QAction* action);
  void slot_sectionResized(int logicalIndex, int oldSize, int newSize);
  void slot_itemChanged(QTreeWidgetItem* item, int column);
  void slot_columnVisibleChanged(int column, bool visible);
  void slot_deviceNameMenuTriggered(const QString& devName);
  void slot_deviceTypeMenuTriggered(QAction* action);
  void slot_ipaddressMenuTriggered(const QString& minAddres, const QString& maxAddres);
  void slot_macMenuTriggered(const QString& minMac, const QString& maxMac);
  void slot_filterCleared(int filterType);
  void slot_itemClicked(QTreeWidgetItem* item, int column);
  void slot_picParamConfig();
  void slot_update();
  void slot_netParamConfig();
  void slot_setZoneConfig();
  void slot_setDatetimeConfig();
  void slot_setOsd();
  void slot_codeParamConfig();
  void slot_itemDoubleClicked(QTreeWidgetItem* item, int column);
  void slot_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void slot_btnRestoreClicked();
  void slot_btnExportClicked();
  void slot_networkAdapterChanged(const QString& adapter);
  void slot_pwdParamConfig(int mode);
  void slot_btnActivatedClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildTitleBar();
  void buildToolbar(int searchPeriod);
  void buildTree();
  void buildBottomBar();
  void buildSideAndTabs();
  void buildSideToolbar();
  void connectRowCommands();
  void connectWindow();
  void loadCredentials();

  void buildFilterMenus();
  void applyBusy(bool busy);

  // The feed's signals, on the GUI thread: the frame of each slice of search events, the devices
  // seen and gone, the session results.
  void connectFeed();
  void beginSearchSlice();
  void endSearchSlice(bool more);
  void slot_recvOnlineDeviceInfo(const OnliveDeviceInfoPtr& record, const std::string& searchKey, bool firstSeen);
  void slot_deviceGone(const QString& mac, const std::string& searchKey);
  void slot_recvManagerInfo(MOVANTA::CFG_BLOCK_DATA data);
  void removeItem(const QString& mac);
  void updateCountLabels();
  // Asks for a search pass shortly after activations succeeded, once for many.
  void searchSoonAfterActivation();
  static constexpr int kActivationSearchDelayMs = 500;
  bool activationSearchPending_ = false;
  // Places the ticked and total counters and their caption by the room their texts need.
  void layoutCounters();
  // Recounts the shown and the ticked shown rows.
  void recountRows();
  // Reads the device's date and time for the two time pages; a reply for any other device than
  // the last one asked for is dropped.
  void loadDateAndTime(const QString& mac);
  void onDateAndTimeReply(const QString& mac, int status, const XmlDocPtr& reply);
  // The MAC of the device the pages show for the ticked rows: the clicked row when it is ticked,
  // else the first ticked one; empty when none is ticked or they differ in model.
  QString pageDeviceMac(QTreeWidgetItem* clicked) const;
  // Whether a preview report (kind 0, 1 or 6) belongs to a job that a newer one has overtaken.
  bool isStalePreviewReport(int kind, std::uint64_t generation) const;
  // Forgets every device and row and asks for a new search pass.
  void clearAndSearchAgain();
  void showRestoreResult(const QString& mac, int result);
  void setSameModelShared(bool shared);
  // Queues a new row's name request; the queue starts it on the session pool in its turn, unless the
  // row has gone by then.
  void postDeviceDetails(const QString& mac);
  bool startDeviceDetails(const QString& mac);

  // Writes what the profile still has to write and the log, then ends the process.
  [[noreturn]] void endProcess(int code);

  // title bar
  QWidget* titleBar_ = nullptr;
  ZYRLabel* titleLabel_ = nullptr;
  ZYRButton* helpButton_ = nullptr;
  ZYRButton* minButton_ = nullptr;
  ZYRButton* maxButton_ = nullptr;
  ZYRButton* closeButton_ = nullptr;
  QFrame* bodyFrame_ = nullptr;
  // toolbar
  QFrame* toolFrame_ = nullptr;
  ToolButton* refreshButton_ = nullptr;
  QActionGroup* refreshGroup_ = nullptr;
  ZYRButton* sideToggle_ = nullptr;
  // tree
  VistaTreeWidget* tree_ = nullptr;
  DeviceTreeHeaderView* header_ = nullptr;
  HeaderButton* nameButton_ = nullptr;
  HeaderButton* typeButton_ = nullptr;
  HeaderButton* ipButton_ = nullptr;
  HeaderButton* macButton_ = nullptr;
  DeviceNameFilterMenu* nameMenu_ = nullptr;
  DeviceTypeFilterMenu* typeMenu_ = nullptr;
  IPFilterMenu* ipMenu_ = nullptr;
  MacFilterMenu* macMenu_ = nullptr;
  DeviceFilter filter_;
  std::unique_ptr<DeviceList> deviceList_;
  // bottom bar
  ZYRButton* allButton_ = nullptr;
  ZYRButton* clearButton_ = nullptr;
  ZYRButton* sameButton_ = nullptr;
  QFrame* separator_ = nullptr;
  ZYRLabel* chosenCaption_ = nullptr;
  ZYRLabel* checkedLabel_ = nullptr;
  ZYRLabel* slashLabel_ = nullptr;
  ZYRLabel* totalLabel_ = nullptr;
  // side panel with the preview, and tabs
  SideToolbar* sideToolbar_ = nullptr;
  VideoView* videoView_ = nullptr;
  QFrame* tabFrame_ = nullptr;
  QTabWidget* tabWidget_ = nullptr;
  DeviceImageConfig* imagePage_ = nullptr;
  DeviceUpgradePage* upgradePage_ = nullptr;
  DeviceNetConfigDlg* netConfigPage_ = nullptr;
  std::unique_ptr<FirmwareUpgradeBatch> firmwareBatch_;
  std::unique_ptr<NetworkConfigBatch> networkBatch_;
  DeviceZoneDlg* zonePage_ = nullptr;
  DeviceDatetimeDlg* datetimePage_ = nullptr;
  DeviceOsdDlg* osdPage_ = nullptr;
  DeviceSettingDlg* settingPage_ = nullptr;
  std::unique_ptr<SessionWorkPool> sessionPool_;
  std::unique_ptr<DeviceDetailsQueue> detailsQueue_;
  QString timeLoadingMac_;
  DeviceVideoConfigPage* videoPage_ = nullptr;
  DevicePwdConfigDlg* pwdPage_ = nullptr;
  CDeviceActivateDlg* activatePage_ = nullptr;
  std::unique_ptr<ActivationBatch> activationBatch_;

  bool maximised_ = false;
  QRect normalGeometry_;
  bool dragging_ = false;
  QPoint dragOffset_;

  std::unique_ptr<DeviceFeed> feed_;

  std::map<int, int> columnWidths_;
  std::map<int, bool> columnVisible_;
  std::set<int> dirtyWidths_;
  std::set<int> dirtyVisible_;
  QTimer* columnSaveTimer_ = nullptr;

  BatchFrame batchFrame_{*this};

  std::unique_ptr<NcFramelessHelper> frameless_;
  QString userName_;
  QString password_;
  QString previewedMac_;
  QString localAddress_;  // the local adapter's address, for the network page
  int tick_ = 0;
  BusyState busy_;

  QTimer* tickTimer_ = nullptr;
  QTimer* deviceTimeTimer_ = nullptr;
  QTimer* waitTimer_ = nullptr;
  QTimer* netConfigTimer_ = nullptr;

  zyr::MessageThread deviceTimeThread_;
  zyr::MessageThread spareThread_;

  // While a burst of search events is applied slice by slice, the tree is painted at most this
  // often, not after every slice; the clock runs from the last paint of the burst.
  QElapsedTimer burstPaintClock_;
  QTimer* burstEndTimer_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<int> pendingTimeQueries_{0};
  bool destroyed_ = false;

  std::unique_ptr<MovantaUpgradeListener> upgradeListener_;

  // preview start and row commands
  std::unique_ptr<PreviewWorker> previewWorker_;
  QString previewMessage_;  // shown once the newest stop job is done
  QString commonModel_;
  bool sameModelShared_ = false;  // the Same button is enabled only while this holds
  bool autoRefreshOff_ = false;
};
