// The portable block steps of MD2, MD4 and MD5 (RFC 1319, 1320, 1321).
#include <array>
#include <bit>

#include "IdHashBlocks.h"
#include "IdHashMessageDigestPaths.h"

namespace {

// RFC 1319: a permutation of 0..255 built from the digits of pi.
// clang-format off
constexpr std::array<std::uint8_t, 256> kMD2Substitution = {
   41,  46,  67, 201, 162, 216, 124,   1,  61,  54,  84, 161, 236, 240,   6,  19,
   98, 167,   5, 243, 192, 199, 115, 140, 152, 147,  43, 217, 188,  76, 130, 202,
   30, 155,  87,  60, 253, 212, 224,  22, 103,  66, 111,  24, 138,  23, 229,  18,
  190,  78, 196, 214, 218, 158, 222,  73, 160, 251, 245, 142, 187,  47, 238, 122,
  169, 104, 121, 145,  21, 178,   7,  63, 148, 194,  16, 137,  11,  34,  95,  33,
  128, 127,  93, 154,  90, 144,  50,  39,  53,  62, 204, 231, 191, 247, 151,   3,
  255,  25,  48, 179,  72, 165, 181, 209, 215,  94, 146,  42, 172,  86, 170, 198,
   79, 184,  56, 210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116,   4, 241,
   69, 157, 112,  89, 100, 113, 135,  32, 134,  91, 207, 101, 230,  45, 168,   2,
   27,  96,  37, 173, 174, 176, 185, 246,  28,  70,  97, 105,  52,  64, 126,  15,
   85,  71, 163,  35, 221,  81, 175,  58, 195,  92, 249, 206, 186, 197, 234,  38,
   44,  83,  13, 110, 133,  40, 132,   9, 211, 223, 205, 244,  65, 129,  77,  82,
  106, 220,  55, 200, 108, 193, 171, 250,  36, 225, 123,   8,  12, 189, 177,  74,
  120, 136, 149, 139, 227,  99, 232, 109, 233, 203, 213, 254,  59,   0,  29,  57,
  242, 239, 183,  14, 102,  88, 208, 228, 166, 119, 114, 248, 235, 117,  75,  10,
   49,  68,  80, 180, 143, 237,  31,  26, 219, 153, 141,  51, 159,  17, 131,  20,
};
// clang-format on

constexpr bool IsPermutation(const std::array<std::uint8_t, 256>& ATable) {
  std::array<bool, 256> seen{};
  for (const std::uint8_t v : ATable) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kMD2Substitution));

