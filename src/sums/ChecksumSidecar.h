// The checksum file that lists a given file, looked for beside it.
#pragma once

#include <string>

// In AFile's folder: NAME.sha256, NAME.sha512, NAME.sha1, NAME.md5, NAME.sfv, then SHA256SUMS,
// SHA512SUMS, SHA1SUMS, MD5SUMS, CHECKSUM, CHECKSUMS when one of its entries names AFile. The first
// found, or "" when none is there.
std::string ChecksumFileListing(const std::string& AFile);
