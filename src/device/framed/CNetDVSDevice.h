#pragma once

// The client of one device over the maker's framed TCP protocol, on one SWL_TCPLink: the
// greeting and its version check, the login in each of its forms, the requests and their
// replies, media frames, the API tunnel, activation and the upgrade commands.
//
// Threads: requests come from their callers' threads and are served one at a time per device;
// replies are dispatched on the link's receive thread once it runs (after a camera login or
// StartReceive). On a link without a receive thread (recorders, devices made from a socket
// and not logged in) the requesting thread reads the link itself until its reply arrives, and
// every message it reads on the way is dispatched as the receive thread would have done.
// Every wait ends at its deadline, on a refusal, or when the link is lost.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/framed/CNetDevice.h"
#include "device/framed/NetProtocol.h"
#include "device/link/SWL_Public.h"

class SWL_ConnectProc;
class SWL_TCPLink;

// The deadlines of a device's requests; tests shorten them.
struct NetDeviceTimeouts {
  int loginMs = 5000;                 // the login reply
  int replyMs = 5000;                 // API tunnel, upgrade mode, data 0x401, recorder and other blocking replies
  int recordMs = 10000;               // the 260-byte record and the value of 0xD04
  int activateMs = 15000;             // the activation reply
  int qrMs = 6000;                    // the QR request
  int pollMs = 30000;                 // requests whose reply used to be awaited without limit
  int upgradeFinishSmallMs = 140000;  // after 98 %: packages below kLargeUpgradePackage
  int upgradeFinishLargeMs = 240000;  // after 98 %: larger packages
};

class CNetDVSDevice : public CNetDevice {
 public:
  static constexpr std::uint32_t kLargeUpgradePackage = 0xC00000;
  static constexpr std::uint32_t kMaxConnectionId = 0xFFFF00;
  static constexpr std::size_t kRecord40ESize = 160;
  static constexpr std::size_t kMaxQrText = 64;
  static constexpr std::size_t kEncryptedFrameHead = 128;

  using Hello = std::span<const std::uint8_t, DEVICE_HELLO::kSize>;
  using MacBytes = std::array<std::uint8_t, 6>;

  // Connects, reads the greeting within timeoutMs and checks its version. *error: 0 ok, 15
  // connect or greeting failure, 13 version below 3, 14 above 3, 0xFFFF no memory. A set
  // *cancel ends the connect and the greeting wait early (15).
  static std::shared_ptr<CNetDVSDevice> CreateServerObject(const std::string& mac, const std::string& address,
                                                           std::uint16_t port, NetDeviceCallback callback, void* user,
                                                           int* error, int timeoutMs,
                                                           const std::atomic<bool>* cancel = nullptr);
  // A device on a connected socket whose greeting the caller has read. On success the socket is
  // the device's; after a refused version it stays the caller's. Same version rule and codes.
  static std::unique_ptr<CNetDVSDevice> CreateServerObjectFromSocket(SWL_socket_t socket, Hello hello,
                                                                     NetDeviceCallback callback, void* user,
                                                                     int* error);
  // The same, accepting every version from 3 up; above 3 the greeting's cipher type is cleared.
  static std::unique_ptr<CNetDVSDevice> CreateServerObjectFromSocketEx(SWL_socket_t socket, Hello hello,
                                                                       NetDeviceCallback callback, void* user,
                                                                       int* error);
  // The same on a link the caller made to read the greeting; on success the link is the device's.
  static std::unique_ptr<CNetDVSDevice> CreateServerObjectFromLink(SWL_TCPLink* link, Hello hello,
                                                                   NetDeviceCallback callback, void* user, int* error,
                                                                   bool acceptNewerVersions = false);

  ~CNetDVSDevice() override;
  CNetDVSDevice(const CNetDVSDevice&) = delete;
  CNetDVSDevice& operator=(const CNetDVSDevice&) = delete;

  // ---- login ----
  // 0 ok; 4 link failure or no login reply before the deadline; 16 the greeting's cipher is not
  // registered; else the device's refusal through MapLoginError. info may be null.
  int Login(const std::string& user, const std::string& password, NET_LOGIN_INFO* info, bool upgradeMode) override;
  // The recorder login; it starts no receive thread.
  int DvrLogin(const std::string& user, const std::string& password);

