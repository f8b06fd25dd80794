// The command line of quorvelhash-cli, read with getopt_long: --opt=value, bundled short options,
// unambiguous abbreviations of long ones and "--" come with it.
#include "CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "CliAlgorithms.h"
#include "report/AlgorithmLookup.h"
#include "rtl/Processors.h"
#include "sums/DigestText.h"

namespace {

enum TLongOnly : int {
  kFormat = 256,
  kTag,
  kUntagged,
  kBase64,
  kExpect,
  kQuiet,
  kStatus,
  kStrict,
  kIgnoreMissing,
  kVersion,
  kAudit,
  kRoot,
  kExclude,
  kAllowMoves,
  kUpdate,
  kPrune,
  kRecordTimes,
};

int ParseJobs(std::string_view AText) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  if (error != std::errc() || end != AText.data() + AText.size() || jobs < 1) {
    throw EUsage{"invalid number of jobs '" + std::string(AText) + "' (a whole number from 1 on)"};
  }
  return jobs;
}

TOutputFormat ParseFormat(std::string_view AText) {
  if (AText == "listing") return TOutputFormat::Listing;
  if (AText == "gnu") return TOutputFormat::Gnu;
  if (AText == "bsd") return TOutputFormat::Bsd;
  if (AText == "sfv") return TOutputFormat::Sfv;
  throw EUsage{"unknown format '" + std::string(AText) + "' (choose from listing,gnu,bsd,sfv)"};
}

std::string ParseExpected(std::string_view AText) {
  const auto hex = NormalizedDigest(AText);
  if (!hex) throw EUsage{"invalid digest '" + std::string(AText) + "' (hex digits; blanks and colons are ignored)"};
  return *hex;
}

// A digest of --expect must have an algorithm's length (with -l BITS also BLAKE2b's of that length).
void CheckExpected(const std::string& AHex, const std::optional<TDigestKind>& ALength) {
  if (SlotsForDigestLength(AHex.size(), {}, ALength).empty()) {
    std::string lengths;
    for (const auto& algorithm : ReportAlgorithms()) {
      const std::string length = std::to_string(algorithm.FHexLength);
      if (lengths.find(" " + length + ",") == std::string::npos) lengths += " " + length + ",";
    }
    lengths.pop_back();
    throw EUsage{"a digest of " + std::to_string(AHex.size()) + " hex digits is of no algorithm (they have" + lengths +
                 ")"};
  }
}

std::size_t PassCount(const TReportPasses& APasses) {
  return static_cast<std::size_t>(std::count_if(APasses.begin(), APasses.end(), [](const auto& p) { return bool(p); }));
}

// What was given of the options that only some uses take.
struct TGiven {
  bool FFormat = false;
  bool FMarker = false;  // -b or -t
  bool FText = false;    // -t
};

void CheckCombinations(const TCliOptions& AOptions, const TGiven& AGiven) {
  const bool checking = AOptions.FCheck || !AOptions.FExpect.empty();
  if (checking && AGiven.FMarker) throw EUsage{"--binary and --text have no meaning when checking"};
  if (checking && AOptions.FStyle.FBase64) throw EUsage{"--base64 has no meaning when checking"};
  if (!AOptions.FCheck && AOptions.FWarn) throw EUsage{"--warn has a meaning only with --check"};
  if (AOptions.FFormat == TOutputFormat::Bsd && AGiven.FText) throw EUsage{"--text has no meaning with BSD lines"};
  if (AOptions.FStyle.FBase64 && AOptions.FFormat != TOutputFormat::Bsd) {
    throw EUsage{"--base64 writes BSD lines (--tag) only"};
  }
  if (AOptions.FStyle.FZero && !checking && AOptions.FFormat == TOutputFormat::Listing) {
    throw EUsage{"--zero has a meaning with --format gnu, bsd or sfv and with --check"};
  }
  if (!AOptions.FCheck && AOptions.FStyle.FZero && checking) throw EUsage{"--zero has no meaning with --expect"};
  if (AOptions.FCheck && !AOptions.FExpect.empty()) throw EUsage{"--check and --expect cannot be used together"};
  if (checking && AGiven.FFormat) throw EUsage{"--format has no meaning when checking"};
  // --expect HEX -a blake2b -l BITS: the one -a that means something there, as -l alone does.
  if (!AOptions.FExpect.empty() && AOptions.FAlgorithmsGiven &&
      (!AOptions.FLength || PassCount(AOptions.FPasses) != 1)) {
    throw EUsage{"--algorithms has no meaning when checking"};
  }
  if (AOptions.FCheck && AOptions.FAlgorithmsGiven && PassCount(AOptions.FPasses) != 1) {
    throw EUsage{"--check takes one algorithm with -a: only its lines are checked"};
  }
  if (AOptions.FCheck && AOptions.FRecursive) throw EUsage{"--recursive has no meaning with --check"};
  if (!checking && (AOptions.FQuiet || AOptions.FStatus || AOptions.FStrict || AOptions.FIgnoreMissing)) {
    throw EUsage{"--quiet, --status, --strict and --ignore-missing have a meaning only when checking"};
  }
  if (!AOptions.FCheck && (AOptions.FStrict || AOptions.FIgnoreMissing)) {
    throw EUsage{"--strict and --ignore-missing have a meaning only with --check"};
  }
  if (AOptions.FFormat == TOutputFormat::Gnu && (!AOptions.FAlgorithmsGiven || PassCount(AOptions.FPasses) != 1)) {
    throw EUsage{"--format gnu writes one algorithm: choose it with -a (for example -a md5)"};
  }
  if (AOptions.FFormat == TOutputFormat::Sfv && AOptions.FAlgorithmsGiven) {
    if (PassCount(AOptions.FPasses) != 1 || !AOptions.FPasses[SfvSlot()]) {
      throw EUsage{"--format sfv writes the CRC-32 only"};
    }
  }
}

