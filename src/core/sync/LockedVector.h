#pragma once

#include <vector>

#include "core/sync/LockedSequence.h"

namespace zyr {

// A growable array shared between threads, with the rules of LockedSequence.
template <typename T>
class LockedVector : public LockedSequence<T, std::vector<T>> {
 public:
  explicit LockedVector(bool useLock = true) : LockedSequence<T, std::vector<T>>(useLock, "LockedVector") {}
};

}  // namespace zyr
