// The engine and an independent result of every registered algorithm.
#include "support/AlgorithmOracles.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashBLAKE3.h"
#include "hash/IdHashCRC.h"
#include "hash/IdHashCksum.h"
#include "hash/IdHashDispatchers.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "hash/IdHashSHA3.h"
#include "hash/IdHashSM3.h"
#include "hash/IdHashXXHash.h"
#include "support/Oracles.h"
#include "support/Vectors.h"
#include "support/XXHashOracle.h"

namespace {

using TData = std::span<const std::uint8_t>;

// Rows are joined to kReportAlgorithms by FName alone, so their order here has no effect. Should a
// name appear twice, OracleOf finds the first row.
struct TOracle {
  std::string_view FName;  // the -a name of its row in kReportAlgorithms
  // Rows may share a step: sha224 and sha256 both run on "sha256", xxh3 and xxh128 both on "xxh3".
  std::string_view FStep;
  // A plain function pointer keeps the row a constant expression; the lambdas in the table capture
  // nothing, so they convert to one too.
  std::unique_ptr<TIdHash> (*FCreate)();
  std::string (*FExpected)(TData AData);
};

// Gives engines of different classes one signature, so that each instantiation fits FCreate. Every
// call makes a new engine, owned by the caller, so no hashing state passes from one check to the
// next.
template <class THash>
std::unique_ptr<TIdHash> Create() {
  return std::make_unique<THash>();
}

// Four digits with leading zeros, upper case: 0x2A gives "002A". The comparison is of text, so a
// dropped zero would count as a mismatch.
std::string Hex16(std::uint16_t AValue) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", AValue);
  return text;
}

// Eight digits. The sysv row passes its 16-bit sum through here as well, so 0x1234 becomes
// "00001234", while the bsd row uses Hex16 and has four.
std::string Hex32(std::uint32_t AValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", AValue);
  return text;
}

// clang-format off
// constexpr: built before any start-up code that reads CheckedAlgorithms() (parameterised tests do).
constexpr TOracle kOracles[] = {
    {"crc16",    "crc16",   Create<TIdHashCRC16>,          [](TData A) { return Hex16(oracle::Crc16Arc(A)); }},
    {"crc32",    "crc32",   Create<TIdHashCRC32>,          [](TData A) { return Hex32(oracle::Crc32(A)); }},
    {"md2",      "md2",     Create<TIdHashMessageDigest2>, [](TData A) { return ToHex(oracle::MD2(A)); }},
    {"md4",      "md4",     Create<TIdHashMessageDigest4>, [](TData A) { return oracle::Digest("MD4", A); }},
    {"md5",      "md5",     Create<TIdHashMessageDigest5>, [](TData A) { return oracle::Digest("MD5", A); }},
    {"sha1",     "sha1",    Create<TIdHashSHA1>,           [](TData A) { return oracle::Digest("SHA1", A); }},
    {"sha224",   "sha256",  Create<TIdHashSHA224>,         [](TData A) { return oracle::Digest("SHA224", A); }},
    {"sha256",   "sha256",  Create<TIdHashSHA256>,         [](TData A) { return oracle::Digest("SHA256", A); }},
    {"sha384",   "sha512",  Create<TIdHashSHA384>,         [](TData A) { return oracle::Digest("SHA384", A); }},
    {"sha512",   "sha512",  Create<TIdHashSHA512>,         [](TData A) { return oracle::Digest("SHA512", A); }},
    {"sha3-224", "sha3",    Create<TIdHashSHA3_224>,       [](TData A) { return oracle::Digest("SHA3-224", A); }},
    {"sha3-256", "sha3",    Create<TIdHashSHA3_256>,       [](TData A) { return oracle::Digest("SHA3-256", A); }},
    {"sha3-384", "sha3",    Create<TIdHashSHA3_384>,       [](TData A) { return oracle::Digest("SHA3-384", A); }},
    {"sha3-512", "sha3",    Create<TIdHashSHA3_512>,       [](TData A) { return oracle::Digest("SHA3-512", A); }},
    {"crc32c",   "crc32c",  Create<TIdHashCRC32C>,         [](TData A) { return Hex32(oracle::Crc32C(A)); }},
    {"blake3",   "blake3",  Create<TIdHashBLAKE3>,         [](TData A) { return ToHex(oracle::BLAKE3(A)); }},
    {"blake2b",  "blake2b", Create<TIdHashBLAKE2b>,        [](TData A) { return oracle::Digest("BLAKE2B-512", A); }},
    {"sm3",      "sm3",     Create<TIdHashSM3>,            [](TData A) { return oracle::Digest("SM3", A); }},
    {"xxh3",     "xxh3",    Create<TIdHashXXH3>,           [](TData A) { return oracle::XXHash("XXH3", A); }},
    {"xxh128",   "xxh3",    Create<TIdHashXXH128>,         [](TData A) { return oracle::XXHash("XXH128", A); }},
    {"xxh64",    "xxh64",   Create<TIdHashXXH64>,          [](TData A) { return oracle::XXHash("XXH64", A); }},
    {"xxh32",    "xxh32",   Create<TIdHashXXH32>,          [](TData A) { return oracle::XXHash("XXH32", A); }},
    {"crc",      "cksum",   Create<TIdHashCksumCRC>,       [](TData A) { return Hex32(oracle::CksumCRC(A)); }},
    {"sysv",     "sysvsum", Create<TIdHashSysVSum>,        [](TData A) { return Hex32(oracle::SysVSum(A)); }},
    {"bsd",      "bsdsum",  Create<TIdHashBSDSum>,         [](TData A) { return Hex16(oracle::BSDSum(A)); }},
};
// clang-format on

