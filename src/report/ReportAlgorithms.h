// The algorithms of the report: one row of kReportAlgorithms is the whole registration of an
// algorithm. Everything else that knows about algorithms (the report and its listing, the passes
// the command line runs with -a, its help and checksum lines, the reading of checksum files and
// of pasted digests, the window's Compare with Clipboard) takes what it needs from the table and
// has no list of its own. The one list that pairs an algorithm with its engine and an independent
// result (tests/support/AlgorithmOracles.cpp) is checked against it by -a name.
//
// Adding an algorithm: its engine class in src/hash, then one row below, then scripts/doc-lists,
// which rewrites the lists of the README and the manual pages (a test fails while they are stale),
// and its row of independent results in tests/support/AlgorithmOracles.cpp. A row's index is
// its slot: the index of its value in the report's arrays. The six of the window's listing come
// first, in the listing's order; every other row follows them in the order the listing, -a and
// the checksum lines give them. The checks at the end of this file reject a table that breaks a
// rule below when it is compiled.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashBLAKE3.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashCksum.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHA3.h"
#include "hash/IdHashSM3.h"
#include "hash/IdHashXXHash.h"
#include "rtl/Classes.h"
#include "rtl/ThreadBudget.h"

// The threads a pass may use for one large input, its own included: BLAKE3 shares its tree among
// them, the other algorithms run on one. FBudget, when set: the threads beyond the pass's own are
// borrowed from it while free (files checked side by side share the processors).
struct TPassThreads {
  int FCount = 1;
  TThreadBudget* FBudget = nullptr;
};

// A pass hashes a whole stream with the threads it is given and returns the upper-case hex of its
// value: the position is set to 0 first, so that a pass never depends on where the previous one
// left it. Errors of the stream pass through.
using THashPass = std::function<std::u16string(TStream& AStream, const TPassThreads& AThreads)>;
using THashPassFunction = std::u16string (*)(TStream& AStream, const TPassThreads& AThreads);

// The pass of an engine class: one object of THash hashes the whole stream. The one place a pass is
// made of a class: a row names PassOf<TIdHashSHA256>. A class that can share its work among threads
// gets AThreads and an object of its own, released on every way out. Any other keeps one object a
// thread from pass to pass (each pass starts its engine's state afresh): on many small files an
// object made and freed a file was an allocation and a constructor a file. A pass within a pass of
// the same class on the same thread (a stream that hashes as it is read) makes its own.
template <class THash>
std::u16string PassOf(TStream& AStream, [[maybe_unused]] const TPassThreads& AThreads = {}) {
  if constexpr (requires(THash & AHash) { AHash.SetThreadCount(1); }) {
    const auto hash = std::make_unique<THash>();
    hash->SetThreadCount(AThreads.FCount < 1 ? 1 : AThreads.FCount);
    hash->SetThreadBudget(AThreads.FBudget);
    AStream.SetPosition(0);
    return hash->HashStreamAsHex(AStream);
  } else {
    thread_local THash tHash;
    thread_local bool tBusy = false;
    if (tBusy) {
      const auto hash = std::make_unique<THash>();
      AStream.SetPosition(0);
      return hash->HashStreamAsHex(AStream);
    }
    struct TBusy {
      TBusy() { tBusy = true; }
      ~TBusy() { tBusy = false; }
      TBusy(const TBusy&) = delete;
      TBusy& operator=(const TBusy&) = delete;
    } busy;
    AStream.SetPosition(0);
    return tHash.HashStreamAsHex(AStream);
  }
}

// How a row's values are written. Hex: the upper-case hex of the engine's value, for every digest.
// The others are cksum's own algorithms, written in decimal as cksum writes them, the value and a
// count of the input: "CRC BYTES" (POSIX cksum), "SUM BLOCKS" with blocks of 512 bytes (sum -s,
// cksum -a sysv), "%05d %5d" with blocks of 1024 (sum -r, cksum -a bsd). A value in one of these
// forms is never read back: cksum refuses --check for them, and no digest, tag or extension of a
// checksum file names such a row.
enum class TValueForm { Hex, CksumCRC, SysVSum, BSDSum };