// RFC 1321: T[i] is the integer part of 2^32 * |sin(i)|, i = 1..64 in radians.
// clang-format off
constexpr std::array<std::uint32_t, 64> kMD5T = {
  0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
  0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
  0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
  0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
  0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
  0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
  0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
  0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// clang-format on

// MD2's rounds are one serial chain, t = X[k] xor S[t], 864 steps per 16-byte block. Two steps
// take one load: with u = X[k] xor S[t], the next t is X[k + 1] xor S[u], and S[u] = S[X[k] xor
// S[t]] is an entry of a 64 KiB table indexed by X[k] (known a round ahead) and t. The chain then
// costs one load and one xor per two steps instead of two of each; u itself is S^-1 of the entry,
// off the chain.
struct TMD2PairTable {
  std::uint8_t FEntries[256 * 256];  // [x * 256 + t] = S[x xor S[t]]
};

constexpr TMD2PairTable MakeMD2PairTable() {
  TMD2PairTable table{};
  std::uint8_t s[256] = {};  // a plain array keeps the evaluation within the compilers' step limits
  for (std::size_t i = 0; i < 256; ++i) s[i] = kMD2Substitution[i];
  std::uint8_t* out = table.FEntries;
  for (std::size_t x = 0; x < 256; ++x) {
    for (const std::uint8_t st : s) *out++ = s[x ^ st];
  }
  return table;
}

alignas(64) constexpr TMD2PairTable kMD2Pair = MakeMD2PairTable();
// Row x, column t: S[0 xor S[0]] = S[41] = 66; S[0x12 xor S[255]] = S[0x12 xor 20] = S[6] = 124.
static_assert(kMD2Pair.FEntries[0x0000] == 66 && kMD2Pair.FEntries[0x12FF] == 124);

constexpr std::array<std::uint8_t, 256> Inverse(const std::array<std::uint8_t, 256>& ATable) {
  std::array<std::uint8_t, 256> inverse{};
  for (std::size_t i = 0; i < 256; ++i) inverse[ATable[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}

constexpr std::array<std::uint8_t, 256> kMD2Inverse = Inverse(kMD2Substitution);

// The value as computed, in a register: the compiler may no longer take it apart or combine it
// with what follows. Emits no instruction.
template <class T>
inline T Opaque(T AValue) {
#if defined(__GNUC__)
  __asm__("" : "+r"(AValue));
#endif
  return AValue;
}

// Emits no instruction either: the 48 words live in memory between rounds, where each is loaded
// once and stored once, instead of in registers that the compiler would spill with a store and a
// reload on the chain.
inline void InMemory(const std::uint32_t* AWords) {
#if defined(__GNUC__)
  __asm__ volatile("" : : "r"(AWords) : "memory");
#else
  (void)AWords;
#endif
}

// The 64 KiB table does not fit the first-level cache: each step fetches the four lines of the
// row that the next step will read, which is known long before the chain gets there.
inline void FetchRow(const std::uint8_t* ARow) {
#if defined(__GNUC__)
  for (std::size_t line = 0; line < 256; line += 64) __builtin_prefetch(ARow + line);
#else
  (void)ARow;
#endif
}

// Steps 2p and 2p + 1 of a round, for p from AFrom to ATo - 1, starting from the chain value t.
inline std::size_t MD2Pairs(std::uint32_t* x, std::size_t t, int AFrom, int ATo) {
  InMemory(x);
#pragma GCC unroll 24
  for (int p = AFrom; p < ATo; ++p) {
    const std::size_t k = 2 * static_cast<std::size_t>(p);
    // Opaque: the table's address folded into the chained index would put an add on the chain.
    const std::uint8_t* row = Opaque(kMD2Pair.FEntries + (std::size_t{x[k]} << 8));
    const std::uint32_t v = row[t];  // S[X[k] xor S[t]]
    x[k] = kMD2Inverse[v];           // X[k] xor S[t]
    t = x[k + 1] ^ v;
    x[k + 1] = static_cast<std::uint32_t>(t);
    if (p + 1 < 24) FetchRow(kMD2Pair.FEntries + (std::size_t{x[k + 2]} << 8));
  }
  return t;
}

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

template <int S>
inline std::uint32_t Rotl(std::uint32_t x) {
  return std::rotl(x, S);
}

// In every step below only the round function of the newest word b, the add, the rotation and
// (MD5) the add of b lie on the chain from one step to the next: a + X[k] + constant is known long
// before. Opaque keeps the compiler from moving the constant behind the round function (clang does),
// which would cost a cycle in each step. The round functions take the forms with the fewest
// operations after b: where two terms never share a set bit, their or is written as a sum, so that
// the term without b joins the early part.

// MD4 (RFC 1320 section 3.4). Round 2's majority is (b and (c xor d)) + (c and d).
template <int S>
inline void R1(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = Rotl<S>(Opaque(a + x) + (d ^ (b & (c ^ d))));
}
template <int S>
inline void R2(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = Rotl<S>(Opaque(a + x + 0x5A827999u + (c & d)) + (b & (c ^ d)));
}
template <int S>
inline void R3(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = Rotl<S>(Opaque(a + x + 0x6ED9EBA1u) + (b ^ (c ^ d)));
}

// MD5 (RFC 1321 section 3.4). G is (b and d) + (c and not d).
template <int S, std::size_t I>
inline void FF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = b + Rotl<S>(Opaque(a + x + kMD5T[I]) + (d ^ (b & (c ^ d))));
}
template <int S, std::size_t I>
inline void GG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = b + Rotl<S>(Opaque(a + x + kMD5T[I] + (c & ~d)) + (b & d));
}
template <int S, std::size_t I>
inline void HH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = b + Rotl<S>(Opaque(a + x + kMD5T[I]) + (b ^ (c ^ d)));
}
template <int S, std::size_t I>
inline void II(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x) {
  a = b + Rotl<S>(Opaque(a + x + kMD5T[I]) + (c ^ (b | ~d)));
}

}  // namespace

