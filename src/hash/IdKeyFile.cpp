// The key of a keyed hash read from a file.
#include "IdKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rtl/Classes.h"

namespace {

// Closes the descriptor on every way out.
struct TDescriptor {
  int FHandle = -1;
  ~TDescriptor() {
    if (FHandle >= 0) ::close(FHandle);
  }
};

bool IsAccepted(mode_t AMode) { return S_ISREG(AMode) || S_ISFIFO(AMode); }

std::u16string RefusalText(mode_t AMode) {
  if (S_ISDIR(AMode)) return SysErrorMessage(EISDIR);
  return u"It is not a regular file or a pipe";
}

}  // namespace

TSecretBytes ReadKeyFile(const std::u16string& AFileName) {
  const std::u16string fullName = ExpandFileName(AFileName);
  const auto fail = [&](const std::u16string& AReason) -> void {
    throw EFOpenError(u"Cannot open file \"" + fullName + u"\". " + AReason);
  };
  const std::string path = StringToUTF8(AFileName);
  if (path.find('\0') != std::string::npos) fail(SysErrorMessage(EINVAL));
  // Looked at before it is opened, so that a device is never opened; checked again once open, in
  // case the name was replaced in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail(SysErrorMessage(errno));
  if (!IsAccepted(st.st_mode)) fail(RefusalText(st.st_mode));
  TDescriptor file;
  do {
    file.FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (file.FHandle < 0 && errno == EINTR);
  if (file.FHandle < 0) fail(SysErrorMessage(errno));
  if (::fstat(file.FHandle, &st) != 0) fail(SysErrorMessage(errno));
  if (!IsAccepted(st.st_mode)) fail(RefusalText(st.st_mode));

  // A regular file's size is known; a pipe's buffer doubles as it fills, each old one cleared.
  // One byte more than the limit is read, to tell a file at the limit from one past it.
  TSecretBytes buffer(S_ISREG(st.st_mode) && st.st_size < kMaxKeyFileSize ? static_cast<std::size_t>(st.st_size) + 1
                                                                          : std::size_t{4096});
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) {
      if (static_cast<std::int64_t>(used) > kMaxKeyFileSize) break;
      TSecretBytes larger(2 * buffer.size());
      std::memcpy(larger.data(), buffer.data(), used);
      buffer = std::move(larger);
    }
    const ssize_t got = ::read(file.FHandle, buffer.data() + used, buffer.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(u"Cannot read file \"" + fullName + u"\". " + SysErrorMessage(errno));
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used == 0) throw EKeyFileError(u"The key file \"" + fullName + u"\" is empty");
  if (static_cast<std::int64_t>(used) > kMaxKeyFileSize) {
    throw EKeyFileError(u"The key file \"" + fullName + u"\" is larger than 1 MiB: it does not hold a key");
  }
  TSecretBytes key(std::span<const std::uint8_t>(buffer.data(), used));
  return key;
}
