/*
 * Checks the CRC-16, CRC-32 and CRC-32C engines against known answers and against independent
 * implementations, and then, one level lower, each supported implementation against the byte
 * table. The engine tests choose an implementation by holding a TScopedPath while they hash,
 * whereas the lowest test calls the functions straight from the dispatcher's list. Random inputs
 * come from fixed seeds, so a failure can be repeated. The other tests cover ranges, read errors
 * and a subclass that replaces the byte step.
 */
#include <gtest/gtest.h>

#include <random>

#include "hash/IdHashCRC.h"
#include "hash/IdHashCRCPaths.h"
#include "hash/IdHashCRCTables.h"
#include "rtl/Classes.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

// HexOfLongWord gives eight digits, so 0xBB3D comes back as 0000BB3D and dropping the first four
// leaves BB3D.
std::string Crc16Hex(std::uint16_t AValue) { return Narrow(HexOfLongWord(AValue)).substr(4); }
std::string Crc32Hex(std::uint32_t AValue) { return Narrow(HexOfLongWord(AValue)); }

}  // namespace

TEST(CRC, KnownAnswersFromTheVectorFile) {
  TIdHashCRC16 crc16;
  TIdHashCRC32 crc32;
  // A file that parses to nothing, or to a few lines, must not pass: crc.txt holds 47 vectors and
  // crc32.vec 31.
  const auto table16 = LoadCrcTable(1);
  const auto table32 = LoadCrcTable(2);
  const auto vec32 = LoadVecFile("crc32.vec");
  ASSERT_GE(table16.size(), 45u);
  ASSERT_GE(table32.size(), 45u);
  ASSERT_GE(vec32.size(), 30u);
  for (const auto& v : table16) EXPECT_EQ(Narrow(crc16.HashBytesAsHex(v.FInput)), v.FExpected) << v.FSource;
  for (const auto& v : table32) EXPECT_EQ(Narrow(crc32.HashBytesAsHex(v.FInput)), v.FExpected) << v.FSource;
  for (const auto& v : vec32) EXPECT_EQ(Narrow(crc32.HashBytesAsHex(v.FInput)), v.FExpected) << v.FSource;
}

TEST(CRC, CheckValuesAsNumbersAndAsLowByteFirstResults) {
  TIdHashCRC16 crc16;
  TIdHashCRC32 crc32;
  EXPECT_EQ(crc16.HashValue(u"123456789"), 0xBB3D);
  EXPECT_EQ(crc32.HashValue(u"123456789"), 0xCBF43926u);
  // The buffer holds the low byte first, so 0xBB3D is stored as 3D BB, while the hex methods print
  // the number from its high digit.
  EXPECT_EQ(crc16.HashString(u"123456789"), FromHex("3DBB"));
  EXPECT_EQ(crc32.HashString(u"123456789"), FromHex("2639F4CB"));
  EXPECT_EQ(crc16.HashStringAsHex(u"abc"), u"9738");
  EXPECT_EQ(crc32.HashStringAsHex(u"abc"), u"352441C2");
  EXPECT_EQ(crc16.HashBytesAsHex({}), u"0000");
  EXPECT_EQ(crc32.HashBytesAsHex({}), u"00000000");
  // The register starts as all ones, so the byte FF selects table entry 0, which is zero. The
  // shift leaves 00FFFFFF, and the final inversion makes it FF000000.
  EXPECT_EQ(crc32.HashBytesAsHex(FromHex("FF")), u"FF000000");
}

TEST(CRC, CRC32CCheckValueAndResultBytes) {
  TIdHashCRC32C crc32c;
  EXPECT_EQ(crc32c.HashValue(u"123456789"), 0xE3069283u);
  EXPECT_EQ(crc32c.HashString(u"123456789"), FromHex("839206E3"));
  EXPECT_EQ(crc32c.HashStringAsHex(u"123456789"), u"E3069283");
  EXPECT_EQ(crc32c.HashBytesAsHex({}), u"00000000");
  // 32 zero bytes and 32 bytes 0xFF: the iSCSI examples (RFC 3720, B.4), here as finished values.
  EXPECT_EQ(crc32c.HashValue(TBytes(32, 0x00)), 0x8A9136AAu);
  EXPECT_EQ(crc32c.HashValue(TBytes(32, 0xFF)), 0x62A8AB43u);
}

