// Clearing memory that held a secret.
#include "IdSecureClear.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): explicit_bzero is POSIX, not std::

void SecureClear(void* AData, std::size_t ACount) {
  if (AData == nullptr || ACount == 0) return;
#if defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
  explicit_bzero(AData, ACount);
#else
  // Every store goes through a volatile pointer, so none of them may be removed.
  volatile auto* bytes = static_cast<volatile std::uint8_t*>(AData);
  for (std::size_t i = 0; i < ACount; ++i) bytes[i] = 0;
#endif
}
