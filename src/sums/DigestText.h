// A digest's spellings: hex as people paste it, and base64 as cksum --base64 writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// ADigest in upper case with blanks and colons left out ("90:01:50 ..." as some sites print it);
// none when anything else than hex digits is left, or nothing.
std::optional<std::string> NormalizedDigest(std::string_view ADigest);

// The bytes of a hex digest in base64 (RFC 4648, with padding), as cksum --base64 writes them;
// and back: the upper-case hex of a base64 digest of AByteCount bytes, none when it is not one.
std::string Base64OfHex(std::string_view AHex);
std::optional<std::string> HexOfBase64(std::string_view ABase64, std::size_t AByteCount);
