// The command line of quorvelhash-cli, read with getopt_long: --opt=value, bundled short options,
// unambiguous abbreviations of long ones and "--" come with it.
#include "CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <thread>

#include "rtl/JobCount.h"
#include "sums/ChecksumLines.h"

namespace {

static_assert(kThreadsPerProcessor == 4, "--help says -j takes at most 4 threads for each processor");

// The help as written; "@ALGORITHMS@" and "@LENGTHS@" are made from the algorithm table.
constexpr std::string_view kHelpText =
    "Usage: quorvelhash-cli [OPTION]... FILE...\n"
    "  or:  quorvelhash-cli -c [OPTION]... [CHECKSUM-FILE]...\n"
    "  or:  quorvelhash-cli --expect HEX FILE...\n"
    "Print the name, the size and the checksums of each FILE: CRC-16, CRC-32, MD2, MD4, MD5\n"
    "and SHA-1, one per line as upper-case hexadecimal, the files separated by a blank line;\n"
    "or write or check checksum files as md5sum, sha1sum, cksum and rhash do.\n"
    "\n"
    "  -a, --algorithms LIST  only these, in report order; LIST is a comma-separated subset of\n"
    "@ALGORITHMS@"
    "                         (also as cksum names them: crc32b, sha2 with -l)\n"
    "  -l, --length BITS      the digest length of a family named with -a (sha2 -l 256), or\n"
    "                         of blake2b: a multiple of 8 from 8 to 512 (as b2sum -l); with\n"
    "                         --check or --expect, untagged digests of BITS bits are BLAKE2b's\n"
    "      --format FORMAT    listing (the default: the listing above), gnu (HEX  NAME, as\n"
    "                         md5sum writes; exactly one algorithm, chosen with -a), bsd\n"
    "                         (ALG (NAME) = HEX, as cksum --tag writes) or sfv (NAME HEX,\n"
    "                         the CRC-32)\n"
    "      --tag              the same as --format bsd\n"
    "      --untagged         the same as --format gnu\n"
    "  -b, --binary           GNU lines with the '*' marker (HEX *NAME), as md5sum -b\n"
    "  -t, --text             GNU lines with the blank marker (HEX  NAME), the default\n"
    "  -z, --zero             end each checksum line with NUL, not a line feed, and write\n"
    "                         names as they are; with --check, read such lines\n"
    "      --base64           BSD lines with the digest in base64, as cksum --base64\n"
    "  -r, --recursive        hash the regular files under each FOLDER too, in byte order of\n"
    "                         their names, depth first\n"
    "  -j, --jobs N           hash with at most N threads: several files at once, or the\n"
    "                         algorithms of one file at once, or BLAKE3's work on one file\n"
    "                         (default: the number of processors; 1: one after the other;\n"
    "                         never more than 4 for each processor, a larger N is taken as that)\n"
    "  -c, --check            read checksum files (standard input when none or '-') in any of\n"
    "                         the formats above and check every file they list\n"
    "      --expect HEX       compare each FILE with the digest HEX (blanks and colons are\n"
    "                         ignored); its length tells the algorithm\n"
    "      --quiet            when checking, print only what failed\n"
    "      --status           when checking, print nothing: the exit status tells\n"
    "      --strict           when checking, fail on improperly formatted lines\n"
    "      --ignore-missing   when checking, skip files that are not there\n"
    "  -w, --warn             when checking, name each improperly formatted line\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "  --                     every argument after it is a file name\n"
    "\n"
    "@LENGTHS@"
    "\n"
    "Exit status: 0 when every file was listed or checked OK, 1 when any was not (the others\n"
    "are still done), 2 for a usage error.\n";

std::string AlgorithmNames() {
  std::string names;
  for (const auto& algorithm : ReportAlgorithms()) {
    if (!names.empty()) names += ',';
    names += algorithm.FName;
  }
  return names;
}

constexpr std::size_t kHelpWidth = 88;
constexpr std::string_view kOptionIndent = "                         ";

// "MD5", "SHA-1": the listing's label without its colon.
std::string NameOf(const TReportAlgorithm& ARow) {
  const std::u16string_view label = ARow.FLabel.substr(0, ARow.FLabel.find(u':'));
  return {label.begin(), label.end()};
}

// "A, B or C" and "A, B and C".
std::string Enumerated(const std::vector<std::string>& AItems, std::string_view ALast) {
  std::string text;
  for (std::size_t i = 0; i < AItems.size(); ++i) {
    if (i > 0 && i + 1 == AItems.size() && ALast != ",") {
      text += ' ';
      text += ALast;
      text += ' ';
    } else if (i > 0) {
      text += ", ";
    }
    text += AItems[i];
  }
  return text;
}

// AText's words in lines of at most AWidth characters, each begun with AIndent.
std::string Wrapped(std::string_view AText, std::string_view AIndent, std::size_t AWidth, char ABreak = ' ') {
  std::string text;
  std::string line(AIndent);
  while (!AText.empty()) {
    const std::size_t end = AText.find(ABreak);
    const std::string_view word = AText.substr(0, end == std::string_view::npos ? AText.size() : end + 1);
    AText.remove_prefix(word.size());
    const std::string_view kept = ABreak == ' ' && word.ends_with(' ') ? word.substr(0, word.size() - 1) : word;
    const bool first = line.size() == AIndent.size();
    if (!first && line.size() + (ABreak == ' ' ? 1 : 0) + kept.size() > AWidth) {
      text += line + '\n';
      line = std::string(AIndent);
    } else if (!first && ABreak == ' ') {
      line += ' ';
    }
    line += kept;
  }
  return text + line + '\n';
}

// The -a list: every name of the table in its order, wrapped after a comma.
std::string AlgorithmList() { return Wrapped(AlgorithmNames(), kOptionIndent, kHelpWidth, ','); }

// How an untagged digest's length tells its algorithm: for every length several algorithms share, in
// which order they are tried; then the lengths of the algorithms beyond the listing's.
std::string LengthRules() {
  std::string text;
  std::vector<std::size_t> lengthsDone;
  std::vector<std::string> singleLengths;
  std::vector<std::string> singleNames;
  for (const auto& algorithm : ReportAlgorithms()) {
    const std::size_t length = algorithm.FHexLength;
    if (std::find(lengthsDone.begin(), lengthsDone.end(), length) != lengthsDone.end()) continue;
    lengthsDone.push_back(length);
    const std::vector<std::size_t> slots = SlotsForDigestLength(length);
    if (slots.size() == 1) {
      if (!algorithm.FInListing) {
        singleLengths.push_back(std::to_string(length));
        singleNames.emplace_back(NameOf(algorithm));
      }
      continue;
    }
    std::vector<std::string> names;
    std::vector<std::string> extensions;
    for (const std::size_t slot : slots) {
      names.emplace_back(NameOf(kReportAlgorithms[slot]));
      ForEachWord(kReportAlgorithms[slot].FExtensions,
                  [&extensions](std::string_view AWord) { extensions.emplace_back(AWord).insert(0, 1, '.'); });
    }
    const std::string number = std::to_string(length);
    const bool an = number.front() == '8' || number == "11" || number == "18";
    if (!text.empty()) text += ' ';
    text += an ? "An " : "A ";
    text += number;
    text += "-digit digest without a tag is ";
    text += Enumerated(names, "or");
    text += ": the extension of the checksum file (";
    text += Enumerated(extensions, ",");
    text += ") decides, otherwise ";
    text += names.front();
    text += " is tried first, then ";
    text += Enumerated(std::vector<std::string>(names.begin() + 1, names.end()), "and");
    text += '.';
  }
  if (!singleLengths.empty()) {
    if (!text.empty()) text += ' ';
    text += "One of ";
    text += Enumerated(singleLengths, "or");
    text += " digits is ";
    text += Enumerated(singleNames, "or");
    text += '.';
  }
  return text.empty() ? std::string() : Wrapped(text, "", kHelpWidth);
}

std::string Replaced(std::string AText, std::string_view AMark, const std::string& AWith) {
  const std::size_t at = AText.find(AMark);
  if (at != std::string::npos) AText.replace(at, AMark.size(), AWith);
  return AText;
}

}  // namespace

