#include "core/crypto/EncryptRegistry.h"

#include <map>
#include <mutex>

#include "core/crypto/CEncryptXOR.h"
#include "log/LogObject.h"

namespace zyr {

namespace {

struct Registry {
  Registry() {
    creators.emplace(kEncryptTypeXor, [] { return std::make_unique<CEncryptXOR>(); });
  }
  std::mutex mutex;
  std::map<int, EncryptCreator> creators;
};

// Built on first use, so registrations from other static objects find it ready; the built-in cipher
// is entered here because a registration object alone in a static library's member may never be linked.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void registerEncrypt(int type, EncryptCreator creator) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (creator)
    r.creators[type] = std::move(creator);
  else
    r.creators.erase(type);
}

bool isEncryptRegistered(int type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.creators.count(type) != 0;
}

std::unique_ptr<CEncrypt> createEncrypt(int type) {
  EncryptCreator creator;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    const auto it = r.creators.find(type);
    if (it != r.creators.end()) creator = it->second;
  }
  std::unique_ptr<CEncrypt> cipher = creator ? creator() : nullptr;
  if (!cipher) ZYR_LOG(3, "no cipher is registered for type 0x%X", static_cast<unsigned>(type));
  return cipher;
}

bool encryptByType(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key, int type) {
  const std::unique_ptr<CEncrypt> cipher = createEncrypt(type);
  if (!cipher) return false;
  cipher->encrypt(data, key);
  return true;
}

bool applyCipherByType(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key, int type) {
  return encryptByType(data, key, type);
}

}  // namespace zyr
