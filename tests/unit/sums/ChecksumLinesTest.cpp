// Checksum lines: each format recognised and parsed from what the real tools write, the lines we
// write read back, digests matched to algorithms by length, names resolved.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "sums/ChecksumNames.h"
#include "sums/ChecksumParser.h"
#include "sums/ChecksumWrite.h"
#include "sums/DigestText.h"
#include "sums/NameEscape.h"
#include "sums/PastedChecksum.h"

namespace {

// The tables below are built from this helper, and ASSERT_TRUE cannot be used in a function that
// returns a value. An unknown tag therefore records a failure through EXPECT_TRUE and goes on with
// slot 0, so a mistyped name shows up in the output by its tag instead of ending the program on an
// empty optional.
std::size_t Slot(std::string_view AName) {
  const auto slot = SlotForTag(AName);
  EXPECT_TRUE(slot.has_value()) << AName;
  return slot.value_or(0);
}

// The order of the names is kept, since the tests compare whole vectors: the first slot is the
// algorithm the parser is expected to put first among the candidates, and swapping two names here
// makes a comparison fail.
std::vector<std::size_t> Slots(std::initializer_list<std::string_view> ANames) {
  std::vector<std::size_t> slots;
  for (const auto name : ANames) slots.push_back(Slot(name));
  return slots;
}

// Upper case on purpose: the parser is expected to give every digest in upper case, whichever case
// the line had. These are the MD5 and SHA-1 of "abc", but the tables also put the MD5 value under
// MD4 and MD2 tags, because parsing looks at a digest's length and digits and cannot tell whether
// it is the right one.
constexpr std::string_view kMd5 = "900150983CD24FB0D6963F7D28E17F72";
constexpr std::string_view kSha1 = "A9993E364706816ABA3E25717850C26C9CD0D89D";

// One line and the single entry it must give. FSlots holds more than one slot when the line has no
// tag and several algorithms share the digest's length: 32 digits give md5, md4, md2 and xxh128 in
// that order, while a tag such as "MD4" leaves one.
struct TEntryCase {
  std::string FLine;
  TSumFormat FFormat;
  std::string FName;
  std::vector<std::size_t> FSlots;
  std::string FHex;
};

// Lines as md5sum, sha1sum, cksum --tag, rhash --bsd and rhash --sfv write them, and the variants
// they accept.
TEST(ChecksumParser, ReadsEveryFormat) {
  // The rows pin where a name starts and ends. In a GNU line two characters part digest and name,
  // so the third blank of "352441c2   lead" belongs to the name. In a BSD line the last ") = "
  // ends the name, so "sha1 (a (1)) = x) = a999..." names "a (1)) = x". In an SFV line the last
  // blank is the separator, and a second one before it stays in the name. A leading backslash says
  // that the name is escaped, and a byte order mark before the digest or a CR at the end is
  // dropped.
  const std::vector<TEntryCase> cases = {
      {"900150983cd24fb0d6963f7d28e17f72  abc.txt", TSumFormat::Gnu, "abc.txt", Slots({"md5", "md4", "md2", "xxh128"}),
       std::string(kMd5)},
      {"900150983CD24FB0D6963F7D28E17F72 *abc.txt", TSumFormat::Gnu, "abc.txt", Slots({"md5", "md4", "md2", "xxh128"}),
       std::string(kMd5)},
      {"a9993e364706816aba3e25717850c26c9cd0d89d  sub dir/ name ", TSumFormat::Gnu, "sub dir/ name ", Slots({"sha1"}),
       std::string(kSha1)},
      {"9738  x", TSumFormat::Gnu, "x", Slots({"crc16"}), "9738"},
      {"352441c2   lead", TSumFormat::Gnu, " lead", Slots({"crc32", "crc32c", "xxh32"}), "352441C2"},
      {"\\900150983cd24fb0d6963f7d28e17f72  a\\\\b\\nc\\r", TSumFormat::Gnu, "a\\b\nc\r",
       Slots({"md5", "md4", "md2", "xxh128"}), std::string(kMd5)},
      {"MD5 (abc.txt) = 900150983cd24fb0d6963f7d28e17f72", TSumFormat::Bsd, "abc.txt", Slots({"md5"}),
       std::string(kMd5)},
      {"MD4   (abc.txt) = 900150983cd24fb0d6963f7d28e17f72", TSumFormat::Bsd, "abc.txt", Slots({"md4"}),
       std::string(kMd5)},
      {"sha1 (a (1)) = x) = a9993e364706816aba3e25717850c26c9cd0d89d", TSumFormat::Bsd, "a (1)) = x", Slots({"sha1"}),
       std::string(kSha1)},
      {"\\CRC16 (a\\nb) = 9738", TSumFormat::Bsd, "a\nb", Slots({"crc16"}), "9738"},
      {"MD2 (x) = 900150983cd24fb0d6963f7d28e17f72", TSumFormat::Bsd, "x", Slots({"md2"}), std::string(kMd5)},
      {"SHA-1 (x) = a9993e364706816aba3e25717850c26c9cd0d89d", TSumFormat::Bsd, "x", Slots({"sha1"}),
       std::string(kSha1)},
      {"abc.txt 352441C2", TSumFormat::Sfv, "abc.txt", Slots({"crc32"}), "352441C2"},
      {" name with  blanks  352441c2", TSumFormat::Sfv, " name with  blanks ", Slots({"crc32"}), "352441C2"},
      // One blank or a tab, as md5 -r writes; the same line in a file named .sfv is SFV's (below).
      {"0123456789abcdef0123456789abcdef 352441C2", TSumFormat::Gnu, "352441C2", Slots({"md5", "md4", "md2", "xxh128"}),
       "0123456789ABCDEF0123456789ABCDEF"},
      {"900150983cd24fb0d6963f7d28e17f72\t*x", TSumFormat::Gnu, "*x", Slots({"md5", "md4", "md2", "xxh128"}),
       std::string(kMd5)},
      // OpenSSL's lines, newer cksum's family tags, base64 digests.
      {"MD5(a (1))= 900150983cd24fb0d6963f7d28e17f72", TSumFormat::Bsd, "a (1)", Slots({"md5"}), std::string(kMd5)},
      {"SHA2-256(x)= ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", TSumFormat::Bsd, "x",
       Slots({"sha256"}), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"SHA2-224 (x) = 23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7", TSumFormat::Bsd, "x",
       Slots({"sha224"}), "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7"},
      {"MD5 (x) = kAFQmDzST7DWlj99KOF/cg==", TSumFormat::Bsd, "x", Slots({"md5"}), std::string(kMd5)},
      {"SHA1 (x) = qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", TSumFormat::Bsd, "x", Slots({"sha1"}), std::string(kSha1)},
      {"900150983cd24fb0d6963f7d28e17f72  0123456789abcdef0123456789abcdef01234567", TSumFormat::Gnu,
       "0123456789abcdef0123456789abcdef01234567", Slots({"md5", "md4", "md2", "xxh128"}), std::string(kMd5)},
      // xxhsum: 16 digits are XXH64 or XXH3, and -H3 tags its lines.
      {"44bc2cf5ad770999  abc", TSumFormat::Gnu, "abc", Slots({"xxh64", "xxh3"}), "44BC2CF5AD770999"},
      {"XXH3 (abc) = 78af5f94892f3950", TSumFormat::Bsd, "abc", Slots({"xxh3"}), "78AF5F94892F3950"},
      // SHA-2 as sha224sum ... sha512sum and cksum -a sha256 [--untagged] write it; untagged, SHA-3 of
      // the same length is tried next.
      {"23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7  abc.txt", TSumFormat::Gnu, "abc.txt",
       Slots({"sha224", "sha3-224"}), "23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7"},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc.txt", TSumFormat::Gnu, "abc.txt",
       Slots({"sha256", "blake3", "sha3-256", "sm3"}),
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7  abc.txt",
       TSumFormat::Gnu, "abc.txt", Slots({"sha384", "sha3-384"}),
       "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
      {"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f  abc.txt",
       TSumFormat::Gnu, "abc.txt", Slots({"sha512", "blake2b", "sha3-512"}),
       "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80"
       "E2A9AC94FA54CA49F"},
      {"SHA256 (abc.txt) = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", TSumFormat::Bsd,
       "abc.txt", Slots({"sha256"}), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"SHA512 (abc.txt) = "
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f",
       TSumFormat::Bsd, "abc.txt", Slots({"sha512"}),
       "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80"
       "E2A9AC94FA54CA49F"},
      // b2sum -l 256 --tag: the length after the tag.
      {"BLAKE2b-256 (abc.txt) = bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319", TSumFormat::Bsd,
       "abc.txt", Slots({"blake2b"}), "BDDD813C634239723171EF3FEE98579B94964E3BB1CB3E427262C8C068D52319"},
      {"SM3 (abc.txt) = 66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0", TSumFormat::Bsd, "abc.txt",
       Slots({"sm3"}), "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0"},
      {"\xEF\xBB\xBF"
       "9738  bom\r",
       TSumFormat::Gnu, "bom", Slots({"crc16"}), "9738"},
  };
  // Each row gets a parser of its own, because counters and an open listing block live in the
  // parser and would leak from one line into the next.
  for (const auto& c : cases) {
    TChecksumParser parser;
    std::vector<TSumEntry> entries;
    parser.AddLine(c.FLine, entries);
    parser.Finish(entries);
    // ASSERT and not EXPECT: the lines below index the first entry and its first digest, which
    // would be out of range if the line had been refused.
    ASSERT_EQ(entries.size(), 1U) << c.FLine;
    EXPECT_EQ(entries[0].FFormat, c.FFormat) << c.FLine;
    EXPECT_EQ(entries[0].FName, c.FName) << c.FLine;
    ASSERT_EQ(entries[0].FDigests.size(), 1U) << c.FLine;
    // Slots and digits are compared as one value, so a wrong order of candidates fails just as
    // wrong digits do. This also shows that base64 digests come out as upper-case hex:
    // "kAFQmDzST7DWlj99KOF/cg==" must equal kMd5.
    EXPECT_EQ(entries[0].FDigests[0], (TSumDigest{c.FSlots, c.FHex})) << c.FLine;
    // Both counts are unsigned, so a sum of 0 means that neither was raised: a line that gave an
    // entry must not be counted as bad as well.
    EXPECT_EQ(parser.MalformedCount() + parser.UnknownCount(), 0U) << c.FLine;
  }
}

TEST(ChecksumParser, CountsWhatItCannotCheck) {
  // FMalformed and FUnknown are two separate outcomes: a line that is broken, and a well-formed
  // line whose algorithm is not supported. Comments and blank lines are neither, so they have 0
  // and an empty name.
  struct TCase {
    std::string FLine;
    std::size_t FMalformed;
    std::string FUnknown;
  };
  // In base64, 16 bytes fill 22 digits, which carry 132 bits, so the last 4 bits must be zero. The
  // final "g" is 100000 and passes, while "h" is 100001 and makes the line malformed. The name
  // with a zero byte is built with an explicit length of 9, because a plain literal would end at
  // that byte. BLAKE2b-252 is no whole number of bytes, so the tag itself counts as unknown,
  // whereas BLAKE2b-256 with 62 digits is a known tag with a bad value.
  const std::vector<TCase> cases = {
      {"900150983cd24fb0d6963f7d28e17f7  short", 1, ""},  // 31 digits: no algorithm has them
      {"MD5 (x) = kAFQmDzST7DWlj99KOF/cg=", 1, ""},       // base64 one digit short
      {"MD5 (x) = kAFQmDzST7DWlj99KOF/ch==", 1, ""},      // bits past the digest
      {"SHA2-256 (x) = 01", 1, ""},
      {"900150983cd24fb0d6963f7d28e17f72  ", 1, ""},  // no name
      {"MD5 (x) = 900150983cd24fb0d6963f7d28e17f", 1, ""},
      {"MD5 (x) = 900150983cd24fb0d6963f7d28e17fzz", 1, ""},
      {"\\900150983cd24fb0d6963f7d28e17f72  bad\\t", 1, ""},  // no such escape
      {"\\900150983cd24fb0d6963f7d28e17f72  end\\", 1, ""},
      {std::string("9738  a\0b", 9), 1, ""},
      {"name 352441C", 1, ""},
      {"just words", 1, ""},
      {"BLAKE2s (x) = 508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982", 0, "BLAKE2s"},
      // BLAKE2b's own tag is 512 bits; another length is written after it, in whole bytes.
      {"BLAKE2b (x) = bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319", 1, ""},
      {"BLAKE2b-252 (x) = bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d5231", 0, "BLAKE2b-252"},
      {"BLAKE2b-256 (x) = bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d523", 1, ""},
      {"SHA256 (x) = 01", 1, ""},  // a tag of ours with a value of the wrong length
      {"RIPEMD160 (x) = 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", 0, "RIPEMD160"},
      {"# a comment", 0, ""},
      {"; an SFV comment", 0, ""},
      {"   ", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    TChecksumParser parser;
    std::vector<TSumEntry> entries;
    parser.AddLine(c.FLine, entries);
    parser.Finish(entries);
    EXPECT_TRUE(entries.empty()) << c.FLine;
    EXPECT_EQ(parser.MalformedCount(), c.FMalformed) << c.FLine;
    // At most one unknown line is expected, since each row feeds the parser a single line. An
    // empty FUnknown stands for "none", which is why the lookup by name is made only when it is
    // set.
    EXPECT_EQ(parser.UnknownCount(), c.FUnknown.empty() ? 0U : 1U) << c.FLine;
    if (!c.FUnknown.empty()) {
      EXPECT_EQ(parser.UnknownAlgorithms().count(c.FUnknown), 1U) << c.FLine;
    }
  }
  // The same kind of line is a good CRC16 entry in the test above. With the third argument true it
  // must give no entry and count as malformed, so that a name missing its end is not looked up as
  // if it were whole.
  TChecksumParser parser;
  std::vector<TSumEntry> entries;
  parser.AddLine("9738  cut", entries, true);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(parser.MalformedCount(), 1U);
}

// The input decides how many different names turn up, so the map that holds them has a limit,
// while the total count goes on. The 100 names and the second ALG0 make 101 lines, the map stops
// at kMaxUnknownNames, and ALG0, which got in early, still rises to 2 after the map is full.
TEST(ChecksumParser, UnknownAlgorithmNamesAreBounded) {
  TChecksumParser parser;
  std::vector<TSumEntry> entries;
  for (int i = 0; i < 100; ++i) parser.AddLine("ALG" + std::to_string(i) + " (x) = 00", entries);
  parser.AddLine("ALG0 (y) = 00", entries);
  EXPECT_EQ(parser.UnknownCount(), 101U);
  EXPECT_EQ(parser.UnknownAlgorithms().size(), TChecksumParser::kMaxUnknownNames);
  EXPECT_EQ(parser.UnknownAlgorithms().at("ALG0"), 2U);
}

// The listing as the window's Copy Clip gives it (CR LF) and as the command-line tool prints it.
TEST(ChecksumParser, ReadsListingBlocks) {
  const std::vector<std::string> lines = {
      "File name: abc.txt",
      "File size: 3 bytes",
      "CRC16: 9738",
      "CRC32: 352441C2",
      "MD2: DA853B0D3F88D99B30283A69E6DED6BB",
      "MD4: A448017AAF21D8525FC10AE87AA6729D",
      "MD5: 900150983CD24FB0D6963F7D28E17F72",
      "SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D",
      "",
      "File name:  two blanks ",  // names keep their blanks
      "File size: 0 bytes",
      "MD5: d41d8cd98f00b204e9800998ecf8427e",
      "SHA-256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "BLAKE2b: 0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8",  // written with -l 256
      "RIPEMD-160: 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",                       // not ours: counted
      "File name: sub/next",                                                        // a block ends at the next one
      "CRC32: 00000000",
      "9738  gnu after a block",
  };
  // The whole listing is read twice, once with bare lines and once with a CR left at the end of
  // each, and must give the same entries. With the CR the empty line is "\r", which still has to
  // end a block.
  for (const std::string_view ending : {"", "\r"}) {
    TChecksumParser parser;
    std::vector<TSumEntry> entries;
    for (const auto& line : lines) parser.AddLine(line + std::string(ending), entries);
    // The GNU line has already closed the last block, but Finish belongs to the order of calls:
    // AddLine for each line, then Finish once, and the entries and counts are read after that.
    parser.Finish(entries);
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(entries[0].FFormat, TSumFormat::Listing);
    EXPECT_EQ(entries[0].FName, "abc.txt");
    EXPECT_EQ(entries[0].FSize, 3);
    EXPECT_EQ(entries[0].FLine, 1U);
    // The first block lists one value for each of the first kSlotCount slots in table order, so a
    // digest's position equals its slot. The loop and the index 5 for SHA-1 rely on this; a new
    // order of the listing or of the table has to change them too.
    ASSERT_EQ(entries[0].FDigests.size(), kSlotCount);  // the window's six
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(entries[0].FDigests[slot].FSlots, std::vector<std::size_t>{slot});
    }
    EXPECT_EQ(entries[0].FDigests[5].FHex, kSha1);
    // One blank after the colon is the separator. "File name:  two blanks " has two, so the second
    // stays in the name, as does the blank at the end.
    EXPECT_EQ(entries[1].FName, " two blanks ");
    EXPECT_EQ(entries[1].FSize, 0);
    // The RIPEMD-160 line is left out of the entry and counted as unknown, without spoiling the
    // other three values. The BLAKE2b value has 64 digits instead of the 128 of its full length:
    // the label settles the algorithm and the digits settle the length.
    EXPECT_EQ(entries[1].FDigests,
              (std::vector<TSumDigest>{
                  {Slots({"md5"}), "D41D8CD98F00B204E9800998ECF8427E"},
                  {Slots({"sha256"}), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
                  {Slots({"blake2b"}), "0E5751C026E543B2E8AB2EB06099DAA1D1E5DF47778F7787FAAB45CDF12FE3A8"}}));
    EXPECT_EQ(entries[2].FName, "sub/next");
    // A block without a size line has no size at all, which differs from the 0 of the block before
    // it: an empty file has a size to compare, this one has none.
    EXPECT_FALSE(entries[2].FSize.has_value());
    EXPECT_EQ(entries[3].FFormat, TSumFormat::Gnu);
    EXPECT_EQ(entries[3].FLine, 18U);
    EXPECT_EQ(parser.MalformedCount(), 0U);
    EXPECT_EQ(parser.UnknownAlgorithms().count("RIPEMD-160"), 1U);
  }
}

// However many lines a bad block has, it must count once, so that the number tells how many files
// could not be checked and not how many lines. One bad value drops the whole block, and the size
// has to stand before the digests.
TEST(ChecksumParser, ABrokenListingBlockIsOneMalformedEntry) {
  const std::vector<std::vector<std::string>> blocks = {
      {"File name: x", "File size: 3 bytes"},                     // nothing to compare
      {"File name: x", "File size: three bytes", "CRC16: 9738"},  // a size that is no number
      {"File name: x", "File size: -3 bytes", "CRC16: 9738"},
      {"File name: x", "CRC16: 973"},  // a value of the wrong length
      {"File name: x", "BLAKE2b: 0E5"},
      {"File name: x", "CRC16: 9738", "File size: 3 bytes"},
      {"File name: ", "CRC16: 9738"},
  };
  for (const auto& block : blocks) {
    TChecksumParser parser;
    std::vector<TSumEntry> entries;
    for (const auto& line : block) parser.AddLine(line, entries);
    // The first block is faulty only because no digest follows, and nothing but the end of the
    // input can tell that. Finish closes the open block and judges it; without the call the block
    // would still be waiting.
    parser.Finish(entries);
    // The second line is used as the label because nearly all the blocks begin with the same "File
    // name: x".
    EXPECT_TRUE(entries.empty()) << block[1];
    EXPECT_EQ(parser.MalformedCount(), 1U) << block[1];
  }
}

// MD5, MD4, MD2 and XXH128 all have 32 digits, so the list's own name is the hint that picks one.
// Letter case is ignored, only the last part of the path counts ("a.md4/sums" gives no hint), and
// a hint for an algorithm of another length, such as .sha1, leaves all four candidates.
TEST(ChecksumParser, TheListsExtensionSettlesA32DigitDigest) {
  const std::vector<std::pair<std::string, std::vector<std::size_t>>> cases = {
      {"", Slots({"md5", "md4", "md2", "xxh128"})},
      {"SUMS", Slots({"md5", "md4", "md2", "xxh128"})},
      {"MD5SUMS", Slots({"md5"})},  // a list name settles it as an extension does
      {"dir/md5sums", Slots({"md5"})},
      {"/var/lib/dpkg/info/coreutils.md5sums", Slots({"md5"})},
      {"MD5SUMS.txt", Slots({"md5", "md4", "md2", "xxh128"})},
      {"SHA256SUMS", Slots({"md5", "md4", "md2", "xxh128"})},
      {"sums.md5", Slots({"md5"})},
      {"dir/sums.MD4", Slots({"md4"})},
      {"sums.md2", Slots({"md2"})},
      {"sums.xxh128", Slots({"xxh128"})},
      {"sums.sha1", Slots({"md5", "md4", "md2", "xxh128"})},
      {"a.md4/sums", Slots({"md5", "md4", "md2", "xxh128"})},
  };
  for (const auto& [list, slots] : cases) {
    // The rule is checked twice, directly here and then through a parser built with the same list
    // name, so that a parser which failed to pass its name on would be noticed.
    EXPECT_EQ(SlotsForDigestLength(32, list), slots) << list;
    TChecksumParser parser(list);
    std::vector<TSumEntry> entries;
    parser.AddLine("900150983cd24fb0d6963f7d28e17f72  x", entries);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].FDigests[0].FSlots, slots) << list;
  }
  // A hint that does not fit the length is passed over and does not empty the result: 40 digits in
  // "x.md5" are still SHA-1. Only a length no algorithm has, such as 31 or 0, gives an empty list.
  EXPECT_EQ(SlotsForDigestLength(40, "x.md5"), Slots({"sha1"}));
  EXPECT_EQ(SlotsForDigestLength(64, "SHA256SUMS"), Slots({"sha256"}));
  EXPECT_EQ(SlotsForDigestLength(64, "B3SUMS"), Slots({"blake3"}));
  EXPECT_EQ(SlotsForDigestLength(128, "sha512sums"), Slots({"sha512"}));
  EXPECT_EQ(SlotsForDigestLength(64, "B2SUMS"), Slots({"blake2b"}));  // BLAKE2b-256, as b2sum -l 256 writes
  EXPECT_EQ(SlotsForDigestLength(16, "x.xxh3"), Slots({"xxh3"}));
  EXPECT_EQ(SlotsForDigestLength(8, "x.xxh32"), Slots({"xxh32"}));
  EXPECT_TRUE(SlotsForDigestLength(31).empty());
  EXPECT_TRUE(SlotsForDigestLength(0).empty());
}

