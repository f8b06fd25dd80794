// Hex helpers and readers for the vector files in tests/data.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

TBytes FromHex(const std::string& AHex);
std::string ToHex(std::span<const std::uint8_t> AData);
std::string ToUpper(std::string AText);
// UTF-16 text as UTF-8, for comparing results with std::string values and for test output.
std::string Narrow(const std::u16string& AText);
TBytes Bytes(const std::string& AText);
// Deterministic pseudo-random bytes.
TBytes RandomBytes(std::size_t ACount, std::uint64_t ASeed);

std::string DataPath(const std::string& AName);

// One known answer: the input and the expected value (upper-case hex, or a CRC as hex digits).
struct TVector {
  std::string FSource;  // file and line, for failure messages
  TBytes FInput;
  std::string FExpected;
};

// crc.txt: "HEXINPUT CRC16 CRC32"; AColumn 1 selects CRC-16, 2 CRC-32.
std::vector<TVector> LoadCrcTable(int AColumn);
// digests.txt: "HEXINPUT MD2 MD4 MD5 SHA1"; AColumn 1..4.
std::vector<TVector> LoadDigestTable(int AColumn);
// sha2.txt: "HEXINPUT SHA224 SHA256 SHA384 SHA512"; AColumn 1..4.
std::vector<TVector> LoadSha2Table(int AColumn);
// sha3.txt: "HEXINPUT SHA3-224 SHA3-256 SHA3-384 SHA3-512"; AColumn 1..4.
std::vector<TVector> LoadSha3Table(int AColumn);
// Botan-style .vec files: "In = hex" / "Out = hex"; with ASection, only the entries under the
// header "[ASection]".
std::vector<TVector> LoadVecFile(const std::string& AName, const std::string& ASection = {});
// NIST .rsp files: "Len = bits" / "Msg = hex" / "MD = hex".
std::vector<TVector> LoadRspFile(const std::string& AName);
// rfc_suites.txt: "ALGO REPEAT HEXINPUT DIGEST" for the given ALGO.
std::vector<TVector> LoadRfcSuites(const std::string& AAlgorithm);

// SHA1Monte.rsp, SHA256Monte.rsp ...: the seed and the 100 checkpoints.
struct TMonteCarlo {
  TBytes FSeed;
  std::vector<std::string> FCheckpoints;
};
TMonteCarlo LoadMonteCarlo(const std::string& AName);
// The SHAVS Monte Carlo chain from ASeed to the next checkpoint: 1000 digests, each over the three
// before it, the first three being the seed.
TBytes MonteCarloCheckpoint(const TBytes& ASeed, const std::function<TBytes(const TBytes&)>& AHash);