// The text of a value of cksum's own algorithms: AValue and ABytes, the length of the input.
inline std::u16string CksumText(TValueForm AForm, std::uint32_t AValue, std::uint64_t ABytes) {
  const auto blocks = [ABytes](std::uint64_t ASize) { return (ABytes + ASize - 1) / ASize; };
  std::string text;
  switch (AForm) {
    case TValueForm::Hex:
    case TValueForm::CksumCRC:
      text = std::to_string(AValue) + ' ' + std::to_string(ABytes);
      break;
    case TValueForm::SysVSum:
      text = std::to_string(AValue) + ' ' + std::to_string(blocks(TIdHashSysVSum::kBlockSize));
      break;
    case TValueForm::BSDSum: {
      std::string sum = std::to_string(AValue);
      std::string count = std::to_string(blocks(TIdHashBSDSum::kBlockSize));
      text = std::string(sum.size() < 5 ? 5 - sum.size() : 0, '0') + sum + ' ' +
             std::string(count.size() < 5 ? 5 - count.size() : 0, ' ') + count;
      break;
    }
  }
  return {text.begin(), text.end()};
}

// The pass of one of cksum's own algorithms: its engine class THash counts the bytes it hashes.
template <class THash, TValueForm AForm>
std::u16string CksumPassOf(TStream& AStream, const TPassThreads& /*AThreads*/ = {}) {
  THash hash;
  AStream.SetPosition(0);
  const std::uint32_t value = hash.HashValue(AStream);
  return CksumText(AForm, value, hash.ByteCount());
}

// A pass for a digest length chosen by the user, for an algorithm whose length is a parameter
// (BLAKE2b's -l BITS): ABits is a multiple of 8 the row's engine accepts.
using THashPassOfBits = THashPass (*)(std::size_t ABits);

struct TReportAlgorithm {
  // The listing's line label, colon and blank included: "CRC16: ", "SHA-1: ", "SHA-256: ". Without
  // its colon it is the algorithm's name in messages ("the SHA-1 of ...").
  std::u16string_view FLabel;
  // The name -a takes and the help lists, in lower case: "crc16", "sha1", "sha256".
  std::string_view FName;
  // The pass that computes it: PassOf<engine class>. A variable-length algorithm has here the pass
  // of its default length, the one FHexLength gives.
  THashPassFunction FPass;
  // The tag of the BSD-style lines written ("TAG (NAME) = HEX", as cksum --tag and rhash --bsd
  // write), and read back. In a checksum file a tag is compared in any case and with dashes left
  // out, with this tag, with FName and with every word of FAccepts.
  std::string_view FTag;
  // Further tags it is read by, separated by blanks ("SHA2-256" as some tools write); "" for none.
  // No tag may be accepted by two rows.
  std::string_view FAccepts;
  // Hex digits of a value: 4 for CRC-16 ... 40 for SHA-1, 128 for SHA-512 (the default length of a
  // variable-length algorithm).
  std::size_t FHexLength;
  // When an untagged digest's length fits several rows, they are tried by this priority, the
  // lowest first (32 hex digits: MD5 1, MD4 2, MD2 3). Rows of the same length have distinct
  // priorities; a length only one row has can leave it at 1.
  int FTryOrder;
  // The extensions of a checksum file that name it, without the dot and separated by blanks
  // ("md5", "sha256", later "sha3-256", "b2", "b3"): an untagged digest read from a file called
  // so is of this algorithm alone, even when its length fits others.
  std::string_view FExtensions;
  // One of the six of the window's listing: a line of it, a pass run when none are chosen, a value
  // kept by the window. These rows come first in the table.
  bool FInListing;
  // The algorithm of SFV files ("NAME HEX"): exactly one row.
  bool FSfv;
  // Only for an algorithm whose digest length is a parameter: the pass for a length in bits
  // (nullptr for every fixed-length algorithm). FHexLength, FPass and FTag are then its default
  // length's.
  THashPassOfBits FPassOfBits;
  // The GNU format writes this algorithm's BSD-style line too, as its own tool does: xxhsum -H3
  // tags XXH3, whose 16 digits would otherwise be read as XXH64's. Left out of a row: false.
  bool FGnuTagged = false;
  // The names of checksum files that hold this algorithm alone, blank-separated, compared in any
  // case with the file's whole name or its extension ("MD5SUMS", and dpkg's "coreutils.md5sums"):
  // they settle an untagged digest's algorithm as FExtensions do, but name no file beside them.
  // Left out of a row: "".
  std::string_view FListNames = "";  // NOLINT(readability-redundant-string-init): rows may leave it out
  // How its values are written (TValueForm); a row of another form than Hex is not read from
  // checksum files, and its FHexLength is that of its engine's value. Left out of a row: Hex.
  TValueForm FForm = TValueForm::Hex;
};

