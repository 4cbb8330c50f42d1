#include "core/text/Base64.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

#include "core/crypto/OpenSslHandles.h"
#include "core/crypto/Wiped.h"

namespace zyr {

namespace {

constexpr int kReadChunk = 4096;

}  // namespace

bool base64Encode(const std::string& input, std::string& output, bool noNewLine) {
  output.clear();
  ossl::Bio chain(BIO_new(BIO_f_base64()));
  BIO* sink = BIO_new(BIO_s_mem());
  if (!chain || !sink) {
    BIO_free(sink);
    return true;
  }
  if (noNewLine) BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
  BIO_push(chain.get(), sink);  // the chain owns the sink from here on
  std::size_t written = 0;
  while (written < input.size()) {
    const int part = static_cast<int>(std::min<std::size_t>(input.size() - written, INT_MAX));
    const int n = BIO_write(chain.get(), input.data() + written, part);
    if (n <= 0) return true;
    written += static_cast<std::size_t>(n);
  }
  if (BIO_flush(chain.get()) != 1) return true;
  BUF_MEM* buffer = nullptr;
  BIO_get_mem_ptr(sink, &buffer);
  if (buffer && buffer->length > 0) output.assign(buffer->data, buffer->length);
  return true;
}

bool base64Decode(const std::string& input, std::string& output, bool noNewLine) {
  output.clear();
  if (input.empty() || input.size() > static_cast<std::size_t>(INT_MAX)) return false;
  ossl::Bio chain(BIO_new(BIO_f_base64()));
  BIO* source = BIO_new_mem_buf(input.data(), static_cast<int>(input.size()));
  if (!chain || !source) {
    BIO_free(source);
    return false;
  }
  if (noNewLine) BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
  BIO_push(chain.get(), source);

  std::string decoded;
  decoded.reserve(input.size() / 4 * 3 + 3);
  char chunk[kReadChunk];
  int n = 0;
  while ((n = BIO_read(chain.get(), chunk, sizeof chunk)) > 0) decoded.append(chunk, static_cast<std::size_t>(n));
  // Decoded texts are often stored passwords.
  zyr::wipeBytes(chunk, sizeof chunk);
  if (n < 0 || decoded.empty()) {
    zyr::wipeBytes(decoded.data(), decoded.size());
    return false;
  }
  output = std::move(decoded);
  return true;
}

}  // namespace zyr
