#include "device/upgrade/UpgradeBlockDigests.h"

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#include "core/crypto/Digest.h"
#include "core/threads/ThreadPool.h"
#include "device/framed/NetProtocol.h"

namespace {

constexpr std::size_t kSlice = 64 * 1024;
constexpr int kMaxBlockWorkers = 8;
constexpr std::size_t kAllIndex = UpgradeBlocks::kCount;

struct Key {
  const void* bytes;
  std::size_t sendSize;
  bool operator<(const Key& other) const {
    return bytes != other.bytes ? std::less<const void*>()(bytes, other.bytes) : sendSize < other.sendSize;
  }
};

std::mutex g_mutex;
std::map<Key, std::weak_ptr<UpgradeBlockDigests>> g_digests;  // guarded by g_mutex

int blockWorkers() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(static_cast<int>(cores) - 1, 1, kMaxBlockWorkers);
}

// Apart from the upgrade pool: its workers are all taken by upgrades waiting for these digests.
zyr::ThreadPool& digestPool() {
  static zyr::ThreadPool pool(0, static_cast<unsigned>(blockWorkers() + 1), 0, true);
  return pool;
}

void feed(zyr::Md5Context& context, int number, std::span<const std::uint8_t> bytes) {
  std::uint8_t head[4];
  netStore32(head, static_cast<std::uint32_t>(number));
  zyr::md5Update(context, head, sizeof head);
  for (std::size_t at = 0; at < bytes.size(); at += kSlice)
    zyr::md5Update(context, bytes.data() + at, std::min(kSlice, bytes.size() - at));
}

}  // namespace

std::shared_ptr<UpgradeBlockDigests> UpgradeBlockDigests::forPackage(const UpgradePackagePtr& package,
                                                                     std::size_t sendSize) {
  if (!package) return nullptr;
  sendSize = std::min(sendSize, package->size());
  std::lock_guard<std::mutex> lock(g_mutex);
  // An entry lives while an upgrade holds it; it keeps its package, so no other package can
  // have the same address meanwhile.
  for (auto it = g_digests.begin(); it != g_digests.end();)
    it = it->second.expired() ? g_digests.erase(it) : std::next(it);
  std::weak_ptr<UpgradeBlockDigests>& slot = g_digests[Key{package->data(), sendSize}];
  std::shared_ptr<UpgradeBlockDigests> digests = slot.lock();
  if (!digests) {
    digests = std::make_shared<UpgradeBlockDigests>(package, sendSize);
    slot = digests;
  }
  return digests;
}

UpgradeBlockDigests::UpgradeBlockDigests(UpgradePackagePtr package, std::size_t sendSize)
    : package_(std::move(package)),
      blocks_({reinterpret_cast<const std::uint8_t*>(package_->data()), std::min(sendSize, package_->size())}) {}

void UpgradeBlockDigests::prepare() {
  std::call_once(started_, [this] {
    // The digest over everything is one sequential pass; the block digests share the other
    // threads. The jobs hold the object until they end.
    const std::shared_ptr<UpgradeBlockDigests> self = shared_from_this();
    zyr::ThreadPool& pool = digestPool();
    if (!pool.isRunning()) pool.start();
    pool.addTask([self] { self->computeAll(); }, zyr::ThreadPool::kFrontPriority);
    const int workers = blockWorkers();
    for (int first = 1; first <= workers; ++first)
      pool.addTask([self, first, workers] { self->computeBlocks(first, workers); });
  });
}

void UpgradeBlockDigests::stopWorkers() { digestPool().stop(); }

std::size_t UpgradeBlockDigests::workerThreads() { return digestPool().workerRecordCount(); }

void UpgradeBlockDigests::computeBlocks(int first, int step) {
  for (int number = first; number <= UpgradeBlocks::kCount; number += step) {
    zyr::Md5Context one;
    zyr::md5Init(one);
    feed(one, number, blocks_.block(number));
    zyr::md5Final(one);
    digests_[static_cast<std::size_t>(number - 1)] = zyr::md5DigestToHex(one.digest, false);
    markReady(number - 1);
  }
}

void UpgradeBlockDigests::computeAll() {
  zyr::Md5Context running;
  zyr::md5Init(running);
  for (int number = 1; number <= UpgradeBlocks::kCount; ++number) feed(running, number, blocks_.block(number));
  zyr::md5Final(running);
  all_ = zyr::md5DigestToHex(running.digest, false);
  markReady(static_cast<int>(kAllIndex));
}

void UpgradeBlockDigests::markReady(int index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[static_cast<std::size_t>(index)] = true;
  }
  ready_.notify_all();
}

const std::string& UpgradeBlockDigests::block(int number) {
  static const std::string none;
  if (number < 1 || number > UpgradeBlocks::kCount) return none;
  prepare();
  const auto index = static_cast<std::size_t>(number - 1);
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return done_[index]; });
  return digests_[index];
}

const std::string& UpgradeBlockDigests::all() {
  prepare();
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return done_[kAllIndex]; });
  return all_;
}
