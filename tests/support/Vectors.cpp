// Hex helpers and readers for the vector files in tests/data.
#include "support/Vectors.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "rtl/SysUtils.h"

// Converts between hex, text and bytes, and turns the text files of known answers into vectors.
// The loaders take their lines from ReadLines and skip blank ones and those starting with '#';
// those that return TVector also note file and line in FSource. Expected values pass through
// ToUpper so that they compare equal to ToHex's capitals. In the "Key = value" files a record
// spans several lines, so the loaders carry a current vector along until its digest completes it.
TBytes FromHex(const std::string& AHex) {
  if (AHex.size() % 2 != 0) throw std::invalid_argument("odd hex length: " + AHex);
  TBytes bytes(AHex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(std::stoul(AHex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

std::string ToHex(std::span<const std::uint8_t> AData) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : AData) {
    // The high half comes first: 0xA5 gives digits[10], then digits[5], so "A5".
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

std::string ToUpper(std::string AText) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values other
  // than EOF.
  std::transform(AText.begin(), AText.end(), AText.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return AText;
}

std::string Narrow(const std::u16string& AText) { return StringToUTF8(AText); }

TBytes Bytes(const std::string& AText) { return {AText.begin(), AText.end()}; }

// Keeps the low 8 bits of one generator draw per byte. The standard fixes mt19937_64's output, so
// a seed gives the same bytes everywhere, and a shorter result is a prefix of a longer one.
TBytes RandomBytes(std::size_t ACount, std::uint64_t ASeed) {
  std::mt19937_64 rng(ASeed);
  TBytes bytes(ACount);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

std::string DataPath(const std::string& AName) { return std::string(QUORVEL_TEST_DATA_DIR) + "/" + AName; }

namespace {

std::vector<std::string> ReadLines(const std::string& AName) {
  std::ifstream in(DataPath(AName));
  if (!in) throw std::runtime_error("cannot read " + DataPath(AName));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline removes only the line feed; with CRLF files the carriage return would otherwise end
    // up in the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return AText.substr(first, AText.find_last_not_of(" \t") - first + 1);
}

// "Key = value" → value, or nullopt-like empty key when the line is not of that form.
bool SplitKeyValue(const std::string& ALine, std::string& VKey, std::string& VValue) {
  // Splits at the first '=', so a value may contain more of them. On false the outputs are left as
  // they were.
  const auto eq = ALine.find('=');
  if (eq == std::string::npos) return false;
  VKey = Trim(ALine.substr(0, eq));
  VValue = Trim(ALine.substr(eq + 1));
  return true;
}

std::vector<TVector> LoadColumns(const std::string& AName, int AColumn) {
  std::vector<TVector> vectors;
  const auto lines = ReadLines(AName);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') continue;
    std::istringstream fields(lines[i]);
    std::vector<std::string> columns;
    for (std::string f; fields >> f;) columns.push_back(f);
    TVector v;
    v.FSource = AName + ":" + std::to_string(i + 1);
    // Fields are split at whitespace, so an empty input could not be seen as a column; "-" marks
    // it.
    v.FInput = columns.at(0) == "-" ? TBytes{} : FromHex(columns.at(0));
    // Column 0 is the input, so AColumn counts from 1. A line with too few columns makes at()
    // throw std::out_of_range.
    v.FExpected = ToUpper(columns.at(static_cast<std::size_t>(AColumn)));
    vectors.push_back(std::move(v));
  }
  return vectors;
}

}  // namespace

std::vector<TVector> LoadCrcTable(int AColumn) { return LoadColumns("crc.txt", AColumn); }

std::vector<TVector> LoadDigestTable(int AColumn) { return LoadColumns("digests.txt", AColumn); }

std::vector<TVector> LoadSha2Table(int AColumn) { return LoadColumns("sha2.txt", AColumn); }

std::vector<TVector> LoadSha3Table(int AColumn) { return LoadColumns("sha3.txt", AColumn); }

std::vector<TVector> LoadVecFile(const std::string& AName, const std::string& ASection) {
  std::vector<TVector> vectors;
  const auto lines = ReadLines(AName);
  TVector current;
  bool inSection = ASection.empty();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Any line starting with '[' opens or closes the wanted section, and the whole line has to
    // match. Without ASection, inSection stays true from the start.
    if (!ASection.empty() && !lines[i].empty() && lines[i][0] == '[') inSection = lines[i] == "[" + ASection + "]";
    std::string key, value;
    if (!inSection || lines[i].empty() || lines[i][0] == '#' || !SplitKeyValue(lines[i], key, value)) continue;
    if (key == "In") {
      current = TVector{AName + ":" + std::to_string(i + 1), FromHex(value), {}};
    } else if (key == "Out") {
      current.FExpected = ToUpper(value);
      // Pushes a copy, so current keeps its input and a second "Out" would give another vector for
      // the same "In".
      vectors.push_back(current);
    }
  }
  return vectors;
}

std::vector<TVector> LoadRspFile(const std::string& AName) {
  std::vector<TVector> vectors;
  const auto lines = ReadLines(AName);
  TVector current;
  std::size_t length = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string key, value;
    if (lines[i].empty() || lines[i][0] == '#' || lines[i][0] == '[' || !SplitKeyValue(lines[i], key, value)) continue;
    if (key == "Len") {
      // "Len" counts bits, so 24 means 3 bytes. It has to come before "Msg", which is resized to
      // this length.
      length = std::stoul(value) / 8;
      current = TVector{AName + ":" + std::to_string(i + 1), {}, {}};
    } else if (key == "Msg") {
      current.FInput = FromHex(value);
      current.FInput.resize(length);  // "Msg = 00" stands for the empty message
    } else if (key == "MD") {
      current.FExpected = ToUpper(value);
      vectors.push_back(current);
    }
  }
  return vectors;
}

std::vector<TVector> LoadRfcSuites(const std::string& AAlgorithm) {
  std::vector<TVector> vectors;
  const auto lines = ReadLines("rfc_suites.txt");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') continue;
    std::istringstream fields(lines[i]);
    std::string algorithm, repeat, hex, digest;
    fields >> algorithm >> repeat >> hex >> digest;
    if (algorithm != AAlgorithm) continue;
    const TBytes unit = hex == "-" ? TBytes{} : FromHex(hex);
    TVector v{"rfc_suites.txt:" + std::to_string(i + 1), {}, ToUpper(digest)};
    // Builds the message by repetition: a unit of 2 bytes with a repeat of 1000 gives 2000 bytes.
    for (unsigned long r = std::stoul(repeat); r > 0; --r) v.FInput.insert(v.FInput.end(), unit.begin(), unit.end());
    vectors.push_back(std::move(v));
  }
  return vectors;
}

TMonteCarlo LoadMonteCarlo(const std::string& AName) {
  TMonteCarlo monte;
  for (const auto& line : ReadLines(AName)) {
    std::string key, value;
    if (line.empty() || line[0] == '#' || !SplitKeyValue(line, key, value)) continue;
    if (key == "Seed") monte.FSeed = FromHex(value);
    if (key == "MD") monte.FCheckpoints.push_back(ToUpper(value));
  }
  return monte;
}

// Keeps a sliding window of the last three digests. With a 20-byte seed and digest each message is
// 60 bytes, oldest digest first. To go on to the next checkpoint, pass the result back in as
// ASeed.
TBytes MonteCarloCheckpoint(const TBytes& ASeed, const std::function<TBytes(const TBytes&)>& AHash) {
  TBytes md[3] = {ASeed, ASeed, ASeed};
  // i runs from 3 to 1002, which is 1000 rounds; 0 to 2 are the three copies of the seed.
  for (int i = 3; i < 1003; ++i) {
    TBytes message = md[0];
    message.insert(message.end(), md[1].begin(), md[1].end());
    message.insert(message.end(), md[2].begin(), md[2].end());
    // The message already holds copies, so the window can shift by moving. The oldest slot goes
    // first, or md[1] would be overwritten before it was passed on.
    md[0] = std::move(md[1]);
    md[1] = std::move(md[2]);
    md[2] = AHash(message);
  }
  return md[2];
}