namespace {

// Hashes each input through short reads, through lent views and from one block of memory, and
// expects the independent result each time. It uses whatever paths are in force, so the caller has
// to select them first.
void CompareWithIndependentImplementations() {
  TIdHashCRC16 crc16;
  TIdHashCRC32 crc32;
  TIdHashCRC32C crc32c;
  std::uint64_t seed = 0;
  // The step grows with the length: 1 up to length 16, then 2, and 3 from 32 on. Short inputs are
  // thus covered without gaps and the long ones stay few.
  for (std::size_t length = 0; length <= 5000; length += 1 + length / 16) {
    // The seed goes up with each length, so no two lengths share a seed, and it also sets the read
    // limit below: 2 bytes for the first input, 3 for the next.
    const TBytes data = RandomBytes(length, ++seed);
    const std::string want16 = Crc16Hex(oracle::Crc16Arc(data));
    const std::string want32 = Crc32Hex(oracle::Crc32(data));
    const std::string want32c = Crc32Hex(oracle::Crc32C(data));
    for (const bool lend : {false, true}) {
      // Each engine gets a stream of its own, since hashing leaves the position at the end.
      TChoppyStream s32c(data, seed, 1 + static_cast<std::int64_t>(seed % 700), lend);
      EXPECT_EQ(Narrow(crc32c.HashStreamAsHex(s32c)), want32c) << length;
      TChoppyStream s16(data, seed, 1 + static_cast<std::int64_t>(seed % 700), lend);
      EXPECT_EQ(Narrow(crc16.HashStreamAsHex(s16)), want16) << length;
      TChoppyStream s32(data, seed, 1 + static_cast<std::int64_t>(seed % 700), lend);
      EXPECT_EQ(Narrow(crc32.HashStreamAsHex(s32)), want32) << length;
    }
    EXPECT_EQ(Narrow(crc16.HashBytesAsHex(data)), want16);
    EXPECT_EQ(Narrow(crc32.HashBytesAsHex(data)), want32);
    EXPECT_EQ(Narrow(crc32c.HashBytesAsHex(data)), want32c);
  }
}

}  // namespace

TEST(CRC, AgreesWithIndependentImplementationsOnEveryPathWhateverTheReadSizes) {
  const auto paths16 = SupportedPaths("crc16");
  const auto paths32 = SupportedPaths("crc32");
  const auto paths32c = SupportedPaths("crc32c");
  // The three lists may differ in length, so a shorter one repeats its last path until the longest
  // is done: with two and four paths, round 3 pairs index 1 with index 3. No list may be empty,
  // because size() - 1 would wrap around.
  for (std::size_t i = 0; i < std::max({paths16.size(), paths32.size(), paths32c.size()}); ++i) {
    // The scoped objects have to live until the comparison returns, so they are named locals of
    // the loop body and not temporaries.
    const TScopedPath scoped16(paths16[std::min(i, paths16.size() - 1)]);
    const TScopedPath scoped32(paths32[std::min(i, paths32.size() - 1)]);
    const TScopedPath scoped32c(paths32c[std::min(i, paths32c.size() - 1)]);
    SCOPED_TRACE(paths16[std::min(i, paths16.size() - 1)].FName + " / " +
                 paths32[std::min(i, paths32.size() - 1)].FName + " / " +
                 paths32c[std::min(i, paths32c.size() - 1)].FName);
    CompareWithIndependentImplementations();
  }
}

TEST(CRC, ARangeCoversExactlyItsBytes) {
  const TBytes data = RandomBytes(3000, 11);
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
  const TBytes range(data.begin() + 1000, data.begin() + 2100);
  // The last argument is a size, not an end: 1100 bytes from 1000 stop at 2100. The start is
  // absolute, so the later calls hash the same range although the position has moved.
  EXPECT_EQ(TIdHashCRC32().HashValue(stream, 1000, 1100), oracle::Crc32(range));
  EXPECT_EQ(stream.Position(), 2100);
  EXPECT_EQ(TIdHashCRC16().HashValue(stream, 1000, 1100), oracle::Crc16Arc(range));
  EXPECT_EQ(TIdHashCRC32C().HashValue(stream, 1000, 1100), oracle::Crc32C(range));
}

