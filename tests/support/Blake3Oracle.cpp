// A plain BLAKE3 (hash mode, 256-bit output) written in the shape of its definition: a chunk is
// compressed block by block, and a longer input splits into a full left subtree of the largest
// power-of-two number of chunks that leaves some bytes to the right, each side hashed recursively.
// Nothing of the engine is shared, so that the two can be compared.
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "support/Oracles.h"
#include "support/Vectors.h"

namespace oracle {
namespace {

using TWords = std::array<std::uint32_t, 8>;

// The chaining value that every chunk and every parent starts from. Its first four words also fill
// the third row of the state in Compress.
constexpr TWords kIV = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                        0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
// Read as a source index: new word i is old word kPermutation[i], so word 0 comes from word 2.
constexpr std::array<std::size_t, 16> kPermutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
// Separate bits, combined with or: a one-block input that is also the root carries 1 + 2 + 8 = 11.
constexpr std::uint32_t kChunkStart = 1, kChunkEnd = 2, kParent = 4, kRoot = 8;

// ABits must be 1 to 31, as a shift by 32 is undefined; G passes 16, 12, 8 and 7.
std::uint32_t Rotr(std::uint32_t AValue, int ABits) { return (AValue >> ABits) | (AValue << (32 - ABits)); }

// Mixes two message words into four state words. Each line uses the result of the one before, so
// the order is fixed; the additions wrap modulo 2^32.
void G(std::array<std::uint32_t, 16>& v, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t x,
       std::uint32_t y) {
  v[a] += v[b] + x;
  v[d] = Rotr(v[d] ^ v[a], 16);
  v[c] += v[d];
  v[b] = Rotr(v[b] ^ v[c], 12);
  v[a] += v[b] + y;
  v[d] = Rotr(v[d] ^ v[a], 8);
  v[c] += v[d];
  v[b] = Rotr(v[b] ^ v[c], 7);
}

// The truncated compression: the first eight output words.
TWords Compress(const TWords& AChaining, const std::uint8_t* ABlock, std::size_t ALength, std::uint64_t ACounter,
                std::uint32_t AFlags) {
  std::uint8_t padded[64] = {};
  // Empty input may come with a null pointer, which memcpy must not get even for zero bytes.
  if (ALength > 0) std::memcpy(padded, ABlock, ALength);
  std::array<std::uint32_t, 16> m{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Little-endian whatever the host: bytes 01 02 03 04 give 0x04030201.
    for (std::size_t j = 0; j < 4; ++j) m[i] |= static_cast<std::uint32_t>(padded[4 * i + j]) << (8 * j);
  }
  // The length is part of the state, so a short block padded with zeros differs from one that
  // really ends in zeros.
  std::array<std::uint32_t, 16> v = {AChaining[0],
                                     AChaining[1],
                                     AChaining[2],
                                     AChaining[3],
                                     AChaining[4],
                                     AChaining[5],
                                     AChaining[6],
                                     AChaining[7],
                                     kIV[0],
                                     kIV[1],
                                     kIV[2],
                                     kIV[3],
                                     static_cast<std::uint32_t>(ACounter),
                                     static_cast<std::uint32_t>(ACounter >> 32),
                                     static_cast<std::uint32_t>(ALength),
                                     AFlags};
  // In each round the first four calls mix the columns of the 4 by 4 state, the last four its
  // diagonals.
  for (int round = 0; round < 7; ++round) {
    G(v, 0, 4, 8, 12, m[0], m[1]);
    G(v, 1, 5, 9, 13, m[2], m[3]);
    G(v, 2, 6, 10, 14, m[4], m[5]);
    G(v, 3, 7, 11, 15, m[6], m[7]);
    G(v, 0, 5, 10, 15, m[8], m[9]);
    G(v, 1, 6, 11, 12, m[10], m[11]);
    G(v, 2, 7, 8, 13, m[12], m[13]);
    G(v, 3, 4, 9, 14, m[14], m[15]);
    // A second array is needed, since permuting in place would overwrite words still to be read.
    std::array<std::uint32_t, 16> permuted{};
    for (std::size_t i = 0; i < 16; ++i) permuted[i] = m[kPermutation[i]];
    m = permuted;
  }
  TWords out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = v[i] ^ v[i + 8];
  return out;
}

// Chains the blocks of one chunk, at most 1024 bytes, each output being the next block's input.
// AIndex is the chunk's number and stays the same for all its blocks.
TWords Chunk(std::span<const std::uint8_t> AData, std::uint64_t AIndex, bool ARoot) {
  TWords h = kIV;
  // Rounds up, so 65 bytes take 2 blocks; empty input still needs one, or nothing would be
  // compressed.
  const std::size_t blocks = AData.empty() ? 1 : (AData.size() + 63) / 64;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t flags = 0;
    if (b == 0) flags |= kChunkStart;
    // The root flag goes on the last block only; a one-block chunk has both start and end.
    if (b + 1 == blocks) flags |= kChunkEnd | (ARoot ? kRoot : 0);
    const std::size_t length = std::min<std::size_t>(64, AData.size() - 64 * b);
    h = Compress(h, AData.data() + 64 * b, AData.empty() ? 0 : length, AIndex, flags);
  }
  return h;
}

TWords Node(std::span<const std::uint8_t> AData, std::uint64_t AFirstChunk, bool ARoot) {
  if (AData.size() <= 1024) return Chunk(AData, AFirstChunk, ARoot);
  // The minus 1 keeps at least one byte for the right side. For 3073 bytes, 3072 / 1024 = 3,
  // rounded down to 2, so left is 2048 and right 1025; 2048 bytes split evenly.
  const std::size_t left = std::size_t{1024} * std::bit_floor((AData.size() - 1) / 1024);
  const TWords l = Node(AData.first(left), AFirstChunk, false);
  // Chunk numbers run on across the whole input: with 2048 bytes on the left, the right side
  // starts 2 higher.
  const TWords r = Node(AData.subspan(left), AFirstChunk + left / 1024, false);
  std::uint8_t block[64];
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      block[4 * i + j] = static_cast<std::uint8_t>(l[i] >> (8 * j));
      block[32 + 4 * i + j] = static_cast<std::uint8_t>(r[i] >> (8 * j));
    }
  }
  // Parents have counter 0, unlike chunks, and only the topmost gets the root flag.
  return Compress(kIV, block, 64, 0, kParent | (ARoot ? kRoot : 0));
}

}  // namespace

