/*
 * Checks how clipboard text is compared with the checksums of the last hashed file, down to the
 * exact sentence shown to the user. A fixed report for the bytes "abc" is paired with one
 * clipboard text at a time and passed to CompareWithReport, and the match flag, matched slots and
 * message are checked. Digests outside the report come from a callback that hashes the same three
 * bytes, so stored and computed values describe one content.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "sums/CompareReport.h"

namespace {

// The report of a file holding "abc".
TLastReport Abc(std::u16string AName = u"abc.txt") {
  // Position is the slot number: 0 CRC16, 1 CRC32, 2 MD2, 3 MD4, 4 MD5, 5 SHA-1. Reordering these
  // values would break the slots and algorithm names expected below.
  return {std::move(AName),
          {u"9738", u"352441C2", u"DA853B0D3F88D99B30283A69E6DED6BB", u"A448017AAF21D8525FC10AE87AA6729D",
           u"900150983CD24FB0D6963F7D28E17F72", u"A9993E364706816ABA3E25717850C26C9CD0D89D"}};
}

}  // namespace

// Table-driven, one row per clipboard text. The row tagged MD4 carries the value stored in slot 4,
// the MD5, so it would match untagged; the tag confines the comparison to slot 3 and it fails.
TEST(CompareReport, EachFormOfChecksumMatchesItsValueOrSaysWhichDigestMatchedNone) {
  const struct {
    const char* FText;
    bool FMatch;
    // Slots that matched, in ascending order; empty when the comparison fails, even if some values
    // of a listing agree. Numbers from 6 up are algorithms the report does not store, such as 7
    // for SHA-256.
    std::vector<std::size_t> FSlots;
    // nullptr stands for the shared noChecksum text, for input that holds no usable digest.
    const char* FMessage;
  } cases[] = {
      // 32 digits: MD5 first, then MD4, then MD2
      {"da853b0d3f88d99b30283a69e6ded6bb", true, {2}, "The clipboard holds the MD2 of \"abc.txt\"."},
      {"90:01:50:98:3C:D2:4F:B0:D6:96:3F:7D:28:E1:7F:72", true, {4}, "The clipboard holds the MD5 of \"abc.txt\"."},
      {"\xEF\xBB\xBF"
       "9738\r\n",
       true,
       {0},
       "The clipboard holds the CRC16 of \"abc.txt\"."},
      // a tag names the one algorithm compared
      {"MD4 (abc.txt) = 900150983cd24fb0d6963f7d28e17f72",
       false,
       {},
       "The clipboard's digest 900150983CD24FB0D6963F7D28E17F72 matches none of the six checksums of \"abc.txt\"."},
      // the listing as Copy Clip gives it: every value must match
      {"File name: elsewhere.txt\r\nFile size: 3 bytes\r\nCRC16: 9738\r\nCRC32: 352441C2\r\n"
       "MD2: DA853B0D3F88D99B30283A69E6DED6BB\r\nMD4: A448017AAF21D8525FC10AE87AA6729D\r\n"
       "MD5: 900150983CD24FB0D6963F7D28E17F72\r\nSHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D\r\n",
       true,
       {0, 1, 2, 3, 4, 5},
       "The clipboard holds the CRC16, CRC32, MD2, MD4, MD5 and SHA-1 of \"abc.txt\"."},
      {"File name: abc.txt\nFile size: 3 bytes\nCRC32: 352441C2\nMD5: 900150983CD24FB0D6963F7D28E17F73\n",
       false,
       {},
       "The clipboard's checksums do not all match those of \"abc.txt\": its MD5 900150983CD24FB0D6963F7D28E17F73 "
       "differs."},
      // SHA-2: computed on demand, and named whether or not it matches
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       true,
       {7},
       "The clipboard holds the SHA-256 of \"abc.txt\"."},
      {"SHA512 (x) = "
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f",
       true,
       {9},
       "The clipboard holds the SHA-512 of \"abc.txt\"."},
      {"SHA256 (x) = e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       false,
       {},
       "The clipboard's digest E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855 is not the SHA-256 "
       "of \"abc.txt\"."},
      // untagged, every algorithm of 64 digits is tried: BLAKE3 after SHA-256
      {"6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d84",
       false,
       {},
       "The clipboard's digest 6437B3AC38465133FFB63B75273A8DB548C558465D79DB03FD359C6CD5BD9D84 is not the "
       "SHA-256, BLAKE3, SHA3-256 or SM3 of \"abc.txt\"."},
      {"6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85",
       true,
       {15},
       "The clipboard holds the BLAKE3 of \"abc.txt\"."},
      // a BLAKE2b digest of 256 bits is compared with BLAKE2b computed at that length
      {"BLAKE2b-256 (x) = bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319",
       true,
       {16},
       "The clipboard holds the BLAKE2b of \"abc.txt\"."},
      // no digest of any algorithm here: other lengths, text, several digests on one line, nothing
      {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b8", false, {}, nullptr},
      {"abc.txt", false, {}, nullptr},
      {"9738 352441C2 extra", false, {}, nullptr},
      {"", false, {}, nullptr},
  };
  const std::string noChecksum =
      "The clipboard holds no checksum to compare: copy a digest in hexadecimal (CRC16, CRC32, MD2, MD4, MD5, SHA-1, "
      "SHA-224, SHA-256, SHA-384, SHA-512, SHA3-224, SHA3-256, SHA3-384, SHA3-512, CRC32C, BLAKE3, BLAKE2b, SM3, XXH3, "
      "XXH128, XXH64 or XXH32) or one line of a checksum file.";
  for (const auto& c : cases) {
    // Fresh for each row, so the slots recorded by the callback belong to that row alone.
    std::vector<std::size_t> computed;
    // The callback hashes by running the pass it is given, so details such as BLAKE2b's 256-bit
    // length have to come with the pass. Each call builds its own stream, as an untagged digest of
    // 64 digits can need several algorithms.
    const TComparison result =
        CompareWithReport(c.FText, Abc(), [&computed](std::size_t ASlot, const THashPass& APass) {
          computed.push_back(ASlot);
          TMemoryStream abc;
          abc.Write("abc", 3);
          return APass(abc, {});
        });
    EXPECT_EQ(result.FMatch, c.FMatch) << c.FText;
    EXPECT_EQ(result.FSlots, c.FSlots) << c.FText;
    EXPECT_EQ(StringToUTF8(result.FMessage), c.FMessage ? c.FMessage : noChecksum) << c.FText;
    // Rows answered from the report alone leave the list empty and pass without a check.
    for (const std::size_t slot : computed) EXPECT_GE(slot, kSlotCount) << c.FText;  // the six are not recomputed
  }
}

TEST(CompareReport, NoReportYetAndControlCharactersInTheName) {
  // A valid digest is used so that the missing report is the only reason for the message.
  EXPECT_EQ(StringToUTF8(CompareWithReport("9738", std::nullopt).FMessage),
            "There is no report to compare the clipboard with yet: hash a file first.");
  // The newline must appear as the two characters \n, and the lone surrogate 0xDC9B as \x9B, its
  // low byte. No callback is needed because 9738 is found in slot 0.
  EXPECT_EQ(StringToUTF8(CompareWithReport("9738", Abc(u"a\nb\xDC9B")).FMessage),
            "The clipboard holds the CRC16 of \"a\\nb\\x9B\".");
}