// BLAKE2b's length is a parameter: a .b2 file or a check with -l (the length in hex digits here)
// makes an untagged digest of any whole number of bytes up to 64 BLAKE2b's, as b2sum reads it.
TEST(ChecksumParser, AnUntaggedDigestIsBLAKE2bsAtItsLengthInAB2FileOrWithALength) {
  // FHexLength is the length of the digest read, and FVariable is the length asked for in hex
  // digits, with 0 for none. The two are separate so that a row can make them disagree.
  struct TCase {
    std::size_t FHexLength;
    std::string FList;
    std::size_t FVariable;
    std::vector<std::size_t> FSlots;
  };
  // With 64 asked for, a digest of 64 digits is BLAKE2b's alone, but one of 40 digits does not
  // match and falls back to SHA-1. In a .b2 file, 130 digits are 65 bytes and exceed the 64-byte
  // limit, and 3 digits are no whole number of bytes, so both give nothing. Six digits would do
  // there, but without the .b2 name no algorithm has that length.
  const TCase cases[] = {
      {128, "", 0, Slots({"sha512", "blake2b", "sha3-512"})},
      {128, "sums.b2", 0, Slots({"blake2b"})},
      {64, "", 0, Slots({"sha256", "blake3", "sha3-256", "sm3"})},
      {64, "sums.blake2b", 0, Slots({"blake2b"})},
      {64, "", 64, Slots({"blake2b"})},
      {64, "sums.sm3", 0, Slots({"sm3"})},
      {32, "sums.B2", 0, Slots({"blake2b"})},
      {2, "sums.b2", 0, Slots({"blake2b"})},
      {40, "", 40, Slots({"blake2b"})},
      {40, "", 64, Slots({"sha1"})},
      {130, "sums.b2", 0, {}},
      {3, "sums.b2", 0, {}},
      {6, "", 0, {}},
  };
  for (const auto& c : cases) {
    // An empty optional means that no length was asked for, which is not the same as a length of
    // 0, so the 0 of the table must not reach KindOf.
    const auto length = c.FVariable == 0 ? std::optional<TDigestKind>() : KindOf(Slot("blake2b"), c.FVariable);
    EXPECT_EQ(SlotsForDigestLength(c.FHexLength, c.FList, length), c.FSlots) << c.FHexLength << " " << c.FList;
  }
}