TEST(CRC, AReadErrorPassesThroughInsteadOfEndingTheData) {
  TChoppyStream stream(RandomBytes(5000, 1), 2, 300);
  // With reads of at most 300 bytes, several succeed before the failure at 2500. Taking the error
  // for the end of the data would give a plausible CRC of the first part.
  stream.FailAfter(2500);
  EXPECT_THROW(TIdHashCRC32().HashStream(stream), EReadError);
  TChoppyStream lending(RandomBytes(5000, 1), 2, 300, true);
  lending.FailAfter(2500);
  EXPECT_THROW(TIdHashCRC32C().HashStream(lending), EReadError);
}

TEST(CRC, ADescendantThatReplacesHashByteSeesEveryByte) {
  class TCountingCRC32 : public TIdHashCRC32 {
  public:
    void HashByte(std::uint32_t& VRunningHash, std::uint8_t AByte) override {
      ++FCount;
      // The base step still does the update, so the value must stay that of a plain CRC-32.
      TIdHashCRC32::HashByte(VRunningHash, AByte);
    }
    std::size_t FCount = 0;
  };
  TCountingCRC32 crc;
  const TBytes data = RandomBytes(4321, 9);
  EXPECT_EQ(crc.HashValue(data), oracle::Crc32(data));
  // The value alone would also be right if a bulk routine bypassed the override; the count shows
  // that it did not.
  EXPECT_EQ(crc.FCount, data.size());
}

namespace {

// Every implementation of one update against the byte table: at every length up to several times
// the widest fold block, so that every tail after every loop is reached, then at lengths that reach
// the loops that read ahead, each from a random start at a random running value. Each run sits at
// the very end of its own allocation, so that a read past the data is caught by the address
// sanitizer.
template <class T, class TFunction>
void CompareEveryLengthWithTheByteTable(const TDispatcher<TFunction>& APaths, const std::array<T, 256>& ATable) {
  // The generator is seeded once and runs on through the implementations, so each gets different
  // data, but a repeated test run gets the same.
  std::mt19937_64 rng(5);
  for (const auto& impl : APaths.Implementations()) {
    // Calling an implementation whose instructions the processor lacks would end the whole test
    // process.
    if (!impl.FSupported(DetectedCpuFeatures())) continue;
    SCOPED_TRACE(std::string(impl.FName));
    // Every length below 2200 is tried, then 2200, 2297 and so on in steps of 97, which is odd and
    // so keeps changing the remainder left after the wide blocks.
    for (std::size_t length = 0; length <= 20000; length += length < 2200 ? 1 : 97) {
      const std::size_t offset = rng() % 64;
      const TBytes buffer = RandomBytes(offset + length, rng());
      // The function receives a running value and not a fresh start, because it must be able to
      // carry on a CRC begun by an earlier piece of data. The cast keeps the low 16 bits for
      // CRC-16.
      const auto start = static_cast<T>(rng());
      T want = start;
      // The reference goes one byte at a time from the same start, with no inversion before or
      // after, so the two raw running values can be compared directly.
      for (std::size_t i = offset; i < buffer.size(); ++i) want = crc_tables::Step(ATable, want, buffer[i]);
      // A mismatch leaves this helper at once instead of failing for thousands of lengths. The
      // implementations after it in the list are then not run, but the caller goes on to the next
      // CRC.
      ASSERT_EQ(impl.FFunction(start, buffer.data() + offset, length), want) << "length " << length;
    }
  }
}

}  // namespace

TEST(CRC, EveryImplementationMatchesTheByteTableAtEveryLengthAndAlignment) {
  // Each dispatcher must be paired with the table of its own polynomial. CRC-32 and CRC-32C have
  // the same value type, so the compiler would accept them swapped.
  CompareEveryLengthWithTheByteTable(CRC16Paths(), CRC16LookupTable);
  CompareEveryLengthWithTheByteTable(CRC32Paths(), CRC32LookupTable);
  CompareEveryLengthWithTheByteTable(CRC32CPaths(), CRC32CLookupTable);
}
