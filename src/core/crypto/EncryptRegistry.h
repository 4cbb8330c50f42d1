#pragma once

// The process-wide registry of ciphers by type. All functions may be called on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/crypto/CEncrypt.h"

namespace zyr {

// The cycling-key XOR cipher.
constexpr int kEncryptTypeXor = 0x10000;

using EncryptCreator = std::function<std::unique_ptr<CEncrypt>()>;

// Adds or replaces the creator of a cipher type.
void registerEncrypt(int type, EncryptCreator creator);
bool isEncryptRegistered(int type);

// A new cipher of the type; null (and a log record) when the type is not registered.
std::unique_ptr<CEncrypt> createEncrypt(int type);

// Enciphers data in place with the cipher of the type. False, with the data unchanged, when the
// type is not registered: the caller must not send such data as if it were enciphered.
bool encryptByType(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key, int type);
// The same operation under the name the framed protocol uses.
bool applyCipherByType(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key, int type);

// Registers a creator during static initialisation: `static EncryptRegistration reg(type, creator);`.
struct EncryptRegistration {
  EncryptRegistration(int type, EncryptCreator creator) { registerEncrypt(type, std::move(creator)); }
};

}  // namespace zyr