// --audit, --update and the options only they take.
void CheckFolderCombinations(const TCliOptions& AOptions) {
  if (AOptions.FAudit && !AOptions.FCheck) throw EUsage{"--audit is used with --check (-c --audit SUMS)"};
  if (AOptions.FAudit && AOptions.FUpdate) throw EUsage{"--audit and --update cannot be used together"};
  if (AOptions.FAudit && AOptions.FIgnoreMissing) throw EUsage{"--ignore-missing has no meaning with --audit"};
  if (!AOptions.FAudit && (!AOptions.FRoot.empty() || AOptions.FAllowMoves)) {
    throw EUsage{"--root and --allow-moves have a meaning only with --audit"};
  }
  if (!AOptions.FAudit && !AOptions.FUpdate && !AOptions.FExcludes.empty()) {
    throw EUsage{"--exclude has a meaning only with --audit and --update"};
  }
  if (AOptions.FPrune && !AOptions.FUpdate) throw EUsage{"--prune has a meaning only with --update"};
  const bool standardInput = std::find(AOptions.FFiles.begin(), AOptions.FFiles.end(), "-") != AOptions.FFiles.end();
  if ((AOptions.FAudit || AOptions.FUpdate) && (AOptions.FFiles.empty() || standardInput)) {
    throw EUsage{"--audit and --update take checksum files by name, not standard input"};
  }
  if (AOptions.FUpdate && (!AOptions.FExpect.empty() || AOptions.FFormat != TOutputFormat::Listing)) {
    throw EUsage{"--update writes in the checksum file's own format: --expect and --format have no meaning"};
  }
  if (AOptions.FRecordTimes &&
      ((AOptions.FFormat != TOutputFormat::Gnu && AOptions.FFormat != TOutputFormat::Bsd) || AOptions.FCheck ||
       !AOptions.FExpect.empty() || AOptions.FUpdate || AOptions.FStyle.FZero)) {
    throw EUsage{"--record-times writes GNU or BSD lines (--format gnu or bsd) ended by line feeds"};
  }
  if (AOptions.FUpdate && AOptions.FStyle.FZero) throw EUsage{"--update adds to files of lines ended by line feeds"};
}

}  // namespace

int DefaultJobs() { return ProcessorCount(); }