  // 2 -> 1, 3 and 4 -> 6, 13 -> 5, 0 -> kNetLoginRefused; every other code as it is. Never 0: a
  // refusal is no login.
  static int MapLoginError(std::uint32_t code);
  // 1 to kMaxConnectionId.
  static std::uint32_t MakeConnectionId();
  // The MAC of the first adapter that carries the socket's local IPv4 address; false (mac
  // untouched) when none does.
  static bool GetLocalMac(SWL_socket_t socket, MacBytes& mac);
  // The login data as it goes on the wire; 0, or 16 when the greeting's cipher is not registered.
  static int BuildLoginRequest(const DEVICE_HELLO& hello, std::string_view user, std::string_view password,
                               const MacBytes& localMac, bool upgradeMode, std::uint32_t connectionId,
                               std::array<std::uint8_t, LOGIN_REQUEST::kSize>& out);
  static int BuildDvrLoginRequest(const DEVICE_HELLO& hello, std::string_view user, std::string_view password,
                                  const MacBytes& localMac, std::array<std::uint8_t, DVR_LOGIN_REQUEST::kSize>& out);

  // ---- link ----
  // 0 ok, 4 send failure, 0xFFFF no memory.
  int SendCommand(std::uint32_t command, std::size_t dataLength, const void* data);
  // Starts the receive thread; 0 when it runs (also when it already ran), 15 on failure.
  int StartReceive();
  int GetLinkState() override;
  bool IsLinkLost() const;
  // Ends the link from any thread: every wait of the device ends as on link loss. For an owner
  // that has to give up an upgrade or a request without waiting for its deadline.
  void Abort();
  // A flag (it must outlive the device, or be cleared with null first) whose setting aborts the
  // device as Abort does; every wait, the login's among them, looks at it at least every
  // kCancelCheckMs. Called on any thread.
  static constexpr int kCancelCheckMs = 50;
  void SetCancelFlag(const std::atomic<bool>* cancel);

  // ---- streams and media ----
  int StartLiveStream(int streamType, int streamIndex) override;
  int StopLiveStream(int streamType, int streamIndex) override;
  int SendLiveStreamIndex(std::uint32_t value) override;
  int SendStreamSwitch(bool on);

  // Turns the data of a media frame message into info, frame holding the frame data (the first
  // 128 bytes deciphered where the mode asks for it). False when the frame is malformed.
  static bool DecodeMediaFrame(const std::uint8_t* data, std::size_t size, bool encryption, std::uint32_t deviceNumber,
                               std::uint32_t audioWord, std::vector<std::uint8_t>& frame, FRAME_INFO& info);

