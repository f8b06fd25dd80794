// The key of a keyed hash read from a file (a key given on a command line would show in ps).
#pragma once

#include <cstdint>
#include <string>

#include "IdSecureClear.h"
#include "rtl/SysUtils.h"

// A key file that holds no key: empty, or too large to be one.
class EKeyFileError : public Exception {
public:
  using Exception::Exception;
};

// The longest key file read: HMAC takes a key of any length, but a file past this is a mistake (a
// download named in place of the key), not a key.
constexpr std::int64_t kMaxKeyFileSize = std::int64_t{1} << 20;

// The bytes of the file, exactly (a final line feed is part of the key), from a regular file or a
// pipe ("<(cmd)", a FIFO). They are read straight into the secret buffer, not through TFileStream,
// whose read-ahead buffer outlives the stream and is handed on to the next file opened. A name that
// cannot be opened, or is a folder or a device, raises EFOpenError ("Cannot open file "<full
// path>". <reason>"); a failing read EReadError; an empty file or one larger than kMaxKeyFileSize
// EKeyFileError. No message shows a byte of the file.
TSecretBytes ReadKeyFile(const std::u16string& AFileName);