// BLAKE2b with a digest of ABits bits (a multiple of 8, 8 to 512).
inline THashPass BLAKE2bPassOfBits(std::size_t ABits) {
  return [ABits](TStream& AStream, const TPassThreads& /*AThreads*/) {
    TIdHashBLAKE2b hash(ABits / 8);
    AStream.SetPosition(0);
    return hash.HashStreamAsHex(AStream);
  };
}

// clang-format off
inline constexpr auto kReportAlgorithms = std::to_array<TReportAlgorithm>({
// label         name      pass                            tag       accepts     hex  try  extensions  listing  SFV    of bits  GNU tagged  list names  form
  {u"CRC16: ",   "crc16",  &PassOf<TIdHashCRC16>,          "CRC16",  "",         4,   1,   "crc16",    true,    false, nullptr},
  {u"CRC32: ",   "crc32",  &PassOf<TIdHashCRC32>,          "CRC32",  "CRC32B",   8,   1,   "crc32",    true,    true,  nullptr},
  {u"MD2: ",     "md2",    &PassOf<TIdHashMessageDigest2>, "MD2",    "",         32,  3,   "md2",      true,    false, nullptr},
  {u"MD4: ",     "md4",    &PassOf<TIdHashMessageDigest4>, "MD4",    "",         32,  2,   "md4",      true,    false, nullptr},
  {u"MD5: ",     "md5",    &PassOf<TIdHashMessageDigest5>, "MD5",    "",         32,  1,   "md5",      true,    false, nullptr, false, "MD5SUMS MD5SUM"},
  {u"SHA-1: ",   "sha1",   &PassOf<TIdHashSHA1>,           "SHA1",   "",         40,  1,   "sha1",     true,    false, nullptr, false, "SHA1SUMS SHA1SUM"},
  {u"SHA-224: ", "sha224", &PassOf<TIdHashSHA224>,         "SHA224", "SHA2-224", 56,  1,   "sha224",   false,   false, nullptr, false, "SHA224SUMS"},
  {u"SHA-256: ", "sha256", &PassOf<TIdHashSHA256>,         "SHA256", "SHA2-256", 64,  1,   "sha256",   false,   false, nullptr, false, "SHA256SUMS SHA256SUM"},
  {u"SHA-384: ", "sha384", &PassOf<TIdHashSHA384>,         "SHA384", "SHA2-384", 96,  1,   "sha384",   false,   false, nullptr, false, "SHA384SUMS"},
  {u"SHA-512: ", "sha512", &PassOf<TIdHashSHA512>,         "SHA512", "SHA2-512", 128, 1,   "sha512",   false,   false, nullptr, false, "SHA512SUMS SHA512SUM"},
  {u"SHA3-224: ", "sha3-224", &PassOf<TIdHashSHA3_224>,   "SHA3-224", "",       56,  2,   "sha3-224", false,   false, nullptr},
  {u"SHA3-256: ", "sha3-256", &PassOf<TIdHashSHA3_256>,   "SHA3-256", "",       64,  3,   "sha3-256", false,   false, nullptr},
  {u"SHA3-384: ", "sha3-384", &PassOf<TIdHashSHA3_384>,   "SHA3-384", "",       96,  2,   "sha3-384", false,   false, nullptr},
  {u"SHA3-512: ", "sha3-512", &PassOf<TIdHashSHA3_512>,   "SHA3-512", "",       128, 3,   "sha3-512", false,   false, nullptr},
  {u"CRC32C: ",  "crc32c",  &PassOf<TIdHashCRC32C>,        "CRC32C", "",         8,   2,   "crc32c",   false,   false, nullptr},
  {u"BLAKE3: ",  "blake3", &PassOf<TIdHashBLAKE3>,         "BLAKE3", "",         64,  2,   "b3 blake3", false,  false, nullptr, false, "B3SUMS"},
  {u"BLAKE2b: ", "blake2b", &PassOf<TIdHashBLAKE2b>,        "BLAKE2b", "BLAKE2b-512", 128, 2, "b2 blake2b", false, false, &BLAKE2bPassOfBits, false, "B2SUMS"},
  {u"SM3: ",     "sm3",    &PassOf<TIdHashSM3>,            "SM3",    "",         64,  4,   "sm3",      false,   false, nullptr},
// The xxHash family, seed 0, as xxhsum -H3, -H2, -H1 and -H0 write it (the last column: GNU lines tagged).
  {u"XXH3: ",    "xxh3",   &PassOf<TIdHashXXH3>,           "XXH3",   "",         16,  2,   "xxh3",     false,   false, nullptr, true},
  {u"XXH128: ",  "xxh128", &PassOf<TIdHashXXH128>,         "XXH128", "",         32,  4,   "xxh128",   false,   false, nullptr, false},
  {u"XXH64: ",   "xxh64",  &PassOf<TIdHashXXH64>,          "XXH64",  "",         16,  1,   "xxh64",    false,   false, nullptr, false},
  {u"XXH32: ",   "xxh32",  &PassOf<TIdHashXXH32>,          "XXH32",  "",         8,   3,   "xxh32",    false,   false, nullptr, false},
// cksum's own algorithms, in its decimal forms (the last column), never read back: no extension.
  {u"CKSUM: ",   "crc",    &CksumPassOf<TIdHashCksumCRC, TValueForm::CksumCRC>, "CKSUM", "", 8, 1, "", false, false, nullptr, false, "", TValueForm::CksumCRC},
  {u"SysV sum: ", "sysv",  &CksumPassOf<TIdHashSysVSum, TValueForm::SysVSum>,   "SYSV",  "", 8, 1, "", false, false, nullptr, false, "", TValueForm::SysVSum},
  {u"BSD sum: ", "bsd",    &CksumPassOf<TIdHashBSDSum, TValueForm::BSDSum>,     "BSD",   "", 4, 1, "", false, false, nullptr, false, "", TValueForm::BSDSum},
});
// clang-format on

