// cksum's CRC and the BSD and System V sums: the text of each registered pass against what
// coreutils' cksum and sum print (cksum.txt) on every path, through short reads and lent views; the
// check value; one engine object hashing many inputs in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hash/IdHashCksum.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "support/Paths.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

// The input stream of cksum.txt (and xxhash.txt): xorshift32 from 2463534242, the low byte of each step.
TBytes XorShiftStream(std::size_t ACount) {
  TBytes bytes(ACount);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

struct TCksumVector {
  std::string FInput;  // as the file names it: "stream:N" or "fill:BB:N"
  TBytes FData;
  std::string FCrc, FSysV, FBsd;  // the tools' text
};

// cksum.txt: "INPUT | CRC BYTES | SUM BLOCKS | SUM BLOCKS" per line.
std::vector<TCksumVector> LoadCksumVectors() {
  std::ifstream in(DataPath("cksum.txt"));
  std::vector<TCksumVector> vectors;
  const TBytes stream = XorShiftStream((1u << 20) + 7);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t bar = line.find(" | ", start);
      fields.push_back(line.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 3;
    }
    if (fields.size() != 4) throw std::runtime_error("cksum.txt: " + line);
    TCksumVector v{fields[0], {}, fields[1], fields[2], fields[3]};
    if (v.FInput.starts_with("stream:")) {
      const std::size_t n = std::stoul(v.FInput.substr(7));
      v.FData.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      const std::size_t colon = v.FInput.find(':', 5);
      v.FData.assign(std::stoul(v.FInput.substr(colon + 1)),
                     static_cast<std::uint8_t>(std::stoul(v.FInput.substr(5, colon - 5), nullptr, 16)));
    }
    vectors.push_back(std::move(v));
  }
  return vectors;
}

struct TCase {
  const char* FName;  // the -a name
  const char* FStep;
  std::string TCksumVector::*FText;
};

const TCase kCases[] = {
    {"crc", "cksum", &TCksumVector::FCrc},
    {"sysv", "sysvsum", &TCksumVector::FSysV},
    {"bsd", "bsdsum", &TCksumVector::FBsd},
};

}  // namespace

TEST(Cksum, EveryPassPrintsWhatCksumAndSumPrintOnEveryPathWhateverTheReadSizes) {
  const auto vectors = LoadCksumVectors();
  ASSERT_GT(vectors.size(), 80u) << "cksum.txt";
  for (const TCase& c : kCases) {
    const auto* found = std::find_if(kReportAlgorithms.begin(), kReportAlgorithms.end(),
                                     [&c](const TReportAlgorithm& ARow) { return ARow.FName == c.FName; });
    ASSERT_NE(found, kReportAlgorithms.end()) << c.FName;
    const TReportAlgorithm& row = *found;
    ASSERT_FALSE(HasHexValues(row)) << c.FName;
    for (const auto& path : SupportedPaths(c.FStep)) {
      const TScopedPath scoped(path);
      for (std::size_t i = 0; i < vectors.size(); ++i) {
        const TCksumVector& v = vectors[i];
        SCOPED_TRACE(std::string(c.FName) + " on " + path.FName + ", " + v.FInput);
        TMemoryStream whole;
        whole.Write(v.FData.data(), static_cast<std::int64_t>(v.FData.size()));
        EXPECT_EQ(Narrow(row.FPass(whole, {})), v.*c.FText);
        if (v.FData.size() > 70000) continue;  // the short reads of the long runs add nothing but time
        for (const bool lend : {false, true}) {
          TChoppyStream choppy(v.FData, i, 1 + static_cast<std::int64_t>(i % 37), lend);
          EXPECT_EQ(Narrow(row.FPass(choppy, {})), v.*c.FText) << "lend " << lend;
        }
      }
    }
  }
}

// The catalogue's check value of CRC-32/CKSUM is of the data alone; cksum folds the length in.
TEST(Cksum, CheckValueAndTheLengthFoldedIn) {
  TIdHashCksumCRC crc;
  EXPECT_EQ(crc.HashValue(u"123456789"), 930766865u);  // cksum: "930766865 9"
  EXPECT_EQ(crc.ByteCount(), 9u);
  EXPECT_EQ(crc.HashBytesAsHex({}), u"FFFFFFFF");  // no length byte at all for an empty input
  EXPECT_EQ(crc.ByteCount(), 0u);
}

// One object hashes inputs one after another: the count of bytes starts again with each (a count
// carried over would change the CRC and the blocks).
TEST(Cksum, AnEngineUsedAgainCountsOnlyItsNewInput) {
  TIdHashCksumCRC crc;
  TIdHashBSDSum bsd;
  TIdHashSysVSum sysv;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(crc.HashValue(u"abc"), 1219131554u);  // cksum: "1219131554 3"
    EXPECT_EQ(bsd.HashValue(u"abc"), 16556u);       // sum -r: "16556     1"
    EXPECT_EQ(sysv.HashValue(u"abc"), 294u);        // sum -s: "294 1"
    EXPECT_EQ(crc.ByteCount(), 3u);
    EXPECT_EQ(bsd.ByteCount(), 3u);
    EXPECT_EQ(sysv.ByteCount(), 3u);
  }
}
