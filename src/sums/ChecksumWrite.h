// Checksum lines written in each format, as the tools that read them expect.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How a line is written: the marker of a GNU line (" " text, "*" binary, as md5sum -t and -b
// write), NUL at its end instead of a line feed with the name written as it is (md5sum -z), and
// the digest of a BSD line in base64 (cksum --base64).
struct TLineStyle {
  bool FBinary = false;
  bool FZero = false;
  bool FBase64 = false;
};

// Lines as written, each ended by a line feed (or NUL). AHex is the engine's upper-case hex; GNU
// and BSD lines carry it in lower case, as coreutils writes it, SFV in upper case, as RHash
// writes it. A BSD line of a digest shorter than its row's own length (BLAKE2b with -l) is tagged
// with that length in bits, as b2sum --tag -l writes it ("BLAKE2b-256").
std::string GnuLine(std::string_view AHex, std::string_view AName, const TLineStyle& AStyle = {});
std::string BsdLine(std::size_t ASlot, std::string_view AHex, std::string_view AName, const TLineStyle& AStyle = {});
// The line of cksum's own algorithms (-a crc, sysv, bsd): AValue in its decimal form, then the name
// unless the input is standard input not named (ANoName), as cksum writes it: never escaped, ended
// by NUL with -z.
std::string CksumLine(std::string_view AValue, std::string_view AName, bool ANoName, const TLineStyle& AStyle = {});
// The same with a tag of the caller's ("HMAC-SHA256" of a keyed hash).
std::string TaggedLine(std::string_view ATag, std::string_view AHex, std::string_view AName,
                       const TLineStyle& AStyle = {});
// SFV has no escaped form: a name that SfvRefusal refuses cannot be written (none is returned).
std::optional<std::string> SfvLine(std::string_view AHex, std::string_view AName);
std::string SfvHeader(std::string_view AProgram, std::string_view AVersion);
