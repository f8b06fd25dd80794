// Ours against OpenSSL timed in turns, slice after slice in one loop: each slice hashes the same
// bytes with ours, then with OpenSSL, and its ratio compares two timings taken within a few
// milliseconds of each other. The medians of separate benchmarks (the other programs) compare
// timings taken seconds apart, and this host changes the processor's speed from minute to minute.
// Printed per algorithm and size: the median ratio of the slices (ours over OpenSSL, by
// throughput) with its 10th and 90th percentiles, and both medians in MB/s; the input is also
// offset within its 4 KiB page, since a launch can place it anywhere. The algorithms are the rows
// of the report's table that OpenSSL also has, named as -a names them (all of them by default).
//
//     quorvel_bench_alternating [ALGORITHM ...] [--slices N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "support/Oracles.h"

namespace {

// OpenSSL's name for the algorithm of ARow: its tag or one of the tags it accepts ("SHA512",
// "BLAKE2b-512"), where OpenSSL has one of them.
std::optional<std::string> OpenSslName(const TReportAlgorithm& ARow) {
  std::vector<std::string> candidates{std::string(ARow.FTag)};
  ForEachWord(ARow.FAccepts, [&candidates](std::string_view AWord) { candidates.emplace_back(AWord); });
  for (const std::string& name : candidates) {
    try {
      oracle::OpenSSLDigest(name.c_str());
      return name;
    } catch (const std::runtime_error&) {
      // Not this name; OpenSSL may know another.
    }
  }
  return std::nullopt;
}

constexpr std::int64_t kSizes[] = {std::int64_t{256} << 10, std::int64_t{64} << 20};
// Each slice hashes at least this much with each: long enough for the clock, short enough that
// the two timings of a slice see the same processor speed.
constexpr std::int64_t kSliceBytes = std::int64_t{8} << 20;
constexpr std::size_t kOffsets[] = {0, 1024, 2048, 3072};

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> AValues, double AFraction) {
  std::ranges::sort(AValues);
  return AValues[static_cast<std::size_t>(AFraction * static_cast<double>(AValues.size() - 1) + 0.5)];
}

void Compare(const TReportAlgorithm& ARow, const std::string& AOpenSslName, std::int64_t ASize, int ASlices) {
  const auto size = static_cast<std::size_t>(ASize);
  const auto& source = BenchData(ASize);
  std::vector<std::uint8_t> storage(size + 8192);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(storage.data()) % 4096;
  std::uint8_t* const page = storage.data() + (4096 - misalignment);
  const std::int64_t repeats = std::max<std::int64_t>(1, kSliceBytes / ASize);

  std::vector<double> ratios;
  std::vector<double> oursRates;
  std::vector<double> peerRates;
  for (int slice = 0; slice < ASlices; ++slice) {
    // The offset changes from slice to slice, so that every offset meets every processor speed.
    std::uint8_t* const input = page + kOffsets[static_cast<std::size_t>(slice) % std::size(kOffsets)];
    std::copy(source.begin(), source.end(), input);
    const std::span<const std::uint8_t> data(input, size);
    // Both sides hash the whole message into hex, each through its own public interface.
    const double start = Seconds();
    for (std::int64_t i = 0; i < repeats; ++i) {
      TPointerStream stream(data);
      (void)ARow.FPass(stream, {});
    }
    const double middle = Seconds();
    for (std::int64_t i = 0; i < repeats; ++i) (void)oracle::Digest(AOpenSslName.c_str(), data);
    const double end = Seconds();
    const double megabytes = static_cast<double>(ASize * repeats) / 1e6;
    oursRates.push_back(megabytes / (middle - start));
    peerRates.push_back(megabytes / (end - middle));
    ratios.push_back((end - middle) / (middle - start));
  }
  std::printf("| %s | %s | %.3f× | %.3f–%.3f× | %.0f MB/s | %.0f MB/s (%.0f–%.0f) |\n", std::string(ARow.FName).c_str(),
              SizeName(ASize).c_str(), Percentile(ratios, 0.5), Percentile(ratios, 0.1), Percentile(ratios, 0.9),
              Percentile(oursRates, 0.5), Percentile(peerRates, 0.5), Percentile(peerRates, 0.1),
              Percentile(peerRates, 0.9));
  std::fflush(stdout);
}

}  // namespace

int main(int AArgc, char** AArgv) {
  int slices = 40;
  std::vector<std::string> names;
  for (int i = 1; i < AArgc; ++i) {
    const std::string argument = AArgv[i];
    if (argument == "--slices" && i + 1 < AArgc) {
      slices = std::max(1, std::atoi(AArgv[++i]));
    } else {
      names.push_back(argument);
    }
  }
  for (const std::string& name : names) {
    if (std::ranges::none_of(ReportAlgorithms(),
                             [&name](const TReportAlgorithm& ARow) { return ARow.FName == name; })) {
      std::fprintf(stderr, "quorvel_bench_alternating: unknown algorithm %s\n", name.c_str());
      return 2;
    }
  }
  std::printf("%d slices of at least 8 MiB each; ours over OpenSSL by throughput\n", slices);
  std::printf("| algorithm | size | median | 10th–90th percentile | ours | OpenSSL (10th–90th) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TReportAlgorithm& row : ReportAlgorithms()) {
    if (!names.empty() && std::ranges::find(names, row.FName) == names.end()) continue;
    const auto openSsl = OpenSslName(row);
    if (!openSsl) {
      if (!names.empty()) std::printf("| %s | OpenSSL does not have it | | | | |\n", std::string(row.FName).c_str());
      continue;
    }
    for (const std::int64_t size : kSizes) Compare(row, *openSsl, size, slices);
  }
  return 0;
}