std::array<std::uint8_t, 32> BLAKE3(std::span<const std::uint8_t> AData) {
  const TWords root = Node(AData, 0, true);
  std::array<std::uint8_t, 32> digest{};
  // Low byte first: digest byte 5 is word 1 shifted right by 8.
  for (std::size_t i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(root[i / 4] >> (8 * (i % 4)));
  return digest;
}

namespace {

constexpr const char* kB3sum = "/usr/bin/b3sum";

// The first word of each line that the command prints.
std::vector<std::string> FirstWords(const std::string& ACommand) {
  std::vector<std::string> words;
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (pipe == nullptr) return words;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    words.push_back(ToUpper(word));
  }
  // A failed command gives no words at all, so that a partial list is never compared.
  if (::pclose(pipe) != 0) words.clear();
  return words;
}

}  // namespace

// Ask this first: without the program, B3sum returns an empty list and B3sumOfZeros an empty
// string.
bool HaveB3sum() { return ::access(kB3sum, X_OK) == 0; }

std::vector<std::string> B3sum(const std::vector<std::string>& AFiles) {
  std::string command = std::string(kB3sum) + " --no-names";
  for (const auto& file : AFiles) command += " '" + file + "'";
  return FirstWords(command);
}

// The zeros are piped in, so a large count needs no buffer or file here.
std::string B3sumOfZeros(std::uint64_t ACount) {
  const auto words = FirstWords("head -c " + std::to_string(ACount) + " /dev/zero | " + kB3sum + " --no-names");
  return words.empty() ? std::string() : words.front();
}

}  // namespace oracle
