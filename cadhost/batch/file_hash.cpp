// The identity of a file by its contents (OpenSSL's SHA-256).
#include "cadhost/batch/file_hash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace cadbatch {
namespace {

// Computes SHA-256 digests through OpenSSL and returns them in hex. contentHashOf feeds a file
// through in blocks of 64 KiB, so a large file needs no more memory than a small one; shortHashOf
// digests a text in one call and keeps 16 digits. hexOf writes two digits a byte, so a whole
// digest of 32 bytes becomes 64.
std::string hexOf(const unsigned char* bytes, unsigned int length) {
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::optional<std::string> contentHashOf(const std::string& path, std::string& problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  char buffer[1 << 16];
  for (ssize_t n; ok && (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      // `ok` is still true here, so the loop reads again after a signal.
      if (errno == EINTR) continue;
      problem = std::strerror(errno);
      ok = false;
      break;
    }
    ok = EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n)) == 1;
  }
  close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (ok) ok = EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  if (!ok) {
    // A failed open or read has given its own reason; this one is for a failed digest step, and it
    // needs `problem` to be empty on entry.
    if (problem.empty()) problem = "cannot compute its SHA-256";
    return std::nullopt;
  }
  return hexOf(digest, length);
}

std::string shortHashOf(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return std::string(16, '0');
  return hexOf(digest, length).substr(0, 16);
}

}  // namespace cadbatch
