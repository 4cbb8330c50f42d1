#pragma once

#include <cstdint>

// Whether the window is busy with a batch, and which batch made it so. A batch that ends late
// (its last reply after a newer batch began) must not clear the newer one's state, so only the
// token handed out by the latest begin() ends it. GUI thread only.
class BusyState {
 public:
  using Token = std::uint64_t;
  static constexpr Token kNoToken = 0;

  // Makes the state busy for a new batch; its token. An earlier batch's token stops counting.
  Token begin() {
    owner_ = ++lastToken_;
    return owner_;
  }
  // Ends the busy state when token is the one that holds it; false (nothing changes) otherwise.
  bool end(Token token) {
    if (token == kNoToken || token != owner_) return false;
    owner_ = kNoToken;
    return true;
  }
  bool isBusy() const { return owner_ != kNoToken; }
  Token owner() const { return owner_; }

 private:
  Token lastToken_ = kNoToken;
  Token owner_ = kNoToken;
};
