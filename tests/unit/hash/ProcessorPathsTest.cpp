// Which implementation of each engine step runs, judged from the processor's flags as the kernel
// lists them in /proc/cpuinfo, not from the engine's own detection: a detection that wrongly finds
// a feature missing would otherwise turn a fast path off in the engine and its tests into skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hash/IdHashDispatchers.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "support/Paths.h"
#include "support/Vectors.h"

namespace {

struct TRequirement {
  std::string FPath;
  std::vector<std::string> FFlags;  // every one must be listed; none for the portable path
};

struct TStep {
  std::string FStep;
  std::vector<TRequirement> FPaths;  // best first, the portable one last
};

const std::vector<std::string> kPclmul = {"pclmulqdq", "ssse3", "sse4_1"};
const std::vector<std::string> kVpclmul = {"pclmulqdq", "ssse3",    "sse4_1",   "avx",
                                           "avx512f",   "avx512vl", "avx512bw", "vpclmulqdq"};
const std::vector<std::string> kSse42 = {"sse4_2", "pclmulqdq"};
const std::vector<std::string> kVpclmulSse42 = {"pclmulqdq", "ssse3",    "sse4_1",   "sse4_2",    "avx",
                                                "avx512f",   "avx512vl", "avx512bw", "vpclmulqdq"};
const std::vector<std::string> kShaNi = {"sha_ni", "sse4_1", "ssse3"};
const std::vector<std::string> kAvx2 = {"avx", "avx2", "bmi1", "bmi2"};
const std::vector<std::string> kAvx512Bmi2 = {"avx", "avx2", "bmi1", "bmi2", "avx512f", "avx512vl", "avx512bw"};
const std::vector<std::string> kBmi2 = {"bmi1", "bmi2"};
const std::vector<std::string> kAvx512 = {"avx", "avx512f", "avx512vl", "avx512bw"};
const std::vector<std::string> kBlake3Sse41 = {"ssse3", "sse4_1"};
const std::vector<std::string> kBlake3Avx2 = {"ssse3", "sse4_1", "avx", "avx2"};
const std::vector<std::string> kBlake3Avx512 = {"ssse3", "sse4_1", "avx", "avx2", "avx512f", "avx512vl", "avx512bw"};
const std::vector<std::string> kLanesAvx2 = {"avx", "avx2"};
const std::vector<std::string> kLanesAvx512 = {"avx", "avx2", "avx512f", "avx512vl", "avx512bw"};

// One row per dispatcher of AllDispatchers(); a step that gains a path gains its requirement here.
const TStep kSteps[] = {
    {"crc16", {{"vpclmul", kVpclmul}, {"pclmul", kPclmul}, {"portable", {}}}},
    {"crc32", {{"vpclmul", kVpclmul}, {"pclmul", kPclmul}, {"portable", {}}}},
    {"crc32c", {{"vpclmul", kVpclmulSse42}, {"sse42", kSse42}, {"portable", {}}}},
    {"md2", {{"portable", {}}}},
    {"md4", {{"portable", {}}}},
    {"md5", {{"portable", {}}}},
    {"sha1", {{"shani", kShaNi}, {"portable", {}}}},
    {"sha256", {{"shani", kShaNi}, {"portable", {}}}},
    {"sha512", {{"avx512", kAvx512Bmi2}, {"avx2", kAvx2}, {"portable", {}}}},
    {"sha3", {{"avx512", kAvx512}, {"bmi2", kBmi2}, {"portable", {}}}},
    {"xxh32", {{"portable", {}}}},
    {"xxh64", {{"portable", {}}}},
    {"xxh3", {{"avx512", kAvx512}, {"avx2", {"avx", "avx2"}}, {"portable", {}}}},
    {"blake3", {{"avx512", kBlake3Avx512}, {"avx2", kBlake3Avx2}, {"sse41", kBlake3Sse41}, {"portable", {}}}},
    {"blake2b", {{"portable", {}}}},
    {"sm3", {{"portable", {}}}},
    {"md4lanes", {{"avx512", kLanesAvx512}, {"avx2", kLanesAvx2}, {"portable", {}}}},
    {"md5lanes", {{"avx512", kLanesAvx512}, {"avx2", kLanesAvx2}, {"portable", {}}}},
    {"sha1lanes", {{"avx512", kLanesAvx512}, {"avx2", kLanesAvx2}, {"portable", {}}}},
    {"sha256lanes", {{"avx512", kLanesAvx512}, {"shani", kShaNi}, {"avx2", kLanesAvx2}, {"portable", {}}}},
    {"cksum", {{"pclmul", kPclmul}, {"portable", {}}}},
    {"bsdsum", {{"portable", {}}}},
    {"sysvsum", {{"portable", {}}}},
};

const TStep* RequirementsOf(std::string_view AStep) {
  for (const auto& step : kSteps) {
    if (step.FStep == AStep) return &step;
  }
  return nullptr;
}

std::vector<std::string> EveryDispatcher() {
  std::vector<std::string> steps;
  for (const TDispatcherBase* dispatcher : AllDispatchers()) steps.emplace_back(dispatcher->Step());
  return steps;
}

// The flags of the first processor (x86: "flags"; others list "Features", which names none of
// the flags above, so that only the portable paths are expected there).
std::set<std::string> CpuInfoFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0 && line.rfind("Features", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string word; words >> word;) flags.insert(word);
    return flags;
  }
  return {};
}

