// What a checksum file asks to check: the entries its lines give. Names are bytes, as Linux keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TSumFormat {
  Gnu,      // "HEX  NAME" or "HEX *NAME", as md5sum and sha1sum write; "HEX NAME", as md5 -r writes
  Bsd,      // "TAG (NAME) = HEX", as cksum --tag and rhash --bsd write (any blanks before the parenthesis),
            // "TAG(NAME)= HEX" as OpenSSL writes; the digest in hex or base64
  Sfv,      // "NAME HEX" with the CRC-32; ";" starts a comment
  Listing,  // a "File name:" block of the report listing: its size and every listed value
  Bare,     // a digest alone, without a name (a pasted value)
  Sidecar,  // a digest alone in "NAME.sha256" (".md5", ...), whose extension names the algorithm: NAME's
  // "SIZE,HEX,...,NAME" under hashdeep's "%%%% size,md5,...,filename" header
  Hashdeep,
};

// A digest to compare with: the slots of ReportAlgorithms() that can have made it, in the order to
// try them, and its hex digits in upper case. More than one slot only for an untagged digest whose
// length several algorithms share.
struct TSumDigest {
  std::vector<std::size_t> FSlots;
  std::string FHex;
  bool operator==(const TSumDigest&) const = default;
};

// What a checksum file asks to check about one file.
struct TSumEntry {
  TSumFormat FFormat = TSumFormat::Gnu;
  std::string FName;                  // unescaped; empty for a bare digest
  std::optional<std::int64_t> FSize;  // a listing's "File size:"
  std::vector<TSumDigest> FDigests;   // all must match; one for every format but the listing
  std::size_t FLine = 0;              // 1-based number of the entry's first line
  // A well-formed line of an algorithm this tool does not compute: that algorithm as written, and
  // no digest. Given only by a parser asked to keep such lines.
  std::string FUnknownAlgorithm;
};