// In a ".sfv" file "NAME HEX" is the first reading: a name of hex digits is not taken for a digest.
TEST(ChecksumParser, AnSfvFileReadsSfvFirst) {
  // This line fits two formats: eight hex digits and a name, or a name and a CRC32. Read as GNU,
  // the name is "352441C2". Read as SFV, the last blank is the separator and the name is "0123abcd
  // ", with the other blank kept.
  const std::string line = "0123abcd  352441C2";
  for (const auto& [list, format, name] : std::vector<std::tuple<std::string, TSumFormat, std::string>>{
           {"files.sfv", TSumFormat::Sfv, "0123abcd "}, {"SUMS", TSumFormat::Gnu, "352441C2"}}) {
    TChecksumParser parser(list);
    std::vector<TSumEntry> entries;
    parser.AddLine(line, entries);
    ASSERT_EQ(entries.size(), 1U) << list;
    EXPECT_EQ(entries[0].FFormat, format) << list;
    EXPECT_EQ(entries[0].FName, name) << list;
  }
}

// What a user pastes into the window: a line of any format, a listing, or a digest alone.
TEST(ParseChecksumText, ReadsOneLineOrABareDigest) {
  // FName is empty for a digest pasted alone, whose format is Bare, so a caller has to expect an
  // entry without a name.
  struct TCase {
    std::string FText;
    TSumFormat FFormat;
    std::string FName;
    std::vector<std::size_t> FSlots;
    std::string FHex;
  };
  // Digests are often shown in groups, so blanks and colons between digits are dropped before the
  // length is judged: "90:01:50:..." comes down to the same 32 digits. A lone digest may have a
  // label, as in "MD4: 9001...", which then settles the algorithm as a tag does.
  const std::vector<TCase> cases = {
      {"900150983cd24fb0d6963f7d28e17f72", TSumFormat::Bare, "", Slots({"md5", "md4", "md2", "xxh128"}),
       std::string(kMd5)},
      {"  90:01:50:98:3c:d2:4f:b0:d6:96:3f:7d:28:e1:7f:72\r\n", TSumFormat::Bare, "",
       Slots({"md5", "md4", "md2", "xxh128"}), std::string(kMd5)},
      {"90015098 3cd24fb0 d6963f7d 28e17f72", TSumFormat::Bare, "", Slots({"md5", "md4", "md2", "xxh128"}),
       std::string(kMd5)},
      {"a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d\n", TSumFormat::Bare, "", Slots({"sha1"}), std::string(kSha1)},
      {"9738", TSumFormat::Bare, "", Slots({"crc16"}), "9738"},
      {"MD4: 900150983CD24FB0D6963F7D28E17F72", TSumFormat::Bare, "", Slots({"md4"}), std::string(kMd5)},
      {"\xEF\xBB\xBF"
       "352441c2",
       TSumFormat::Bare, "", Slots({"crc32", "crc32c", "xxh32"}), "352441C2"},
      {"900150983cd24fb0d6963f7d28e17f72  abc.txt\n", TSumFormat::Gnu, "abc.txt",
       Slots({"md5", "md4", "md2", "xxh128"}), std::string(kMd5)},
      {"SHA1 (abc.txt) = a9993e364706816aba3e25717850c26c9cd0d89d", TSumFormat::Bsd, "abc.txt", Slots({"sha1"}),
       std::string(kSha1)},
      {"abc.txt 352441C2", TSumFormat::Sfv, "abc.txt", Slots({"crc32"}), "352441C2"},
      {"File name: abc.txt\r\nFile size: 3 bytes\r\nCRC16: 9738\r\n", TSumFormat::Listing, "abc.txt", Slots({"crc16"}),
       "9738"},
  };
  for (const auto& c : cases) {
    const auto entry = ParseChecksumText(c.FText);
    ASSERT_TRUE(entry.has_value()) << c.FText;
    EXPECT_EQ(entry->FFormat, c.FFormat) << c.FText;
    EXPECT_EQ(entry->FName, c.FName) << c.FText;
    ASSERT_FALSE(entry->FDigests.empty()) << c.FText;
    EXPECT_EQ(entry->FDigests[0], (TSumDigest{c.FSlots, c.FHex})) << c.FText;
  }
  // The optional second argument is a file name that serves as a hint just as it does for a
  // parser: ".md2" narrows the four candidates to one.
  EXPECT_EQ(ParseChecksumText("900150983cd24fb0d6963f7d28e17f72", "x.md2")->FDigests[0].FSlots, Slots({"md2"}));
  // The text must hold exactly one checksum. "9738" alone is accepted above, yet "9738\n9738" is
  // refused because nothing says which of the two is meant. "90015" has a length no algorithm
  // uses, and "MD5: 9001" has one that its label does not allow.
  for (const std::string text :
       {"", "\n\n", "hello", "90015", "MD5: 9001", "12:zz", "BLAKE2b (x) = 00", "9738\n9738"}) {
    EXPECT_FALSE(ParseChecksumText(text).has_value()) << text;
  }
}

