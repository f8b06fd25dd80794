// The whole report on a 64 MiB file in the page cache: all six algorithms against MD2 alone, which
// dominates the time, with the passes in slot order (as the window runs them) and at once on every
// processor (as the command-line tool does). The closing table gives the time of all six over the
// time of MD2 alone. Wall time: the passes at once run on threads of their own.
//   quorvel_bench_report --benchmark_repetitions=3
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "report/FileReport.h"
#include "rtl/Processors.h"

namespace {

constexpr std::int64_t kFileSize = std::int64_t{64} << 20;

// A 64 MiB file of random bytes, written once and read once so that it sits in the page cache;
// removed at exit.
const std::u16string& TestFile() {
  static const struct TFile {
    TFile() {
      char pattern[] = "/tmp/quorvel-bench-XXXXXX";
      const int fd = ::mkstemp(pattern);
      if (fd < 0) std::abort();
      const auto& data = BenchData(kFileSize);
      if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
      ::close(fd);
      FPath = pattern;
      FName = UTF8ToString(FPath);
      THashValues warm;
      TReportOptions crcOnly;
      crcOnly.FPasses = {};
      crcOnly.FPasses[1] = AllPasses()[1];
      RunFileReport(FName, warm, crcOnly);
    }
    ~TFile() { ::unlink(FPath.c_str()); }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    std::string FPath;
    std::u16string FName;
  } file;
  return file.FName;
}

void Report(benchmark::State& AState, const TReportPasses& APasses, int AConcurrentPasses = 1) {
  const std::u16string& name = TestFile();
  TReportOptions options;
  options.FPasses = APasses;
  options.FConcurrentPasses = AConcurrentPasses;
  THashValues values;
  for (auto _ : AState) benchmark::DoNotOptimize(RunFileReport(name, values, options));
  SetBytesProcessed(AState, kFileSize);
}

TReportPasses Only(std::size_t ASlot) {
  TReportPasses passes{};
  passes[ASlot] = AllPasses()[ASlot];
  return passes;
}

TReportPasses AllBut(std::size_t ASlot) {
  TReportPasses passes = AllPasses();
  passes[ASlot] = nullptr;
  return passes;
}

constexpr std::size_t kMD2Slot = 2;

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Report_AllSix", [](auto& AState) { Report(AState, AllPasses()); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RegisterBenchmark("Report_AllSix_AtOnce",
                               [](auto& AState) { Report(AState, AllPasses(), ProcessorCount()); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RegisterBenchmark("Report_MD2Only", [](auto& AState) { Report(AState, Only(kMD2Slot)); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RegisterBenchmark("Report_AllButMD2", [](auto& AState) { Report(AState, AllBut(kMD2Slot)); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(4);
  // Throughput is per file, so MD2 alone over all six in MB/s is the time of all six over MD2 alone.
  return RunWithRatios(argc, argv,
                       {{"time of all six in order over MD2 alone", "Report_MD2Only/iterations:2/real_time",
                         "Report_AllSix/iterations:2/real_time"},
                        {"time of all six at once over MD2 alone", "Report_MD2Only/iterations:2/real_time",
                         "Report_AllSix_AtOnce/iterations:2/real_time"},
                        {"time of the other five over MD2 alone", "Report_MD2Only/iterations:2/real_time",
                         "Report_AllButMD2/iterations:4/real_time"}});
}
