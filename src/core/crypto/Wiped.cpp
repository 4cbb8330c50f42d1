#include "core/crypto/Wiped.h"

#include <openssl/crypto.h>

namespace zyr {

void wipeBytes(void* data, std::size_t size) {
  if (data && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace zyr