// The result is in upper case and its length is not judged here: "ab:CD 0f\t9" gives the seven
// digits ABCD0F9. Any other character refuses the whole text instead of being skipped, so "0x12"
// does not turn into 012, and a text with no digits at all gives nothing.
TEST(NormalizedDigest, DropsBlanksAndColonsOnly) {
  EXPECT_EQ(NormalizedDigest("ab:CD 0f\t9"), "ABCD0F9");
  EXPECT_EQ(NormalizedDigest(" : "), std::nullopt);
  EXPECT_EQ(NormalizedDigest("ab-cd"), std::nullopt);
  EXPECT_EQ(NormalizedDigest("0x12"), std::nullopt);
}

// Written lines, each read back by the parser into the same name and digest.
TEST(ChecksumWriter, WritesAsCoreutilsAndRHashDoAndReadsItBack) {
  struct TCase {
    std::string FName;
    std::string FGnu;
    std::string FBsd;
  };
  // A backslash, LF or CR in a name is escaped, and the line then begins with a backslash to say
  // so. Blanks, brackets and the byte E9, which is not valid UTF-8 on its own, are written as they
  // are, since a file name is just bytes and has to come back unchanged.
  const std::vector<TCase> cases = {
      {"abc.txt", "900150983cd24fb0d6963f7d28e17f72  abc.txt\n", "MD5 (abc.txt) = 900150983cd24fb0d6963f7d28e17f72\n"},
      {"a\\b", "\\900150983cd24fb0d6963f7d28e17f72  a\\\\b\n", "\\MD5 (a\\\\b) = 900150983cd24fb0d6963f7d28e17f72\n"},
      {"x\ny\r", "\\900150983cd24fb0d6963f7d28e17f72  x\\ny\\r\n",
       "\\MD5 (x\\ny\\r) = 900150983cd24fb0d6963f7d28e17f72\n"},
      {" sp (1) = 2 ", "900150983cd24fb0d6963f7d28e17f72   sp (1) = 2 \n",
       "MD5 ( sp (1) = 2 ) = 900150983cd24fb0d6963f7d28e17f72\n"},
      {"caf\xE9", "900150983cd24fb0d6963f7d28e17f72  caf\xE9\n", "MD5 (caf\xE9) = 900150983cd24fb0d6963f7d28e17f72\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GnuLine(kMd5, c.FName), c.FGnu);
    EXPECT_EQ(BsdLine(Slot("md5"), kMd5, c.FName), c.FBsd);
    // SFV has no way to write a line break in a name, so SfvLine returns nothing for "x\ny\r". The
    // empty string stands for that case and is skipped in the loop below.
    std::string sfv = SfvLine("352441C2", c.FName).value_or("");
    for (const auto& line : {c.FGnu, c.FBsd, sfv}) {
      if (line.empty()) continue;
      // The SFV line is read under a .sfv name, as it would be in use, so that its format is tried
      // first. The other two get no list name and have to be recognised by their form.
      TChecksumParser parser(line == sfv ? "x.sfv" : "");
      std::vector<TSumEntry> entries;
      // The writers end a line with LF, but AddLine takes a line without it, as std::getline would
      // give it, so the last character is cut off.
      parser.AddLine(std::string_view(line).substr(0, line.size() - 1), entries);
      ASSERT_EQ(entries.size(), 1U) << line;
      EXPECT_EQ(entries[0].FName, c.FName) << line;
    }
  }
  // The case of the digits depends on the format: SFV lines are written in upper case, and the BSD
  // lines below in lower case, whatever the caller passes in.
  EXPECT_EQ(SfvLine("352441c2", "a b"), "a b 352441C2\n");
  EXPECT_EQ(SfvLine("352441C2", "a\nb"), std::nullopt);
  EXPECT_EQ(BsdLine(Slot("sha1"), kSha1, "x"), "SHA1 (x) = a9993e364706816aba3e25717850c26c9cd0d89d\n");
  EXPECT_EQ(BsdLine(Slot("crc16"), "9738", "x"), "CRC16 (x) = 9738\n");
  EXPECT_EQ(SfvHeader("quorvelhash-cli", "1.0.0"), "; Generated by quorvelhash-cli 1.0.0\n");
  // ReportedName escapes less than the checksum lines do. A backslash or a CR alone leaves the
  // name as it is; a LF is what starts the escaping, and then backslashes are doubled too, so that
  // the result can be read without doubt.
  EXPECT_EQ(ReportedName("plain"), "plain");
  EXPECT_EQ(ReportedName("a\\b\r"), "a\\b\r");
  EXPECT_EQ(ReportedName("a\nb\\"), "\\a\\nb\\\\");
}

TEST(ChecksumWriter, EveryTagIsReadBack) {
  // Two rows with the same tag would make a tagged line ambiguous, so each insertion below must be
  // of a new tag.
  std::set<std::string_view> tags;
  for (std::size_t slot = 0; slot < ReportAlgorithms().size(); ++slot) {
    // The digits need not be a real digest, only as many as the row asks for. They are upper case
    // because the parser gives them back so and the comparison is exact.
    const std::string hex(ReportAlgorithms()[slot].FHexLength, 'A');
    EXPECT_TRUE(tags.insert(ReportAlgorithms()[slot].FTag).second);
    const std::string line = BsdLine(slot, hex, "f");
    TChecksumParser parser;
    std::vector<TSumEntry> entries;
    parser.AddLine(std::string_view(line).substr(0, line.size() - 1), entries);
    if (!HasHexValues(ReportAlgorithms()[slot])) {
      // cksum's own algorithms are never read back, whatever a line calls itself.
      EXPECT_TRUE(entries.empty()) << line;
      continue;
    }
    ASSERT_EQ(entries.size(), 1U) << line;
    // The tag must lead to this one slot, although an untagged digest of the same length may have
    // several.
    EXPECT_EQ(entries[0].FDigests[0], (TSumDigest{{slot}, hex})) << line;
  }
  // BLAKE2b at another length than its own: the length follows the tag, as b2sum --tag -l writes it,
  // in hex and in base64.
  for (const std::size_t bits : {8U, 160U, 256U}) {
    // Four bits make one hex digit, so 8, 160 and 256 bits give 2, 40 and 64 digits. BsdLine gets
    // no length of its own: it takes it from the digits and writes, for 40 of them, "BLAKE2b-160".
    // At 160 bits the length is also SHA-1's, so the tag has to decide.
    const std::string hex(bits / 4, 'A');
    const std::string tag = "BLAKE2b-" + std::to_string(bits);
    for (const TLineStyle style : {TLineStyle{}, TLineStyle{false, false, true}}) {
      const std::string line = BsdLine(Slot("blake2b"), hex, "f", style);
      EXPECT_TRUE(line.starts_with(tag + " (f) = ")) << line;
      TChecksumParser parser;
      std::vector<TSumEntry> entries;
      parser.AddLine(std::string_view(line).substr(0, line.size() - 1), entries);
      ASSERT_EQ(entries.size(), 1U) << line;
      // The expected digits are the same for both styles: the base64 form is turned back into hex,
      // and nothing in the entry tells which way it was written.
      EXPECT_EQ(entries[0].FDigests[0], (TSumDigest{{Slot("blake2b")}, hex})) << line;
    }
  }
}

// What a row registers for reading leads back to that row alone: its name and further tags in a
// BSD line, its extensions for an untagged digest whose length other rows share.
TEST(ChecksumParser, EveryAcceptedTagAndExtensionNamesItsRow) {
  // This loop guards new rows of the table. A name or further tag that another row already answers
  // to, or an extension that points elsewhere, fails here with the word in the message.
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    const TReportAlgorithm& row = kReportAlgorithms[slot];
    // The row's own name comes first, then the words of FAccepts. The callback gets views into the
    // row's text, and emplace_back makes strings of them, which the messages and lookups below
    // use.
    std::vector<std::string> tags = {std::string(row.FName)};
    ForEachWord(row.FAccepts, [&tags](std::string_view AWord) { tags.emplace_back(AWord); });
    const bool readBack = HasHexValues(row);  // not so cksum's own algorithms: no tag names them
    for (const auto& tag : tags) EXPECT_EQ(SlotForTag(tag), readBack ? std::optional(slot) : std::nullopt) << tag;
    ForEachWord(row.FExtensions, [&](std::string_view AWord) {
      // The folder and the base name carry no hint of their own, so the extension alone has to
      // pick the row from those with the same length.
      const std::string list = "dl/SUMS." + std::string(AWord);
      EXPECT_EQ(SlotsForDigestLength(row.FHexLength, list), std::vector<std::size_t>{slot}) << list;
    });
  }
  // "SHA2-256" and "sha-2-256" are the family spelling of SHA-256. SHA-512/256 is an algorithm of
  // its own and not a cut SHA-512, so it must stay unknown and not be matched by the part before
  // the slash.
  EXPECT_EQ(SlotForTag("SHA2-256"), Slot("sha256"));
  EXPECT_EQ(SlotForTag("sha-2-256"), Slot("sha256"));
  EXPECT_EQ(SlotForTag("SHA-2-512/256"), std::nullopt);
}