const std::string& HelpText() {
  static const std::string text =
      Replaced(Replaced(std::string(kHelpText), "@ALGORITHMS@", AlgorithmList()), "@LENGTHS@", LengthRules());
  return text;
}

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
};

int ParseJobs(std::string_view AText) {
  long long jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  const bool huge = error == std::errc::result_out_of_range && !AText.starts_with('-');  // capped as any large one
  if ((error != std::errc() && !huge) || end != AText.data() + AText.size() || (!huge && jobs < 1)) {
    throw EUsage{"invalid number of jobs '" + std::string(AText) + "' (a whole number from 1 on)"};
  }
  return CappedJobs(huge ? std::numeric_limits<long long>::max() : jobs);
}

// -l BITS of the row whose length is a parameter (BLAKE2b): a multiple of 8 up to its own length.
std::size_t VariableBits(std::string_view ALength) {
  std::size_t bits = 0;
  const auto [end, error] = std::from_chars(ALength.data(), ALength.data() + ALength.size(), bits);
  const auto* const variable = std::find_if(ReportAlgorithms().begin(), ReportAlgorithms().end(),
                                            [](const TReportAlgorithm& ARow) { return ARow.FPassOfBits != nullptr; });
  if (error != std::errc() || end != ALength.data() + ALength.size() || bits % 8 != 0 ||
      variable == ReportAlgorithms().end() || !HasDigestLength(*variable, bits / 4)) {
    throw EUsage{"invalid --length '" + std::string(ALength) + "' (a multiple of 8 from 8 to " +
                 std::to_string(variable == ReportAlgorithms().end() ? 0 : variable->FHexLength * 4) + ")"};
  }
  return bits;
}

