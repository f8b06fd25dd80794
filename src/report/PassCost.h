// How long each algorithm takes per byte beside the others, so that the progress of a report's
// passes follows the clock: MD2 takes some two hundred times as long as CRC-32 over the same file,
// and counted by bytes alone the percentage runs ahead while the fast passes run and crawls through
// MD2's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The throughput of one pass, one thread, a file in the page cache, measured once on the
// development machine (`quorvelhash-cli -j 1 -a NAME` over 256 MiB, reading included; see
// bench/README.md). Only the ratios matter: they hold across machines far better than the figures.
struct TPassCost {
  std::string_view FName;  // the -a name of the algorithm table
  int FMegabytesPerSecond;
};

// clang-format off
inline constexpr TPassCost kPassCosts[] = {
  {"crc16", 2666},    {"crc32", 3230},    {"md2", 15},        {"md4", 960},       {"md5", 579},
  {"sha1", 1155},     {"sha224", 1147},   {"sha256", 1129},   {"sha384", 570},    {"sha512", 610},
  {"sha3-224", 420},  {"sha3-256", 450},  {"sha3-384", 355},  {"sha3-512", 256},  {"crc32c", 3468},
  {"blake3", 1375},   {"blake2b", 613},   {"sm3", 212},       {"xxh3", 3074},     {"xxh128", 3246},
  {"xxh64", 2819},    {"xxh32", 1918},
};
// clang-format on

// An algorithm not measured yet counts as a middling digest.
constexpr int kUnmeasuredMegabytesPerSecond = 1000;

// The weight of one byte of ASlot's pass: picoseconds per byte (MD2 66,667; CRC-32 310). A file of
// 10 TB through all passes stays far inside 64 bits.
std::int64_t PassCost(std::size_t ASlot);
