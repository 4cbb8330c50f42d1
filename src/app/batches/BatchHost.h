#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "app/model/BusyState.h"
#include "app/model/OnliveDeviceInfo.h"
#include "core/crypto/Wiped.h"
#include "pages/PageHost.h"

class QTreeWidgetItem;

// The status icons of a row's result cell.
inline constexpr const char* kResultSuccessIcon = ":/skin/success.png";
inline constexpr const char* kResultFailIcon = ":/skin/fail.png";
inline constexpr const char* kResultUpdateIcon = ":/skin/update.png";

// What the batches, their frame, the upgrade listener and the security-question run need of the
// window that holds them, on top of what a page may ask: the rows' results, the busy state, the
// records and ticks of the device list, messages and the batch credentials. The main window
// implements it; a batch that needs a page or a widget is handed it at construction instead.
class BatchHost : public PageHost {
 public:
  // A guarded pointer to a host, as QPointer is to a widget: null once the host's window is gone.
  // The closures a batch hands to other threads carry one and do nothing once it is null. Made on
  // the GUI thread; copied on any thread; dereferenced on the GUI thread.
  class Pointer {
   public:
    Pointer() = default;
    explicit Pointer(BatchHost& host) : host_(&host), widget_(host.hostWidget()) {}
    BatchHost* get() const { return widget_ ? host_ : nullptr; }
    BatchHost* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

   private:
    BatchHost* host_ = nullptr;
    QPointer<QWidget> widget_;
  };

  // ---- any thread: off the GUI thread the change is posted and happens there later ----
  // The status icon and the text of the device's row; a row that left the tree meanwhile is left
  // alone.
  virtual void setResult(const QString& mac, const QString& iconPath, const QString& text) = 0;
  void setResultSuccess(const QString& mac, const QString& text) override = 0;
  void setResultFail(const QString& mac, const QString& text) override = 0;

  // ---- the rest is called on the GUI thread ----
  // The window the batches' messages and dialogs stand over; its end is the host's end.
  virtual QWidget* hostWidget() = 0;
  // True from the start of the window's shut-down: late closures of a batch do nothing then.
  virtual bool isStopping() const = 0;

  // The busy state: the batch that took it holds the token, and only that token gives it back.
  virtual BusyState::Token beginBusy() = 0;
  virtual bool endBusy(BusyState::Token token) = 0;

  // The window's record of a listed device; null for an empty or unknown MAC.
  virtual OnliveDeviceInfoPtr findDeviceByMac(const QString& mac) const = 0;
  // Every ticked shown row in tree order, with the window's record of its device (null when it
  // has none), until the function returns false.
  using TickedRowFunction = std::function<bool(const OnliveDeviceInfoPtr& record, QTreeWidgetItem* row)>;
  virtual void forEachTickedRow(const TickedRowFunction& function) const = 0;
  // Whether the ticked devices the window knows are all cameras of one model and one major
  // version, so that one of them can stand for all.
  virtual bool checkedDevicesShareModel() const = 0;

  // The status icon and text of every shown row are emptied; one row's are set.
  virtual void clearItemStates() = 0;
  virtual void setItemResult(QTreeWidgetItem* row, const QString& iconPath, const QString& text) = 0;

  // A modal message over the window; 1 for Yes on a question, else 0.
  virtual int showMessageBox(const QString& iconPath, const QString& title, const QString& text, bool question) = 0;
  // The text over the live preview; an empty one with force clears it and lets the view paint.
  virtual void showVideoMessage(const QString& text, bool force) = 0;
  // Stops the live preview off the GUI thread: the stop may wait on the previewed device.
  virtual void stopLivePreview() {}

  // The credentials a batch logs in with: while the activation tab is current its "admin" and new
  // password, else the batch login; false when either is missing.
  virtual bool getCurrentUserPassword(std::string& user, zyr::SecretText& password) const = 0;
};