namespace md_portable {

void MD2Blocks(T384BitRecord& VX, T128BitRecord& VCheckSum, const std::uint8_t* ABlocks, std::size_t ACount) {
  // The 48 bytes as words: the chain's xor then needs no zero extension before the next index.
  std::uint32_t x[48];
  for (std::size_t i = 0; i < 48; ++i) x[i] = VX[i];
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* m = ABlocks + 16 * block;
    // The corrected checksum step: the table value is xored into the checksum byte. Its own short
    // chain runs beside the rounds.
    std::uint8_t l = VCheckSum[15];
    for (std::size_t i = 0; i < 16; ++i) {
      VCheckSum[i] = static_cast<std::uint8_t>(VCheckSum[i] ^ kMD2Substitution[m[i] ^ l]);
      l = VCheckSum[i];
    }
    for (std::size_t i = 0; i < 16; ++i) {
      x[16 + i] = m[i];
      x[32 + i] = m[i] ^ x[i];
    }
    std::size_t t = 0;
    for (std::size_t j = 0; j < 17; ++j) t = (MD2Pairs(x, t, 0, 24) + j) & 0xFF;
    // Of the last round only bytes 0 to 15 carry into the next block, which overwrites the rest;
    // the rest is computed for the block whose state stays behind in VX.
    t = MD2Pairs(x, t, 0, 8);
    if (block + 1 == ACount) MD2Pairs(x, t, 8, 24);
  }
  for (std::size_t i = 0; i < 48; ++i) VX[i] = static_cast<std::uint8_t>(x[i]);
}

void MD4Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  // The chaining state stays in registers from block to block.
  std::uint32_t h0 = VState[0], h1 = VState[1], h2 = VState[2], h3 = VState[3];
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + 64 * block;
    FetchAhead(p, ABlocks + 64 * ACount);
    std::uint32_t x[16];
    for (std::size_t i = 0; i < 16; ++i) x[i] = LoadLE32(p + 4 * i);
    std::uint32_t a = h0, b = h1, c = h2, d = h3;

    // clang-format off
    R1<3>(a, b, c, d, x[0]);   R1<7>(d, a, b, c, x[1]);   R1<11>(c, d, a, b, x[2]);  R1<19>(b, c, d, a, x[3]);
    R1<3>(a, b, c, d, x[4]);   R1<7>(d, a, b, c, x[5]);   R1<11>(c, d, a, b, x[6]);  R1<19>(b, c, d, a, x[7]);
    R1<3>(a, b, c, d, x[8]);   R1<7>(d, a, b, c, x[9]);   R1<11>(c, d, a, b, x[10]); R1<19>(b, c, d, a, x[11]);
    R1<3>(a, b, c, d, x[12]);  R1<7>(d, a, b, c, x[13]);  R1<11>(c, d, a, b, x[14]); R1<19>(b, c, d, a, x[15]);

    R2<3>(a, b, c, d, x[0]);   R2<5>(d, a, b, c, x[4]);   R2<9>(c, d, a, b, x[8]);   R2<13>(b, c, d, a, x[12]);
    R2<3>(a, b, c, d, x[1]);   R2<5>(d, a, b, c, x[5]);   R2<9>(c, d, a, b, x[9]);   R2<13>(b, c, d, a, x[13]);
    R2<3>(a, b, c, d, x[2]);   R2<5>(d, a, b, c, x[6]);   R2<9>(c, d, a, b, x[10]);  R2<13>(b, c, d, a, x[14]);
    R2<3>(a, b, c, d, x[3]);   R2<5>(d, a, b, c, x[7]);   R2<9>(c, d, a, b, x[11]);  R2<13>(b, c, d, a, x[15]);

    R3<3>(a, b, c, d, x[0]);   R3<9>(d, a, b, c, x[8]);   R3<11>(c, d, a, b, x[4]);  R3<15>(b, c, d, a, x[12]);
    R3<3>(a, b, c, d, x[2]);   R3<9>(d, a, b, c, x[10]);  R3<11>(c, d, a, b, x[6]);  R3<15>(b, c, d, a, x[14]);
    R3<3>(a, b, c, d, x[1]);   R3<9>(d, a, b, c, x[9]);   R3<11>(c, d, a, b, x[5]);  R3<15>(b, c, d, a, x[13]);
    R3<3>(a, b, c, d, x[3]);   R3<9>(d, a, b, c, x[11]);  R3<11>(c, d, a, b, x[7]);  R3<15>(b, c, d, a, x[15]);
    // clang-format on

    h0 += a;
    h1 += b;
    h2 += c;
    h3 += d;
  }
  VState = {h0, h1, h2, h3};
}