TEST(ResolveListedName, FromTheCurrentFolderThenTheListsOneThenWithSlashes) {
  // FThere is the set of paths that are said to exist. The lookup asks through a callback, so the
  // order of the tries is tested without any file on disk.
  struct TCase {
    std::string FName;
    std::string FFolder;
    std::set<std::string> FThere;
    std::string FPath;
  };
  // The name as written is tried in the current folder and then in the list's folder. Only if both
  // fail are backslashes read as slashes, in the same order. If nothing exists, the result is the
  // list's folder with the name unchanged ("dl/sub\a"), so that the error names what the list
  // says. An absolute path is left alone, even where "dl//abs/a" exists.
  const std::vector<TCase> cases = {
      {"a", "dl/", {"dl/a", "a"}, "a"},  // as coreutils looks
      {"a", "dl/", {"dl/a"}, "dl/a"},
      {"a", "dl/", {"a"}, "a"},
      {"a", "dl/", {}, "dl/a"},  // neither: opening it tells
      {"a", "", {"a"}, "a"},
      {"a", "/", {"/a"}, "/a"},
      {"/abs/a", "dl/", {"dl//abs/a"}, "/abs/a"},
      {"sub\\a", "dl/", {"dl/sub/a", "sub/a"}, "sub/a"},
      {"sub\\a", "dl/", {"sub/a"}, "sub/a"},
      {"sub\\a", "dl/", {"dl/sub\\a", "sub/a"}, "dl/sub\\a"},  // a real backslash in a name wins
      {"sub\\a", "dl/", {}, "dl/sub\\a"},
  };
  for (const auto& c : cases) {
    const auto exists = [&c](const std::string& APath) { return c.FThere.count(APath) != 0; };
    EXPECT_EQ(ResolveListedName(c.FName, c.FFolder, exists), c.FPath) << c.FName << " in " << c.FFolder;
  }
  // The window looks in the checksum file's folder alone.
  const std::vector<TCase> folderOnly = {
      {"a", "dl/", {"a"}, "dl/a"},
      {"sub\\a", "dl/", {"sub/a", "dl/sub/a"}, "dl/sub/a"},
      {"sub\\a", "dl/", {"sub/a"}, "dl/sub\\a"},
      {"/abs/a", "dl/", {}, "/abs/a"},
  };
  // With ListFolderOnly a file in the current folder must not be picked up: "a" gives "dl/a"
  // though only "a" exists. Slashes are still tried, but within the list's folder.
  for (const auto& c : folderOnly) {
    const auto exists = [&c](const std::string& APath) { return c.FThere.count(APath) != 0; };
    EXPECT_EQ(ResolveListedName(c.FName, c.FFolder, exists, TNameLookup::ListFolderOnly), c.FPath) << c.FName;
  }
  // The folder keeps its final slash, so that folder and name can simply be joined, and an empty
  // string means the current folder. "-" is treated as a name without a folder.
  EXPECT_EQ(ListFolder("MD5SUMS"), "");
  EXPECT_EQ(ListFolder("-"), "");
  EXPECT_EQ(ListFolder("dl/sub/MD5SUMS"), "dl/sub/");
  EXPECT_EQ(ListFolder("/SUMS"), "/");
}

