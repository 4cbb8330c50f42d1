#include "device/upgrade/UpgradeBlockDigests.h"

#include <algorithm>
#include <map>
#include <utility>

#include "device/framed/NetProtocol.h"

namespace {

constexpr std::size_t kSlice = 64 * 1024;

struct Key {
  const void* bytes;
  std::size_t sendSize;
  bool operator<(const Key& other) const {
    return bytes != other.bytes ? std::less<const void*>()(bytes, other.bytes) : sendSize < other.sendSize;
  }
};

std::mutex g_mutex;
std::map<Key, std::weak_ptr<UpgradeBlockDigests>> g_digests;  // guarded by g_mutex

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
      blocks_({reinterpret_cast<const std::uint8_t*>(package_->data()), std::min(sendSize, package_->size())}) {
  zyr::md5Init(running_);
}

void UpgradeBlockDigests::compute(int number) {
  const std::span<const std::uint8_t> bytes = blocks_.block(number);
  std::uint8_t head[4];
  netStore32(head, static_cast<std::uint32_t>(number));
  zyr::Md5Context one;
  zyr::md5Init(one);
  zyr::md5Update(one, head, sizeof head);
  zyr::md5Update(running_, head, sizeof head);
  // One pass over the bytes feeds both digests.
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const std::size_t n = std::min(kSlice, bytes.size() - at);
    zyr::md5Update(one, bytes.data() + at, n);
    zyr::md5Update(running_, bytes.data() + at, n);
  }
  zyr::md5Final(one);
  digests_[static_cast<std::size_t>(number - 1)] = zyr::md5DigestToHex(one.digest, false);
}

const std::string& UpgradeBlockDigests::block(int number) {
  static const std::string none;
  if (number < 1 || number > UpgradeBlocks::kCount) return none;
  // The running digest takes the blocks in order: every block before this one first.
  for (int n = 1; n <= number; ++n) std::call_once(once_[static_cast<std::size_t>(n - 1)], [this, n] { compute(n); });
  return digests_[static_cast<std::size_t>(number - 1)];
}

const std::string& UpgradeBlockDigests::all() {
  block(UpgradeBlocks::kCount);
  std::call_once(allOnce_, [this] {
    zyr::md5Final(running_);
    all_ = zyr::md5DigestToHex(running_.digest, false);
  });
  return all_;
}
