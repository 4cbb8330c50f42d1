#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The one holder of secrets: every password, security answer, key and configuration body the
// program keeps, even for the length of one call, sits in a Wiped buffer, so that its bytes are
// overwritten whatever way it goes (destruction, reassignment, move, clear). Buffers that grow
// copy their old bytes and free them unwiped, so fill a Wiped buffer in one go (assign, or
// reserve first) where that matters. Any thread; one object is not shared between threads.

namespace zyr {

// Overwrites size bytes at data in a way the compiler may not leave out.
void wipeBytes(void* data, std::size_t size);

template <typename Buffer>
class Wiped {
 public:
  Wiped() = default;
  explicit Wiped(Buffer value) : value_(std::move(value)) {}
  // A zero-filled buffer of size elements.
  explicit Wiped(std::size_t size) : value_(size, typename Buffer::value_type{}) {}
  ~Wiped() { wipe(); }

  Wiped(const Wiped& other) : value_(other.value_) {}
  Wiped& operator=(const Wiped& other) {
    if (this != &other) {
      wipe();
      value_ = other.value_;
    }
    return *this;
  }
  // The source is left empty; a moved buffer takes its bytes along, so nothing is left to wipe.
  Wiped(Wiped&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
  Wiped& operator=(Wiped&& other) noexcept {
    if (this != &other) {
      wipe();
      value_ = std::move(other.value_);
      other.wipe();
    }
    return *this;
  }

  // Replaces the contents, wiping the old ones first.
  void assign(const typename Buffer::value_type* data, std::size_t size) {
    wipe();
    value_.assign(data, data + size);
  }
  template <typename Other>
  void assign(const Other& other) {
    assign(other.data(), other.size());
  }

  // Overwrites the contents and empties the buffer.
  void wipe() {
    if (!value_.empty()) wipeBytes(value_.data(), value_.size() * sizeof(typename Buffer::value_type));
    value_.clear();
  }

  Buffer& get() { return value_; }
  const Buffer& get() const { return value_; }
  auto* data() { return value_.data(); }
  const auto* data() const { return value_.data(); }
  std::size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }

 private:
  Buffer value_;
};

using SecretText = Wiped<std::string>;
using SecretBytes = Wiped<std::vector<std::uint8_t>>;

// Wipes a plain string or byte vector in place and empties it, for buffers that an interface
// hands over as plain types.
inline void wipe(std::string& text) {
  if (!text.empty()) wipeBytes(text.data(), text.size());
  text.clear();
}
inline void wipe(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) wipeBytes(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace zyr