// One name of -a: a row's name, or a name it is read by as a tag ("sha2-256", cksum's "crc32b"); with
// --length BITS also a family ("sha2", "sha3", "blake2b") with that length, as cksum names them.
std::size_t ParseAlgorithm(std::string_view AName, std::string_view ALength) {
  const auto unknown = [&] {
    return EUsage{"unknown algorithm '" + std::string(AName) + "' (choose from " + AlgorithmNames() + ")"};
  };
  std::optional<std::size_t> slot;
  for (std::size_t i = 0; i < ReportAlgorithms().size(); ++i) {
    if (ReportAlgorithms()[i].FName == AName) slot = i;
  }
  if (!slot && !ALength.empty()) {
    slot = SlotForFamily(AName, ALength);
    if (!slot && SlotForTag(AName)) slot = SlotForTag(AName);  // checked against the length below
    if (!slot) {
      throw EUsage{"no algorithm '" + std::string(AName) + "' of " + std::string(ALength) + " bits (choose from " +
                   AlgorithmNames() + ")"};
    }
  }
  if (!slot && (AName.empty() || !SlotForTag(AName))) {
    if (SlotForFamily(AName, "256") || SlotForFamily(AName, "512")) {
      throw EUsage{"algorithm '" + std::string(AName) + "' needs --length (the digest length in bits)"};
    }
    throw unknown();
  }
  if (!slot) slot = SlotForTag(AName);
  if (ReportAlgorithms()[*slot].FPassOfBits != nullptr && !ALength.empty()) {
    VariableBits(ALength);  // a usage error when it is no length of the row
    return *slot;
  }
  if (!ALength.empty() && std::to_string(ReportAlgorithms()[*slot].FHexLength * 4) != ALength) {
    throw EUsage{"--length " + std::string(ALength) + " does not fit " + std::string(ReportAlgorithms()[*slot].FName)};
  }
  return *slot;
}

TReportPasses ParseAlgorithms(std::string_view AList, std::string_view ALength) {
  TReportPasses passes;
  std::size_t start = 0;
  while (start <= AList.size()) {
    std::size_t end = AList.find(',', start);
    if (end == std::string_view::npos) end = AList.size();
    const std::size_t slot = ParseAlgorithm(AList.substr(start, end - start), ALength);
    const TReportAlgorithm& row = ReportAlgorithms()[slot];
    passes[slot] = row.FPassOfBits != nullptr && !ALength.empty() ? row.FPassOfBits(VariableBits(ALength)) : row.FPass;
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
  return *hex;
}

// A digest of --expect must have an algorithm's length (with -l BITS also BLAKE2b's of that length).
void CheckExpected(const std::string& AHex, std::size_t ALengthBits) {
  if (SlotsForDigestLength(AHex.size(), {}, ALengthBits / 4).empty()) {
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
      (AOptions.FLengthBits == 0 || PassCount(AOptions.FPasses) != 1)) {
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

}  // namespace

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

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
      chosen = chosen || (options.FAlgorithmsGiven && options.FPasses[slot] && ReportAlgorithms()[slot].FPassOfBits);
    }
    const bool checking = options.FCheck || !options.FExpect.empty();
    if (!options.FAlgorithmsGiven && !checking) throw EUsage{"--length needs an algorithm, chosen with -a"};
    if (chosen || !options.FAlgorithmsGiven) options.FLengthBits = VariableBits(length);
  }
  if (!options.FExpect.empty()) CheckExpected(options.FExpect, options.FLengthBits);
  for (int i = optind; i < argc; ++i) options.FFiles.emplace_back(argv[i]);
  if (options.FFiles.empty() && !options.FCheck) options.FFiles.emplace_back("-");  // standard input
  // cksum writes BSD lines unless told otherwise, and so in base64.
  if (options.FStyle.FBase64 && !seen.FFormat) options.FFormat = TOutputFormat::Bsd;
  if (!options.FHelp && !options.FVersion) CheckCombinations(options, seen);
  return options;
}
