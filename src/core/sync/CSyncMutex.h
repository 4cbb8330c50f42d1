#pragma once

#include "core/sync/CSyncObject.h"

// A mutex owned by one thread at a time, which may take it again and then releases it as
// often. Mutexes created with the same name share one object within the process; creation
// fails when the name belongs to another kind of object.
class CSyncMutex : public CSyncObject {
 public:
  explicit CSyncMutex(const char* name = nullptr);

  // Waits without limit; false only when the mutex was not created.
  bool lock();
  // False when the calling thread does not own the mutex.
  bool unlock();
};