// A whole file and what must come of it. The name of the list is part of the input, since a lone
// digest can only be tied to a file through it.
struct TFileCase {
  std::string FListName;
  std::vector<std::string> FLines;
  std::vector<std::pair<TSumFormat, std::string>> FEntries;  // format and name of each entry
  std::size_t FMalformed;
  bool FSigned;
  // The default lets the rows without any line outside a frame leave this out.
  std::size_t FOutside = 0;  // lines outside the signed text
};

// The parser is passed in by reference and not made here, because the caller reads its counts and
// Signed() after the lines have gone through it. Entries are cut down to format and name to keep
// the table short.
std::vector<std::pair<TSumFormat, std::string>> Read(const TFileCase& ACase, TChecksumParser& VParser) {
  std::vector<TSumEntry> entries;
  for (const auto& line : ACase.FLines) VParser.AddLine(line, entries);
  // Finish closes a listing block still open at the end and lets out the entries that a short
  // unsigned file is still holding back, so it must come before the entries are copied.
  VParser.Finish(entries);
  std::vector<std::pair<TSumFormat, std::string>> read;
  for (const auto& entry : entries) read.emplace_back(entry.FFormat, entry.FName);
  return read;
}

// The frame of a cleartext-signed file and a sidecar's lone digest, in whole files.
TEST(ChecksumParser, ReadsSignedFilesAndSidecars) {
  // Made into strings because a string_view cannot be joined with + to the names in the table.
  const std::string md5(kMd5);
  const std::string sha1(kSha1);
  const auto G = TSumFormat::Gnu;
  const auto S = TSumFormat::Sidecar;
  // In signed text a line that begins with "- " loses those two characters, so "- <sha1>  b" is an
  // ordinary entry. A sidecar takes its file's name from its own: "dl/abc.iso.md5" stands for
  // "abc.iso", in the same folder and so without "dl/". ".md5" and "SHA1SUMS" leave no such name,
  // and a lone digest there is malformed, as is an MD5 in a .sha1 file.
  const std::vector<TFileCase> cases = {
      {"SHA1SUMS",
       {"-----BEGIN PGP SIGNED MESSAGE-----", "Hash: SHA256", "", sha1 + "  a", "- " + sha1 + "  b", "",
        "-----BEGIN PGP SIGNATURE-----", "", "iQIzBAEBCAAdFiEE+abc/def", "=Ab12", "-----END PGP SIGNATURE-----"},
       {{G, "a"}, {G, "b"}},
       0,
       true},
      // CR LF lines, a header of two lines, a block left open by the signature; a line after the
      // frame is outside the signed text and not read, a blank one is not counted.
      {"SUMS.txt",
       {"-----BEGIN PGP SIGNED MESSAGE-----\r", "Hash: SHA256\r", "Comment: x\r", "\r", "File name: a\r",
        "MD5: " + md5 + "\r", "-----BEGIN PGP SIGNATURE-----\r", "x\r", "-----END PGP SIGNATURE-----\r", md5 + "  c",
        " \r", "junk"},
       {{TSumFormat::Listing, "a"}},
       0,
       true,
       2},
      // Lines before the header: held back, then dropped with what they counted (an improper line,
      // an unknown algorithm, a listing block the header cut short).
      {"SUMS",
       {md5 + "  evil", "junk", "", "BLAKE2s (x) = 00ff", "File name: b", "-----BEGIN PGP SIGNED MESSAGE-----", "",
        md5 + "  a", "-----BEGIN PGP SIGNATURE-----", "-----END PGP SIGNATURE-----"},
       {{G, "a"}},
       0,
       true,
       4},
      // The markers mean nothing inside a line or before a frame began.
      {"SUMS",
       {" -----BEGIN PGP SIGNED MESSAGE-----", "-----END PGP SIGNATURE-----", md5 + "  a"},
       {{G, "a"}},
       2,
       false},
      {"dl/abc.iso.md5", {md5}, {{S, "abc.iso"}}, 0, false},
      {"abc.iso.SHA1", {"  " + sha1 + " \t"}, {{S, "abc.iso"}}, 0, false},
      {"abc.iso.sha1", {sha1 + " /build/out/abc.iso"}, {{S, "abc.iso"}}, 0, false},
      {"abc.iso.sha1", {sha1 + " *abc.iso"}, {{G, "abc.iso"}}, 0, false},      // GNU
      {"abc.iso.sha1", {sha1 + "  other.iso"}, {{G, "other.iso"}}, 0, false},  // a GNU line stays one
      {"abc.iso.sha1", {sha1 + " other.iso"}, {{G, "other.iso"}}, 0, false},   // md5 -r's line
      {"abc.iso.sha1", {md5, sha1 + "x"}, {}, 2, false},
      {"SHA1SUMS", {sha1}, {}, 1, false},
      {".md5", {md5}, {}, 1, false},
  };
  for (const auto& c : cases) {
    TChecksumParser parser(c.FListName);
    // This has to be set before the first line goes in, since it decides whether early entries are
    // handed out or kept until a signature header can no longer come.
    parser.HoldUntilSigned();
    // The call to Read has to stay ahead of the checks below: the counts are final only once all
    // lines and Finish have passed, because a header may still drop what was counted before it.
    EXPECT_EQ(Read(c, parser), c.FEntries) << c.FListName << ": " << c.FLines.front();
    EXPECT_EQ(parser.MalformedCount(), c.FMalformed) << c.FListName << ": " << c.FLines.front();
    EXPECT_EQ(parser.Signed(), c.FSigned) << c.FListName;
    EXPECT_EQ(parser.OutsideCount(), c.FOutside) << c.FListName << ": " << c.FLines.front();
  }
  // Without HoldUntilSigned a sidecar's entry is there right after AddLine. It has the one slot
  // its extension names, and its digits are in upper case like those of any other entry.
  TChecksumParser sidecar("abc.iso.sha1");
  std::vector<TSumEntry> entries;
  sidecar.AddLine(sha1, entries);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].FDigests, (std::vector<TSumDigest>{{{Slot("sha1")}, sha1}}));
}