TCliOptions ParseCommandLine(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"algorithms", required_argument, nullptr, 'a'},
      {"jobs", required_argument, nullptr, 'j'},
      {"length", required_argument, nullptr, 'l'},
      {"format", required_argument, nullptr, kFormat},
      {"tag", no_argument, nullptr, kTag},
      {"untagged", no_argument, nullptr, kUntagged},
      {"binary", no_argument, nullptr, 'b'},
      {"text", no_argument, nullptr, 't'},
      {"zero", no_argument, nullptr, 'z'},
      {"base64", no_argument, nullptr, kBase64},
      {"warn", no_argument, nullptr, 'w'},
      {"recursive", no_argument, nullptr, 'r'},
      {"check", no_argument, nullptr, 'c'},
      {"expect", required_argument, nullptr, kExpect},
      {"quiet", no_argument, nullptr, kQuiet},
      {"status", no_argument, nullptr, kStatus},
      {"strict", no_argument, nullptr, kStrict},
      {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {"audit", no_argument, nullptr, kAudit},
      {"root", required_argument, nullptr, kRoot},
      {"exclude", required_argument, nullptr, kExclude},
      {"allow-moves", no_argument, nullptr, kAllowMoves},
      {"update", no_argument, nullptr, kUpdate},
      {"prune", no_argument, nullptr, kPrune},
      {"record-times", no_argument, nullptr, kRecordTimes},
      {nullptr, 0, nullptr, 0},
  };
  TCliOptions options;
  options.FJobs = DefaultJobs();
  TGiven seen;
  std::string algorithms;
  std::string length;
  opterr = 0;  // our own messages, with the program's name rather than the path it was started by
  optind = 0;  // a fresh scan
  for (;;) {
    const int c = getopt_long(argc, argv, ":a:j:l:rchbtzw", kLongOptions, nullptr);
    if (c == -1) break;
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'a':
        algorithms = optarg;
        options.FAlgorithmsGiven = true;
        break;
      case 'l':
        length = optarg;
        break;
      case 'j':
        options.FJobs = ParseJobs(optarg);
        break;
      case kFormat:
        options.FFormat = ParseFormat(optarg);
        seen.FFormat = true;
        break;
      case kTag:
        options.FFormat = TOutputFormat::Bsd;
        seen.FFormat = true;
        break;
      case kUntagged:
        options.FFormat = TOutputFormat::Gnu;
        seen.FFormat = true;
        break;
      case 'b':
      case 't':
        options.FStyle.FBinary = c == 'b';
        seen.FMarker = true;
        seen.FText = c == 't';
        break;
      case 'z':
        options.FStyle.FZero = true;
        break;
      case kBase64:
        options.FStyle.FBase64 = true;
        break;
      case 'w':
        options.FWarn = true;
        break;
      case 'r':
        options.FRecursive = true;
        break;
      case 'c':
        options.FCheck = true;
        break;
      case kExpect:
        options.FExpect = ParseExpected(optarg);
        break;
      case kQuiet:
        options.FQuiet = true;
        break;
      case kStatus:
        options.FStatus = true;
        break;
      case kStrict:
        options.FStrict = true;
        break;
      case kIgnoreMissing:
        options.FIgnoreMissing = true;
        break;
      case 'h':
        options.FHelp = true;
        break;
      case kVersion:
        options.FVersion = true;
        break;
      case kAudit:
        options.FAudit = true;
        break;
      case kRoot:
        options.FRoot = optarg;
        break;
      case kExclude:
        options.FExcludes.emplace_back(optarg);
        break;
      case kAllowMoves:
        options.FAllowMoves = true;
        break;
      case kUpdate:
        options.FUpdate = true;
        break;
      case kPrune:
        options.FPrune = true;
        break;
      case kRecordTimes:
        options.FRecordTimes = true;
        break;
      case ':':
        throw EUsage{"option '" + given + "' needs a value"};
      default:
        if (optopt != 0 && optopt < 256)
          throw EUsage{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
        throw EUsage{"unknown or ambiguous option '" + given + "'"};
    }
  }
  if (options.FAlgorithmsGiven) options.FPasses = ParseAlgorithms(algorithms, length);
  if (!length.empty()) {
    // -l of BLAKE2b: with -a blake2b, or alone with --check or --expect, as b2sum -c -l takes it.
    bool chosen = false;
    for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
      chosen =
          chosen || (options.FAlgorithmsGiven && options.FPasses[slot] && HasVariableLength(ReportAlgorithms()[slot]));
    }
    const bool checking = options.FCheck || !options.FExpect.empty();
    if (!options.FAlgorithmsGiven && !checking) throw EUsage{"--length needs an algorithm, chosen with -a"};
    if (chosen || !options.FAlgorithmsGiven) options.FLength = VariableKind(length);
  }
  if (!options.FExpect.empty()) CheckExpected(options.FExpect, options.FLength);
  for (int i = optind; i < argc; ++i) options.FFiles.emplace_back(argv[i]);
  if (options.FFiles.empty() && !options.FCheck) options.FFiles.emplace_back("-");  // standard input
  // cksum writes BSD lines unless told otherwise, and so in base64.
  if (options.FStyle.FBase64 && !seen.FFormat) options.FFormat = TOutputFormat::Bsd;
  if (!options.FHelp && !options.FVersion) CheckCombinations(options, seen);
  if (!options.FHelp && !options.FVersion) CheckFolderCombinations(options);
  return options;
}