void MD5Blocks(T4x4LongWordRecord& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  // The chaining state stays in registers from block to block.
  std::uint32_t h0 = VState[0], h1 = VState[1], h2 = VState[2], h3 = VState[3];
  for (std::size_t block = 0; block < ACount; ++block) {
    const std::uint8_t* p = ABlocks + 64 * block;
    FetchAhead(p, ABlocks + 64 * ACount);
    std::uint32_t x[16];
    for (std::size_t i = 0; i < 16; ++i) x[i] = LoadLE32(p + 4 * i);
    std::uint32_t a = h0, b = h1, c = h2, d = h3;

    // clang-format off
    FF<7, 0>(a, b, c, d, x[0]);    FF<12, 1>(d, a, b, c, x[1]);   FF<17, 2>(c, d, a, b, x[2]);   FF<22, 3>(b, c, d, a, x[3]);
    FF<7, 4>(a, b, c, d, x[4]);    FF<12, 5>(d, a, b, c, x[5]);   FF<17, 6>(c, d, a, b, x[6]);   FF<22, 7>(b, c, d, a, x[7]);
    FF<7, 8>(a, b, c, d, x[8]);    FF<12, 9>(d, a, b, c, x[9]);   FF<17, 10>(c, d, a, b, x[10]); FF<22, 11>(b, c, d, a, x[11]);
    FF<7, 12>(a, b, c, d, x[12]);  FF<12, 13>(d, a, b, c, x[13]); FF<17, 14>(c, d, a, b, x[14]); FF<22, 15>(b, c, d, a, x[15]);

    GG<5, 16>(a, b, c, d, x[1]);   GG<9, 17>(d, a, b, c, x[6]);   GG<14, 18>(c, d, a, b, x[11]); GG<20, 19>(b, c, d, a, x[0]);
    GG<5, 20>(a, b, c, d, x[5]);   GG<9, 21>(d, a, b, c, x[10]);  GG<14, 22>(c, d, a, b, x[15]); GG<20, 23>(b, c, d, a, x[4]);
    GG<5, 24>(a, b, c, d, x[9]);   GG<9, 25>(d, a, b, c, x[14]);  GG<14, 26>(c, d, a, b, x[3]);  GG<20, 27>(b, c, d, a, x[8]);
    GG<5, 28>(a, b, c, d, x[13]);  GG<9, 29>(d, a, b, c, x[2]);   GG<14, 30>(c, d, a, b, x[7]);  GG<20, 31>(b, c, d, a, x[12]);

    HH<4, 32>(a, b, c, d, x[5]);   HH<11, 33>(d, a, b, c, x[8]);  HH<16, 34>(c, d, a, b, x[11]); HH<23, 35>(b, c, d, a, x[14]);
    HH<4, 36>(a, b, c, d, x[1]);   HH<11, 37>(d, a, b, c, x[4]);  HH<16, 38>(c, d, a, b, x[7]);  HH<23, 39>(b, c, d, a, x[10]);
    HH<4, 40>(a, b, c, d, x[13]);  HH<11, 41>(d, a, b, c, x[0]);  HH<16, 42>(c, d, a, b, x[3]);  HH<23, 43>(b, c, d, a, x[6]);
    HH<4, 44>(a, b, c, d, x[9]);   HH<11, 45>(d, a, b, c, x[12]); HH<16, 46>(c, d, a, b, x[15]); HH<23, 47>(b, c, d, a, x[2]);

    II<6, 48>(a, b, c, d, x[0]);   II<10, 49>(d, a, b, c, x[7]);  II<15, 50>(c, d, a, b, x[14]); II<21, 51>(b, c, d, a, x[5]);
    II<6, 52>(a, b, c, d, x[12]);  II<10, 53>(d, a, b, c, x[3]);  II<15, 54>(c, d, a, b, x[10]); II<21, 55>(b, c, d, a, x[1]);
    II<6, 56>(a, b, c, d, x[8]);   II<10, 57>(d, a, b, c, x[15]); II<15, 58>(c, d, a, b, x[6]);  II<21, 59>(b, c, d, a, x[13]);
    II<6, 60>(a, b, c, d, x[4]);   II<10, 61>(d, a, b, c, x[11]); II<15, 62>(c, d, a, b, x[2]);  II<21, 63>(b, c, d, a, x[9]);
    // clang-format on

    h0 += a;
    h1 += b;
    h2 += c;
    h3 += d;
  }
  VState = {h0, h1, h2, h3};
}

}  // namespace md_portable
