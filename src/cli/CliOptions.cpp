// The command line of quorvelhash-cli, read with getopt_long: --opt=value, bundled short options,
// unambiguous abbreviations of long ones and "--" come with it.
#include "CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "sums/ChecksumLines.h"

const std::string_view kHelp =
    "Usage: quorvelhash-cli [OPTION]... FILE...\n"
    "  or:  quorvelhash-cli -c [OPTION]... [CHECKSUM-FILE]...\n"
    "  or:  quorvelhash-cli --expect HEX FILE...\n"
    "Print the name, the size and the checksums of each FILE: CRC-16, CRC-32, MD2, MD4, MD5\n"
    "and SHA-1, one per line as upper-case hexadecimal, the files separated by a blank line;\n"
    "or write or check checksum files as md5sum, sha1sum, cksum and rhash do.\n"
    "\n"
    "  -a, --algorithms LIST  only these, in report order; LIST is a comma-separated subset of\n"
    "                         crc16,crc32,md2,md4,md5,sha1,sha224,sha256,sha384,sha512\n"
    "      --format FORMAT    listing (the default: the listing above), gnu (HEX  NAME, as\n"
    "                         md5sum writes; exactly one algorithm, chosen with -a), bsd\n"
    "                         (ALG (NAME) = HEX, as cksum --tag writes) or sfv (NAME HEX,\n"
    "                         the CRC-32)\n"
    "  -r, --recursive        hash the regular files under each FOLDER too, in byte order of\n"
    "                         their names, depth first\n"
    "  -j, --jobs N           hash with at most N threads: several files at once, or the\n"
    "                         algorithms of one file at once (default: the number of\n"
    "                         processors; 1: one after the other)\n"
    "  -c, --check            read checksum files (standard input when none or '-') in any of\n"
    "                         the formats above and check every file they list\n"
    "      --expect HEX       compare each FILE with the digest HEX (blanks and colons are\n"
    "                         ignored); its length tells the algorithm\n"
    "      --quiet            when checking, print only what failed\n"
    "      --status           when checking, print nothing: the exit status tells\n"
    "      --strict           when checking, fail on improperly formatted lines\n"
    "      --ignore-missing   when checking, skip files that are not there\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "  --                     every argument after it is a file name\n"
    "\n"
    "A 32-digit digest without a tag is MD5, MD4 or MD2: the extension of the checksum file\n"
    "(.md5, .md4, .md2) decides, otherwise MD5 is tried first, then MD4 and MD2. One of 56,\n"
    "64, 96 or 128 digits is SHA-224, SHA-256, SHA-384 or SHA-512.\n"
    "\n"
    "Exit status: 0 when every file was listed or checked OK, 1 when any was not (the others\n"
    "are still done), 2 for a usage error.\n";

namespace {

enum TLongOnly : int {
  kFormat = 256,
  kExpect,
  kQuiet,
  kStatus,
  kStrict,
  kIgnoreMissing,
  kVersion,
};

int ParseJobs(std::string_view AText) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  if (error != std::errc() || end != AText.data() + AText.size() || jobs < 1) {
    throw EUsage{"invalid number of jobs '" + std::string(AText) + "' (a whole number from 1 on)"};
  }
  return jobs;
}

std::string AlgorithmNames() {
  std::string names;
  for (const auto& algorithm : ReportAlgorithms()) names += (names.empty() ? "" : ",") + std::string(algorithm.FName);
  return names;
}

TReportPasses ParseAlgorithms(std::string_view AList) {
  TReportPasses passes;
  std::size_t start = 0;
  while (start <= AList.size()) {
    std::size_t end = AList.find(',', start);
    if (end == std::string_view::npos) end = AList.size();
    const std::string_view name = AList.substr(start, end - start);
    bool known = false;
    for (std::size_t i = 0; i < ReportAlgorithms().size(); ++i) {
      if (ReportAlgorithms()[i].FName == name) {
        passes[i] = ReportAlgorithms()[i].FPass;
        known = true;
      }
    }
    if (!known) throw EUsage{"unknown algorithm '" + std::string(name) + "' (choose from " + AlgorithmNames() + ")"};
    start = end + 1;
  }
  return passes;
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
  if (SlotsForDigestLength(hex->size()).empty()) {
    std::string lengths;
    for (const auto& algorithm : ReportAlgorithms()) {
      const std::string length = std::to_string(algorithm.FHexLength);
      if (lengths.find(" " + length + ",") == std::string::npos) lengths += " " + length + ",";
    }
    lengths.pop_back();
    throw EUsage{"a digest of " + std::to_string(hex->size()) + " hex digits is of no algorithm (they have" + lengths +
                 ")"};
  }
  return *hex;
}

std::size_t PassCount(const TReportPasses& APasses) {
  return static_cast<std::size_t>(std::count_if(APasses.begin(), APasses.end(), [](const auto& p) { return bool(p); }));
}

void CheckCombinations(const TCliOptions& AOptions, bool AFormatGiven) {
  const bool checking = AOptions.FCheck || !AOptions.FExpect.empty();
  if (AOptions.FCheck && !AOptions.FExpect.empty()) throw EUsage{"--check and --expect cannot be used together"};
  if (checking && AFormatGiven) throw EUsage{"--format has no meaning when checking"};
  if (checking && AOptions.FAlgorithmsGiven) throw EUsage{"--algorithms has no meaning when checking"};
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
    const auto crc32 = SlotForTag("CRC32");
    if (PassCount(AOptions.FPasses) != 1 || !crc32 || !AOptions.FPasses[*crc32]) {
      throw EUsage{"--format sfv writes the CRC-32 only"};
    }
  }
  if (!AOptions.FCheck && AOptions.FFiles.empty()) throw EUsage{"no file named"};
}

}  // namespace

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

TCliOptions ParseCommandLine(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"algorithms", required_argument, nullptr, 'a'},
      {"jobs", required_argument, nullptr, 'j'},
      {"format", required_argument, nullptr, kFormat},
      {"recursive", no_argument, nullptr, 'r'},
      {"check", no_argument, nullptr, 'c'},
      {"expect", required_argument, nullptr, kExpect},
      {"quiet", no_argument, nullptr, kQuiet},
      {"status", no_argument, nullptr, kStatus},
      {"strict", no_argument, nullptr, kStrict},
      {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  TCliOptions options;
  options.FJobs = DefaultJobs();
  bool formatGiven = false;
  opterr = 0;  // our own messages, with the program's name rather than the path it was started by
  optind = 0;  // a fresh scan
  for (;;) {
    const int c = getopt_long(argc, argv, ":a:j:rch", kLongOptions, nullptr);
    if (c == -1) break;
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'a':
        options.FPasses = ParseAlgorithms(optarg);
        options.FAlgorithmsGiven = true;
        break;
      case 'j':
        options.FJobs = ParseJobs(optarg);
        break;
      case kFormat:
        options.FFormat = ParseFormat(optarg);
        formatGiven = true;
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
      case ':':
        throw EUsage{"option '" + given + "' needs a value"};
      default:
        if (optopt != 0 && optopt < 256)
          throw EUsage{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
        throw EUsage{"unknown or ambiguous option '" + given + "'"};
    }
  }
  for (int i = optind; i < argc; ++i) options.FFiles.emplace_back(argv[i]);
  if (!options.FHelp && !options.FVersion) CheckCombinations(options, formatGiven);
  return options;
}