// Every algorithm of the report.
constexpr std::size_t kAlgorithmCount = kReportAlgorithms.size();
// The window's slots and the default passes: the rows of the listing, the first of the table.
constexpr std::size_t kSlotCount = static_cast<std::size_t>(std::count_if(
    kReportAlgorithms.begin(), kReportAlgorithms.end(), [](const TReportAlgorithm& ARow) { return ARow.FInListing; }));

// The table, for those that iterate it (cppcheck takes the table for a local variable).
// cppcheck-suppress returnReference
constexpr const std::array<TReportAlgorithm, kAlgorithmCount>& ReportAlgorithms() { return kReportAlgorithms; }

// Whether ARow's values are hex digests, which checksum files, --expect and pasted text hold; not
// so for cksum's own algorithms (TValueForm).
constexpr bool HasHexValues(const TReportAlgorithm& ARow) { return ARow.FForm == TValueForm::Hex; }

// Whether ARow's digest length is a parameter (BLAKE2b's -l BITS).
constexpr bool HasVariableLength(const TReportAlgorithm& ARow) { return ARow.FPassOfBits != nullptr; }

// Whether ARow computes a digest of AHexLength hex digits: its own length, or for a row whose
// length is a parameter any whole number of bytes up to it.
constexpr bool HasDigestLength(const TReportAlgorithm& ARow, std::size_t AHexLength) {
  if (AHexLength == ARow.FHexLength) return true;
  return HasVariableLength(ARow) && AHexLength >= 2 && AHexLength < ARow.FHexLength && AHexLength % 2 == 0;
}

// An algorithm and a digest length together, as Botan names "BLAKE2b(256)": what a digest can be
// the value of. A length other than the row's own is read in one place each: the checksum-line
// parser (a digest's digits, a "-BITS" tag) and the command line's -a and -l.
struct TDigestKind {
  std::size_t FSlot = 0;
  std::size_t FHexLength = 0;  // hex digits of its values
  bool operator==(const TDigestKind&) const = default;
};

// ASlot's algorithm at its own length.
constexpr TDigestKind OwnKind(std::size_t ASlot) { return {ASlot, kReportAlgorithms[ASlot].FHexLength}; }
// ASlot's algorithm at AHexLength hex digits; none when it has no such length.
constexpr std::optional<TDigestKind> KindOf(std::size_t ASlot, std::size_t AHexLength) {
  if (ASlot >= kAlgorithmCount || !HasDigestLength(kReportAlgorithms[ASlot], AHexLength)) return std::nullopt;
  return TDigestKind{ASlot, AHexLength};
}

