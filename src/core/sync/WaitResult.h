#pragma once

namespace zyr {

// Results of the waits of the event and sync-object wrappers, with the values callers of the
// system waits know: a wait for several objects returns kWaitSignalled + the object's index.
inline constexpr int kWaitSignalled = 0;
inline constexpr int kWaitTimeout = 258;
inline constexpr int kWaitFailed = -1;

// Most objects one WaitForSyncObjects call takes, as the system wait allows.
inline constexpr int kMaxWaitObjects = 64;

}  // namespace zyr
