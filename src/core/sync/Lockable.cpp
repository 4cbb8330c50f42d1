/*
 * Formats dropped exceptions for the log, one overload per label style; a null error takes the
 * branch without a what() text, as there is none to read.
 */
#include "core/sync/Lockable.h"

#include "log/LogObject.h"

namespace zyr::detail {

void logDroppedException(const char* where, const std::exception* error) {
  if (error) {
    ZYR_LOG(3, "%s: exception dropped: %s", where, error->what());
  } else {
    ZYR_LOG(3, "%s: unknown exception dropped", where);
  }
}

void logDroppedException(const char* type, const char* operation, const std::exception* error) {
  if (error) {
    ZYR_LOG(3, "%s::%s: exception dropped: %s", type, operation, error->what());
  } else {
    ZYR_LOG(3, "%s::%s: unknown exception dropped", type, operation);
  }
}

}  // namespace zyr::detail