// The pass that computes AKind's values: the one place a pass is made for a length.
inline THashPass PassOfKind(const TDigestKind& AKind) {
  const TReportAlgorithm& row = kReportAlgorithms[AKind.FSlot];
  if (AKind.FHexLength == row.FHexLength || !HasVariableLength(row)) return row.FPass;
  return row.FPassOfBits(AKind.FHexLength * 4);
}

// The slot of the SFV algorithm.
constexpr std::size_t SfvSlot() {
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (kReportAlgorithms[slot].FSfv) return slot;
  }
  return kAlgorithmCount;
}

// The words of a blank-separated field (FAccepts, FExtensions), one call of AEach per word.
constexpr void ForEachWord(std::string_view AWords, const auto& AEach) {
  while (!AWords.empty()) {
    const std::size_t blank = AWords.find(' ');
    if (blank != 0) AEach(AWords.substr(0, blank));
    if (blank == std::string_view::npos) break;
    AWords.remove_prefix(blank + 1);
  }
}

namespace report_algorithms_detail {

constexpr char Upper(char AChar) { return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 32) : AChar; }

// Two tags read alike: the same in any case, with dashes left out.
constexpr bool SameTag(std::string_view A, std::string_view B) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < A.size() && A[i] == '-') ++i;
    while (j < B.size() && B[j] == '-') ++j;
    if (i == A.size() || j == B.size()) return i == A.size() && j == B.size();
    if (Upper(A[i++]) != Upper(B[j++])) return false;
  }
}

}  // namespace report_algorithms_detail

// Whether a checksum file's tag ATag names ARow: its FTag, FName or a word of its FAccepts, in any
// case and with dashes left out ("SHA-1", "sha1" and "SHA1" alike).
constexpr bool AcceptsTag(const TReportAlgorithm& ARow, std::string_view ATag) {
  using report_algorithms_detail::SameTag;
  bool found = SameTag(ATag, ARow.FTag) || SameTag(ATag, ARow.FName);
  ForEachWord(ARow.FAccepts, [&](std::string_view AWord) { found = found || SameTag(ATag, AWord); });
  return found;
}

namespace report_algorithms_detail {

constexpr bool TableIsSound() {
  std::size_t sfv = 0;
  for (std::size_t a = 0; a < kAlgorithmCount; ++a) {
    const TReportAlgorithm& row = kReportAlgorithms[a];
    if (row.FInListing != (a < kSlotCount)) return false;  // the listing's rows first
    if (row.FLabel.size() < 3 || !row.FLabel.ends_with(u": ") || row.FName.empty() || row.FTag.empty()) return false;
    if (row.FHexLength == 0 || row.FTryOrder < 1) return false;
    sfv += row.FSfv ? 1 : 0;
    // Values in cksum's forms: nothing reads them back, so nothing may name them in a file.
    if (!HasHexValues(row) && (row.FInListing || row.FSfv || !row.FExtensions.empty() || HasVariableLength(row)))
      return false;
    for (std::size_t b = 0; b < a; ++b) {
      const TReportAlgorithm& other = kReportAlgorithms[b];
      if (other.FName == row.FName || other.FLabel == row.FLabel) return false;
      if (AcceptsTag(other, row.FTag) || AcceptsTag(other, row.FName) || AcceptsTag(row, other.FTag) ||
          AcceptsTag(row, other.FName)) {
        return false;
      }
      bool shared = false;
      ForEachWord(row.FAccepts, [&](std::string_view AWord) { shared = shared || AcceptsTag(other, AWord); });
      ForEachWord(row.FListNames, [&](std::string_view AWord) {
        ForEachWord(other.FListNames, [&](std::string_view AOther) { shared = shared || SameTag(AWord, AOther); });
      });
      if (shared) return false;
      if (HasHexValues(other) && HasHexValues(row) && other.FHexLength == row.FHexLength &&
          other.FTryOrder == row.FTryOrder) {
        return false;
      }
    }
  }
  return sfv == 1;
}

}  // namespace report_algorithms_detail

static_assert(kSlotCount == 6, "the window's listing has six algorithms");
static_assert(report_algorithms_detail::TableIsSound(),
              "kReportAlgorithms: the listing's rows first; names, labels and tags unique; distinct try "
              "priorities within a digest length; exactly one SFV row; no listing, SFV, extension or "
              "length parameter for cksum's own forms");