// The first lines' entries wait for a header no longer than kMaxHeldBytes of lines: then they come
// in order, and a header after that is no frame. Without HoldUntilSigned() they come at once.
TEST(ChecksumParser, HoldsTheFirstLinesBackOnlyAsLongAsASignedMessageMayBegin) {
  // The line has 32 + 2 + 200 = 234 characters. Long lines reach the limit in fewer steps, and
  // their fixed length lets the number of lines be worked out below.
  const std::string line = std::string(kMd5) + "  " + std::string(200, 'n');
  TChecksumParser held("SUMS");
  held.HoldUntilSigned();
  std::vector<TSumEntry> entries;
  std::size_t lines = 0;
  // The first call that hands anything out ends the loop, so lines is the number that had to go in
  // before the parser gave up waiting.
  while (entries.empty()) {
    held.AddLine(line, entries);
    ++lines;
  }
  // Each line counts as 235 bytes, its 234 characters and the line end. The division rounds up, so
  // the entries come with the line that brings the total to kMaxHeldBytes or past it.
  EXPECT_EQ(lines, (TChecksumParser::kMaxHeldBytes + line.size()) / (line.size() + 1));
  ASSERT_EQ(entries.size(), lines);
  // The entries keep the number of the line they came from, not of the line that let them out.
  EXPECT_EQ(entries.back().FLine, lines);
  // The header now comes too late. It is read as an ordinary line and counts as malformed,
  // Signed() stays false, and the line after it is handed out at once, which gives lines + 1
  // entries. Otherwise a frame could take back entries that the caller already has.
  held.AddLine("-----BEGIN PGP SIGNED MESSAGE-----", entries);
  held.AddLine(line, entries);
  EXPECT_EQ(entries.size(), lines + 1);
  EXPECT_FALSE(held.Signed());
  EXPECT_EQ(held.MalformedCount(), 1U);
  TChecksumParser plain("SUMS");
  entries.clear();
  plain.AddLine(line, entries);
  EXPECT_EQ(entries.size(), 1U);
}

// Such an entry has a name and the algorithm as the line spells it, but no digests, so code that
// turns this on must check FDigests before it takes the first one. The line is still counted as
// unknown: keeping it adds an entry and does not change the totals.
TEST(ChecksumParser, KeepsLinesOfUnknownAlgorithmsWhenAsked) {
  TChecksumParser parser;
  parser.KeepUnknownLines();
  std::vector<TSumEntry> entries;
  parser.AddLine("BLAKE2s (a b) = 00ff", entries);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].FName, "a b");
  EXPECT_EQ(entries[0].FUnknownAlgorithm, "BLAKE2s");
  EXPECT_TRUE(entries[0].FDigests.empty());
  EXPECT_EQ(parser.UnknownCount(), 1U);
}

}  // namespace
