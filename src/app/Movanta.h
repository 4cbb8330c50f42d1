#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/model/BusyState.h"
#include "app/model/DeviceColumns.h"
#include "app/model/LockedDeviceList.h"
#include "app/model/OnliveDeviceInfo.h"
#include "core/sync/Observer.h"
#include "core/threads/Closure.h"
#include "core/threads/MessageThread.h"
#include "device/search/SearchInfo.h"
#include "pages/PageHost.h"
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

// The program's one window: the device tree, the side toolbar with the live preview and the
// tabs of the batch operations, over the search, device control and the session manager. All of
// it runs on the GUI thread; the two observer interfaces are called on other threads and only
// queue a call into it.
//
// The class is spread over several files by concern: construction and shut-down
// (MovantaConstruction.cpp, MovantaShutdown.cpp), search events and results
// (MovantaSearchEvents.cpp), window events and layout (MovantaWindow.cpp).
class Movanta : public QDialog,
                public CObserver<SEARCH_INFO>,
                public CObserver<MOVANTA::CFG_BLOCK_DATA>,
                public PageHost {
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

  // Runs closure on the GUI thread (queued when called on another thread). Any thread.
  void postClosure(const Closure& closure);

  // The batch that took the busy state; only it can give it back (see BusyState).
  BusyState::Token beginBusy();
  bool endBusy(BusyState::Token token);
  bool isBusy() const { return busy_.isBusy(); }

  // Search and result observers: called on the search thread and on the session manager's
  // threads; they copy their record and queue it to the GUI thread.
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>* source) override;
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>* source) override;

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

  // For tests and the row commands.
  VistaTreeWidget* deviceTree() const { return tree_; }
  int totalRows() const { return totalRows_; }
  QTreeWidgetItem* findRow(const QString& mac) const;
  // The window's record of a listed device; null when none.
  OnliveDeviceInfoPtr findDevice(const QString& mac) const { return devices_.findByMac(mac); }
  const QString& userName() const { return userName_; }
  VideoView* videoView() const { return videoView_; }
  bool isStopping() const { return stopping_; }

 signals:
  void sig_executeClosure(Closure* closure);

 public slots:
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
  void connectWindow();
  void loadCredentials();

  // Search events on the GUI thread.
  void slot_recvOnlineDeviceInfo(const SEARCH_INFO& info, const OnliveDeviceInfoPtr& record);
  void slot_recvManagerInfo(MOVANTA::CFG_BLOCK_DATA data);
  void addOrUpdateRow(const OnliveDeviceInfoPtr& record);
  void removeRow(const QString& mac);
  void clearDevices(bool updateCounts);
  void updateCountLabels();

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
  QFrame* sideFrame_ = nullptr;
  VideoView* videoView_ = nullptr;
  QFrame* tabFrame_ = nullptr;
  QTabWidget* tabWidget_ = nullptr;

  bool maximised_ = false;
  QRect normalGeometry_;
  bool dragging_ = false;
  QPoint dragOffset_;

  std::mutex nameMutex_;
  std::map<QString, QString> names_;  // MAC -> device name, kept across search events

  LockedDeviceList<_DEVICE_ONLIVE_INFO_> devices_{true};  // the found devices, one record each

  std::map<int, int> columnWidths_;
  std::map<int, bool> columnVisible_;

  std::unique_ptr<NcFramelessHelper> frameless_;
  QString userName_;
  QString password_;
  int totalRows_ = 0;
  int checkedRows_ = 0;
  QString previewedMac_;
  QString localAddress_;  // the local adapter's address, for the network page
  int tick_ = 0;
  BusyState busy_;

  QTimer* tickTimer_ = nullptr;
  QTimer* deviceTimeTimer_ = nullptr;
  QTimer* waitTimer_ = nullptr;
  QTimer* netConfigTimer_ = nullptr;

  zyr::MessageThread deviceTimeThread_;
  zyr::MessageThread deviceDetailsThread_;
  zyr::MessageThread spareThread_;

  std::atomic<bool> stopping_{false};
  std::atomic<int> pendingTimeQueries_{0};
  bool destroyed_ = false;
  bool searchAttached_ = false;

  std::unique_ptr<MovantaUpgradeListener> upgradeListener_;
};
