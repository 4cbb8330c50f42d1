#pragma once

#include <thread>

namespace zyr {

// One step of a short busy wait: tells the processor that this thread only spins, so that its
// sibling on the same core runs meanwhile.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace zyr