const TOracle* OracleOf(std::string_view AName) {
  // The match is exact, including case, over a table short enough for a linear search.
  const auto* found = std::find_if(std::begin(kOracles), std::end(kOracles),
                                   [AName](const TOracle& AOracle) { return AOracle.FName == AName; });
  // The pointer leads into a static table and stays valid for the whole run. Null means that no
  // row has the name, and callers must test for it.
  return found == std::end(kOracles) ? nullptr : found;
}

}  // namespace

// Changes a copy, so the tag in the registration keeps its '-'. Tags that differ only in '-'
// against '_' would end up as the same case name, which GoogleTest refuses.
std::string TCheckedAlgorithm::TestName() const {
  std::string name(FRow->FTag);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCheckedAlgorithm.
void PrintTo(const TCheckedAlgorithm& AAlgorithm, std::ostream* AOut) { *AOut << AAlgorithm.Name(); }

// Joins the two tables on the first call and returns the same vector from then on, so references
// to its elements stay valid.
const std::vector<TCheckedAlgorithm>& CheckedAlgorithms() {
  static const std::vector<TCheckedAlgorithm> kChecked = [] {
    std::vector<TCheckedAlgorithm> checked;
    // By reference, because the address of the row is stored below; a copy made for the loop would
    // leave FRow dangling.
    for (const auto& row : kReportAlgorithms) {
      if (const TOracle* oracle = OracleOf(row.FName)) {
        checked.push_back({&row, oracle->FStep, oracle->FCreate, oracle->FExpected});
      }
    }
    return checked;
  }();
  return kChecked;
}

// Compares in both directions, since CheckedAlgorithms drops an unmatched row of either table
// without a word. Problems are collected rather than stopping at the first, so one run names them
// all.
std::vector<std::string> OracleTableGaps() {
  std::vector<std::string> gaps;
  for (const auto& row : kReportAlgorithms) {
    if (OracleOf(row.FName) == nullptr) gaps.push_back(std::string(row.FName) + ": registered, no row in kOracles");
  }
  for (const auto& oracle : kOracles) {
    if (std::none_of(kReportAlgorithms.begin(), kReportAlgorithms.end(),
                     [&oracle](const TReportAlgorithm& ARow) { return ARow.FName == oracle.FName; })) {
      gaps.push_back(std::string(oracle.FName) + ": a row in kOracles, not registered");
    }
    // Checked apart from the registration, so one row of kOracles can add two messages: an unknown
    // name and an unknown step.
    if (FindDispatcher(oracle.FStep) == nullptr) {
      gaps.push_back(std::string(oracle.FName) + ": its step " + std::string(oracle.FStep) + " is no dispatcher");
    }
  }
  return gaps;
}