  // ---- data requests ----
  int GetDeviceData(void* buffer, int* length) override;
  int WriteConfigItems(const void* data, int length) override;
  int ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply) override;
  int GetChannelData(std::vector<std::uint8_t>& reply) override;
  int CloseDataRequest() override;
  int TriggerData401(std::uint32_t value) override;
  // With a buffer of capacity *length at least the payload, the payload is copied; *length is
  // then the payload's length. 0, or 4 on time-out, refusal or send failure.
  int RequestData401(std::uint32_t value, void* buffer, int* length);
  int QueryValue30D(int* value);
  int GetDeviceRecord(DeviceRecord& record) override;
  int GetRecord40E(std::vector<std::uint8_t>& record);
  int RequestD01(const void* data, int length, std::uint32_t* word);
  int RequestD03(const void* data, int length, std::uint32_t* word);
  int RequestD04(std::uint32_t* value);
  int SendCommand205() override;
  int SendCommand602();
  int SendCommand30F(std::uint32_t value);

  // ---- picture values and talk ----
  int GetPictureTable(PictureTable& table) override;
  bool SendPictureChannel(int channel, const PictureTable& table) override;
  int SetPictureValue(int channel, int valueType, const void* value, int length) override;
  int SendPictureQuery() override;
  int StartTalk() override;
  int SendTalkData(const void* data, int length) override;
  int StopTalk() override;

  // ---- API tunnel ----
  // request: the 64-byte API name field and the body. 0 for HTTP status 200, else 4.
  int RequestApi(const void* request, int length);
  // Sends name and body (without a body the name bytes form it too); reply receives the
  // device's text, which begins with an HTTP status line. 0 for status 200, else 4.
  int RequestApiEx(const char* name, int nameLength, std::string& reply, const void* body, int bodyLength);
  // The status of a leading "HTTP/1.1 %d " line, or -1.
  static int ParseApiStatus(std::string_view reply);

  // ---- activation and QR ----
  // 0 activated; 15 refused or bad data; 18 no reply in time; 4 link failure.
  int ActivateDevice(const void* data, int length);
  int SetQrCode(const char* text, int length, std::uint32_t* result);

  // ---- upgrade ----
  int SendUpgradeData(const void* data, int length, int type) override;
  // 0 with *percent one below the device's when it moved on by more than one; 3 nothing new; 8
  // the device reports 0; 4 link lost. After 98 % the device is silent until it restarts: the
  // estimate counts tenths of the wait, and once the wait is over without the device's 100 the
  // result is 18.
  int GetUpgradeProgress(int* percent, std::uint32_t packageSize, int* estimate) override;
  int ResetUpgradeQuery() override;
  int CheckUpgrade() override;
  int PollUpgradePercent(int* percent) override;
  int SetUpgradeMode(std::uint32_t mode);
  int StartUpgrade(std::uint32_t value, bool start);
  int SendUpgradeBlock(const void* data, int length, int type);
  // The same for the block message (number, bytes) without joining the two first: firmware
  // blocks are large.
  int SendUpgradeBlock(std::uint32_t number, const void* bytes, int length, int type);
  int GetUpgradePercent();
  int GetUpgradeError();
  // Waits until the device's percent differs from knownPercent, it reports a failure or the link
  // is lost; false when limitMs passed first. Reads the link itself when no receive thread runs.
  bool WaitUpgradeEvent(int knownPercent, int limitMs);
  int DvrStartUpgrade(std::vector<std::uint8_t>& reply);
  // packet: a whole message (command header and data) built by the caller.
  int DvrSendUpgradeData(const void* packet, int length, std::vector<std::uint8_t>& reply);
  int DvrQueryUpgrade(std::vector<std::uint8_t>& reply);

  // ---- state ----
  const std::string& Mac() const { return mac_; }
  const DEVICE_HELLO& Greeting() const { return hello_; }
  NET_LOGIN_INFO LoginInfo() const;
  const MacBytes& LocalMac() const { return localMac_; }
  bool EncryptionMode() const { return hello_.loginMode != 0; }
  bool IsReceiving() const { return receiving_.load(); }
  void SetTimeouts(const NetDeviceTimeouts& timeouts);
  static NetDeviceTimeouts DefaultTimeouts();
  static void SetDefaultTimeouts(const NetDeviceTimeouts& timeouts);

 private:
  using Clock = std::chrono::steady_clock;
  enum CommandState : int { kIdle = 0, kWaiting = 1, kReplied = 2, kRefused = 3, kLost = 4 };
  enum class WaitEnd { Done, LinkLost, TimedOut };

  // A request that waits for particular reply ids takes the first message that matches.
  struct Catcher {
    std::function<bool(std::uint32_t)> accepts;
    bool caught = false;
    std::vector<std::uint8_t> message;  // header and data
  };

  CNetDVSDevice(std::string mac, SWL_ConnectProc* connector, SWL_TCPLink* link, const DEVICE_HELLO& hello,
                NetDeviceCallback callback, void* user);
  static std::unique_ptr<CNetDVSDevice> fromLink(SWL_TCPLink* link, Hello hello, NetDeviceCallback callback, void* user,
                                                 int* error, bool acceptNewer);
  static std::unique_ptr<CNetDVSDevice> fromSocket(SWL_socket_t socket, Hello hello, NetDeviceCallback callback,
                                                   void* user, int* error, bool acceptNewer);

  // Holds the request lock (unless shared) for one public request and counts the requests under
  // way on the thread that holds it: a link loss seen meanwhile is told to the owner only when
  // the outermost one has ended, because the owner may release the device from that callback.
  class RequestScope;

  static void onLinkEvent(void* user, char* data, int length);
  void handleMessage(const std::uint8_t* message, std::size_t length);
  // The reply dispatcher.
  void ProcRecvCmd(const CMD_HEADER& header, const std::uint8_t* data, std::size_t size);
  void onMediaFrame(const std::uint8_t* data, std::size_t size);
  // Records the loss and wakes every wait; then tells the owner, at once or, while a request is
  // under way, when it ends.
  void onLinkLost();
  void markLinkLost();
  void reportLinkLost();
  void notify(int kind, int length, const void* data);
  void installCallback();

  // Waits until done() (evaluated under mutex_) or the deadline or link loss; reads the link
  // itself when no receive thread runs.
  WaitEnd waitUntil(int limitMs, const std::function<bool()>& done);
  bool pumpOnce(int waitMs);
  NetDeviceTimeouts limits() const;
  void arm(Catcher* catcher);
  void disarm();
  // Sends and waits for a message that catcher accepts.
  int exchange(std::uint32_t command, std::size_t length, const void* data, Catcher& catcher, int limitMs);
  // A request without data whose reply (a message accepts takes) comes back whole in reply;
  // kNetLinkFailure when none came in time.
  int exchangeForReply(std::uint32_t command, std::function<bool(std::uint32_t)> accepts,
                       std::vector<std::uint8_t>& reply);
  int sendPacket(const void* data, std::size_t length);

  // A request whose reply sets the command state; replies: the ids that may end it (empty: any).
  // The state it ended in (kLost on link loss, kWaiting on time-out), or -1 when the send failed
  // (*sendCode then holds the code).
  int pollRequest(std::uint32_t command, std::size_t length, const void* data, int limitMs, int* sendCode,
                  std::initializer_list<std::uint32_t> replies);
  // pollRequest with the usual ending: on the reply, take() runs under mutex_ and the result is
  // kNetOk; kNetTimeout without a reply in the poll time, the send's code when it failed, else
  // kNetLinkFailure.
  int pollAndTake(std::uint32_t command, std::size_t length, const void* data,
                  std::initializer_list<std::uint32_t> replies, const std::function<void()>& take);
  // The same for a request without data whose answer is only yes or no: kNetOk on the reply,
  // refusedCode on the refusal, otherwise as pollAndTake.
  int pollYesNo(std::uint32_t command, std::initializer_list<std::uint32_t> replies, int refusedCode);
  // Sends command without data and waits, up to the time-out in the field limit of the
  // settings, until the dispatcher sets *held (cleared first) or refuses a request. True when
  // *held was set in time; lock then holds mutex_.
  bool awaitHeldReply(std::uint32_t command, bool* held, int NetDeviceTimeouts::*limit,
                      std::unique_lock<std::mutex>& lock);
  int apiExchange(const std::vector<std::uint8_t>& request, std::string* reply);
  int blockingWord(std::uint32_t command, const void* data, int length, std::uint32_t* word);

  const std::string mac_;
  SWL_ConnectProc* const connector_;  // owned; null for devices made from a socket or link
  SWL_TCPLink* const link_;           // owned
  const NetDeviceCallback callback_;
  void* const user_;
  const DEVICE_HELLO hello_;
  MacBytes localMac_{};

  std::atomic<bool> receiving_{false};
  std::atomic<bool> lostReported_{false};
  std::atomic<const std::atomic<bool>*> cancel_{nullptr};
  std::mutex lossMutex_;            // the two below
  int requestDepth_ = 0;            // requests under way (on the thread that holds the request lock)
  bool lostPending_ = false;        // a loss seen during a request, told when it ends
  bool callbackInstalled_ = false;  // under requestMutex_

  // Serialises the requests of this device, and makes StartReceive and pumping exclusive.
  std::recursive_mutex requestMutex_;

  mutable std::mutex mutex_;  // everything below
  std::condition_variable changed_;
  NetDeviceTimeouts timeouts_;
  NET_LOGIN_INFO loginInfo_;
  std::uint32_t audioWord_ = 0;
  std::uint8_t loginByte34_ = 0;
  std::uint8_t loginByte35_ = 0;
  std::uint32_t loginByte24_ = 0;
  int linkState_ = kNetLinkFailure;
  bool linkLost_ = false;
  int commandState_ = kIdle;
  std::vector<std::uint32_t> awaited_;  // the replies that may end the waiting request; empty: any
  std::uint64_t refusals_ = 0;          // counts refusal replies, so event waits can end on one
  std::uint32_t failureCode_ = 0;
  std::vector<std::uint8_t> replyData_;
  std::vector<std::uint8_t> eventData_;
  bool eventDataHeld_ = false;
  DeviceRecord record_{};
  bool recordHeld_ = false;
  std::uint32_t value20A_ = 0;
  bool value20AHeld_ = false;
  std::int32_t value302_ = 0;
  std::vector<std::uint8_t> apiReply_;
  std::uint32_t apiStatus_ = 0;
  bool apiHeld_ = false;
  bool statusEvent_ = true;
  std::map<std::uint32_t, std::int32_t> replyMap_;
  PictureTable pictureTable_{};
  Catcher* catcher_ = nullptr;

  // Upgrade state.
  int percent_ = -1;
  std::uint32_t upgradeError_ = 0;
  int lastReportedPercent_ = -1;
  int lastPercent_ = -1;
  bool reached98_ = false;
  Clock::time_point since98_{};
  bool timing98_ = false;
  int lastEstimate_ = 0;
  int pollMemory_ = -1;

  std::mutex streamMutex_;
  std::map<std::pair<int, int>, int> streams_;
};