bool PortableForced() {
  const char* value = std::getenv("QUORVEL_HASH_PORTABLE");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

std::vector<std::string> Names(const std::vector<TPath>& APaths) {
  std::vector<std::string> names;
  for (const auto& path : APaths) names.push_back(path.FName);
  return names;
}

class ProcessorPaths : public ::testing::TestWithParam<std::string> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryStep, ProcessorPaths, ::testing::ValuesIn(EveryDispatcher()),
                         [](const auto& AInfo) { return AInfo.param; });

// Under QUORVEL_HASH_PORTABLE the engine runs the portable path of every step, and the tests still
// run every path the processor has.
TEST_P(ProcessorPaths, TheEngineRunsTheBestPathTheProcessorHasAndTheTestsRunEveryOne) {
  const std::set<std::string> flags = CpuInfoFlags();
  ASSERT_FALSE(flags.empty()) << "no flags in /proc/cpuinfo";
  const TStep* step = RequirementsOf(GetParam());
  ASSERT_NE(step, nullptr) << GetParam() << ": a dispatcher without a row of requirements in kSteps";
  std::vector<std::string> expected;
  std::set<std::string> known;
  for (const auto& requirement : step->FPaths) {
    known.insert(requirement.FPath);
    bool has = true;
    for (const auto& flag : requirement.FFlags) has = has && flags.count(flag) != 0;
    if (has) expected.push_back(requirement.FPath);
  }
  ASSERT_EQ(expected.back(), "portable");

  const std::vector<TPath> all = AllPaths(GetParam());
  for (const auto& path : all) {
    EXPECT_TRUE(known.count(path.FName) != 0) << path.FName << ": a path without a row of requirements here";
  }
  // The paths that the vector and differential tests iterate.
  EXPECT_EQ(Names(SupportedPaths(GetParam())), expected);
  std::vector<std::string> inUse;
  for (const auto& path : all) {
    if (path.FInUse) inUse.push_back(path.FName);
  }
  const std::string want = PortableForced() ? "portable" : expected.front();
  EXPECT_EQ(inUse, std::vector<std::string>{want}) << (PortableForced() ? "QUORVEL_HASH_PORTABLE is set" : "");
}

// A row of requirements for a step that no dispatcher has is a path that no test runs.
TEST(Dispatchers, EveryRowOfRequirementsIsADispatcher) {
  for (const auto& step : kSteps) EXPECT_NE(FindDispatcher(step.FStep), nullptr) << step.FStep;
}

// A dispatcher that AllDispatchers() leaves out is one whose fast paths no test runs: every
// registered algorithm hashes here, which makes every dispatcher its engine uses, and each one made
// must be in the list.
TEST(Dispatchers, EveryDispatcherTheEngineMakesIsListed) {
  const TBytes data = RandomBytes(1 << 20, 3);
  for (const auto& row : kReportAlgorithms) {
    TMemoryStream stream;
    stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
    row.FPass(stream, {});
  }
  const auto listed = AllDispatchers();
  std::set<std::string_view> steps;
  for (const TDispatcherBase* made : ConstructedDispatchers()) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), made), listed.end())
        << made->Step() << ": made by the engine, missing from AllDispatchers() (IdHashDispatchers.cpp)";
    EXPECT_TRUE(steps.insert(made->Step()).second) << made->Step() << ": two dispatchers of that name";
  }
  EXPECT_EQ(steps.size(), listed.size());
}
