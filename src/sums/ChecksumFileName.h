// Whether a file is a checksum file by its name, as the desktop's MIME types (and a user) tell one:
// what a file dropped on the window is opened as.
#pragma once

#include <string_view>

// A name whose extension is an algorithm's (NAME.sha256, .md5, .b3 ... of the algorithm table) or
// .sfv, in any case; or SHA256SUMS, MD5SUMS, B2SUMS ... ("<TAG>SUMS" of a tag or an extension, in
// upper case, as coreutils' and the Create dialog's files are called), CHECKSUM and CHECKSUMS
// exactly. APath: a path or a bare name; only its last part counts.
bool IsChecksumFileName(std::string_view APath);
