// The command line of quorvelhash-cli, read with getopt_long: --opt=value, bundled short options,
// unambiguous abbreviations of long ones and "--" come with it.
#include "CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "CliAlgorithms.h"
#include "report/AlgorithmLookup.h"
#include "rtl/JobCount.h"
#include "rtl/Processors.h"
#include "sums/DigestText.h"
#include "sums/HashdeepFormat.h"

namespace {

// Turns argv into one TCliOptions or raises EUsage with the message for the user. ParseCommandLine
// scans the options first, and small parsers check a value on its own as it is met. Values that
// depend on each other (-a with -l, --expect with -l) are resolved after the scan, so their order
// on the command line does not matter. CheckCombinations then judges the finished options, with
// TGiven telling what was typed from what is a default. The codes here start at 256, above the
// character codes of the short options, so the two kinds never collide in one switch.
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
  kSignature,
  kKeyring,
  kFingerprint,
  kKey,
  kRequireSignature,
  kVersion,
  kHmacKeyFile,
  kMessage,
  kCompare,
};

// The whole text must be a number: "8" gives 8, while "8x", "+8", "0" and an empty text are
// refused.
int ParseJobs(std::string_view AText) {
  long long jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  // An overflow leaves jobs at 0, so the test for less than 1 has to be skipped for it. The end is
  // still checked: twenty nines count as huge, twenty nines and an "x" are refused. A negative
  // overflow is not huge and fails as an error.
  const bool huge = error == std::errc::result_out_of_range && !AText.starts_with('-');  // capped as any large one
  if ((error != std::errc() && !huge) || end != AText.data() + AText.size() || (!huge && jobs < 1)) {
    throw EUsage{"invalid number of jobs '" + std::string(AText) + "' (a whole number from 1 on)"};
  }
  return CappedJobs(huge ? std::numeric_limits<long long>::max() : jobs);
}

// Names match exactly, in lower case and without abbreviation. A new format needs its test here
// and its name in the message.
TOutputFormat ParseFormat(std::string_view AText) {
  if (AText == "listing") return TOutputFormat::Listing;
  if (AText == "gnu") return TOutputFormat::Gnu;
  if (AText == "bsd") return TOutputFormat::Bsd;
  if (AText == "sfv") return TOutputFormat::Sfv;
  if (AText == "csv") return TOutputFormat::Csv;
  if (AText == "json") return TOutputFormat::Json;
  if (AText == "hashdeep") return TOutputFormat::Hashdeep;
  throw EUsage{"unknown format '" + std::string(AText) + "' (choose from listing,gnu,bsd,sfv,csv,json,hashdeep)"};
}

std::string ParseExpected(std::string_view AText) {
  const auto hex = NormalizedDigest(AText);
  if (!hex) throw EUsage{"invalid digest '" + std::string(AText) + "' (hex digits; blanks and colons are ignored)"};
  return *hex;
}

// A digest of --expect must have an algorithm's length (with -l BITS also BLAKE2b's of that length).
void CheckExpected(const std::string& AHex, const std::optional<TDigestKind>& ALength) {
  // Runs on the normalized digest, so the size counts hex digits only, without the blanks or
  // colons that were typed.
  if (SlotsForDigestLength(AHex.size(), {}, ALength).empty()) {
    std::string lengths;
    for (const auto& algorithm : ReportAlgorithms()) {
      if (!HasHexValues(algorithm)) continue;
      const std::string length = std::to_string(algorithm.FHexLength);
      // Algorithms may share a length, and each length is listed once. The blank and comma around
      // the number keep the search exact: " 8," is not found in " 128,".
      if (lengths.find(" " + length + ",") == std::string::npos) lengths += " " + length + ",";
    }
    // Drops the comma after the last length, before the closing parenthesis.
    lengths.pop_back();
    throw EUsage{"a digest of " + std::to_string(AHex.size()) + " hex digits is of no algorithm (they have" + lengths +
                 ")"};
  }
}

// A key's fingerprint or long key id as gpg prints it: 16, 40 or 64 hex digits, blanks and a leading
// "0x" left out.
std::string ParseFingerprint(std::string_view AText) {
  std::string hex;
  for (const char c : AText) {
    // Blanks go first, so that a "0x" behind leading blanks is still at the start for the next
    // test.
    if (c != ' ' && c != '\t') hex += c;
  }
  // The prefix has to go before NormalizedDigest, since "x" is no hex digit.
  if (hex.starts_with("0x") || hex.starts_with("0X")) hex.erase(0, 2);
  const auto digits = NormalizedDigest(hex);
  // The length is taken after normalizing: "0x" and 16 digits count as 16. An 8-digit short key id
  // is refused.
  if (!digits || (digits->size() != 16 && digits->size() != 40 && digits->size() != 64)) {
    throw EUsage{"invalid fingerprint '" + std::string(AText) + "' (16, 40 or 64 hex digits)"};
  }
  return *digits;
}

// Counts the slots that hold a function; an empty one is an algorithm not chosen. The rules below
// compare the count with 1 where a use takes a single algorithm.
std::size_t PassCount(const TReportPasses& APasses) {
  return static_cast<std::size_t>(std::count_if(APasses.begin(), APasses.end(), [](const auto& p) { return bool(p); }));
}

// Whether a pass of cksum's own algorithms is among APasses (their lines are not read back).
bool HasCksumForm(const TReportPasses& APasses) {
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (APasses[slot] && !HasHexValues(ReportAlgorithms()[slot])) return true;
  }
  return false;
}

// What was given of the options that only some uses take.
struct TGiven {
  // Set by --format, --tag and --untagged alike. It tells an explicit "--format listing" from the
  // default, which has the same FFormat.
  bool FFormat = false;
  bool FMarker = false;  // -b or -t
  bool FText = false;    // -t
  // The option that chose the format, as named in messages: "--tag".
  std::string FFormatOption;
};

// --format csv, json and hashdeep write whole records, --compare two trees' differences.
void CheckExportCombinations(const TCliOptions& AOptions, const TGiven& AGiven) {
  const bool exported = AOptions.FFormat == TOutputFormat::Csv || AOptions.FFormat == TOutputFormat::Json ||
                        AOptions.FFormat == TOutputFormat::Hashdeep;
  if (exported && (AGiven.FMarker || AOptions.FStyle.FZero)) {
    throw EUsage{"--binary, --text and --zero have no meaning with --format csv, json or hashdeep"};
  }
  // Only an explicit -a is judged: without it FPasses still holds the default set, which the user
  // did not ask for.
  if (AOptions.FFormat == TOutputFormat::Hashdeep && AOptions.FAlgorithmsGiven) {
    for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
      if (AOptions.FPasses[slot] && !HashdeepSlot(ReportAlgorithms()[slot].FName)) {
        std::string message =
            "hashdeep files hold md5, sha1 and sha256 only (hashdeep's tiger and whirlpool are "
            "not computed here), not ";
        throw EUsage{message.append(ReportAlgorithms()[slot].FName)};
      }
    }
  }
  // The rules from here on are for --compare alone, so a new export rule belongs above this
  // return.
  if (!AOptions.FCompare) return;
  if (AOptions.FCheck || !AOptions.FExpect.empty() || AGiven.FFormat || AOptions.FRecursive) {
    throw EUsage{"--compare takes no --check, --expect, --format or --recursive: it compares two trees"};
  }
  if (AOptions.FFiles.size() != 2) throw EUsage{"--compare takes two operands: folders or checksum files"};
  if (AOptions.FAlgorithmsGiven && PassCount(AOptions.FPasses) != 1) {
    throw EUsage{"--compare takes one algorithm with -a"};
  }
}

// The first rule broken raises and ends the check, so the order decides which message is shown
// when several are broken. Here "checking" covers both --check and --expect; rules for only one of
// them test its own field.
void CheckCombinations(const TCliOptions& AOptions, const TGiven& AGiven) {
  CheckExportCombinations(AOptions, AGiven);
  const bool checking = AOptions.FCheck || !AOptions.FExpect.empty();
  if (checking && AGiven.FMarker) throw EUsage{"--binary and --text have no meaning when checking"};
  if (checking && AOptions.FStyle.FBase64) throw EUsage{"--base64 has no meaning when checking"};
  if (!AOptions.FCheck && AOptions.FWarn) throw EUsage{"--warn has a meaning only with --check"};
  if (AOptions.FFormat == TOutputFormat::Bsd && AGiven.FText) throw EUsage{"--text has no meaning with BSD lines"};
  // Plain --base64 has already been switched to BSD by ParseCommandLine, so this refuses only a
  // different format that was asked for.
  if (AOptions.FStyle.FBase64 && AOptions.FFormat != TOutputFormat::Bsd) {
    throw EUsage{"--base64 writes BSD lines (--tag) only"};
  }
  // A plain listing cannot take -z. The record formats were refused above, and --check is let
  // through because -z also applies to reading.
  if (AOptions.FStyle.FZero && !checking && AOptions.FFormat == TOutputFormat::Listing) {
    throw EUsage{"--zero has a meaning with --format gnu, bsd or sfv and with --check"};
  }
  if (!AOptions.FCheck && AOptions.FStyle.FZero && checking) throw EUsage{"--zero has no meaning with --expect"};
  if (AOptions.FCheck && !AOptions.FExpect.empty()) throw EUsage{"--check and --expect cannot be used together"};
  if (checking && AGiven.FFormat) {
    throw EUsage{"the " + AGiven.FFormatOption + " option is meaningless when verifying checksums"};
  }
  // --expect HEX -a blake2b -l BITS: the one -a that means something there, as -l alone does.
  if (!AOptions.FExpect.empty() && AOptions.FAlgorithmsGiven &&
      (!AOptions.FLength || PassCount(AOptions.FPasses) != 1)) {
    throw EUsage{"--algorithms has no meaning when checking"};
  }
  if (AOptions.FCheck && AOptions.FAlgorithmsGiven && PassCount(AOptions.FPasses) != 1) {
    throw EUsage{"--check takes one algorithm with -a: only its lines are checked"};
  }
  // Unlike the rule before it, this one does not ask whether -a was given. A plain --check gets
  // past it only as long as the default passes include none of cksum's own algorithms.
  if (AOptions.FCheck && HasCksumForm(AOptions.FPasses)) {
    throw EUsage{"--check is not supported with --algorithm={bsd,sysv,crc}"};
  }
  if (AOptions.FStyle.FBase64 && HasCksumForm(AOptions.FPasses)) {
    throw EUsage{"--base64 has no meaning with --algorithms=bsd, sysv or crc"};
  }
  if (AOptions.FCheck && AOptions.FRecursive) throw EUsage{"--recursive has no meaning with --check"};
  // Two steps: this one refuses all four options when nothing is checked, the next refuses
  // --strict and --ignore-missing with --expect. So --quiet and --status remain usable with
  // --expect.
  if (!checking && (AOptions.FQuiet || AOptions.FStatus || AOptions.FStrict || AOptions.FIgnoreMissing)) {
    throw EUsage{"--quiet, --status, --strict and --ignore-missing have a meaning only when checking"};
  }
  if (!AOptions.FCheck && (AOptions.FStrict || AOptions.FIgnoreMissing)) {
    throw EUsage{"--strict and --ignore-missing have a meaning only with --check"};
  }
  if (!AOptions.FCheck && AOptions.FSignatureAsked) {
    throw EUsage{
        "--signature, --keyring, --fingerprint, --key and --require-signature have a meaning only with --check"};
  }
  // No operand at all passes here, as --check may be given without one.
  if (!AOptions.FSignature.FSignatureFile.empty() && AOptions.FFiles.size() > 1) {
    throw EUsage{"--signature signs one checksum file: give only that one"};
  }
  // Lines in this format do not name their algorithm, so the default set is refused as well as
  // several names after -a. --untagged comes here too, as it sets the same format.
  if (AOptions.FFormat == TOutputFormat::Gnu && (!AOptions.FAlgorithmsGiven || PassCount(AOptions.FPasses) != 1)) {
    throw EUsage{"--format gnu writes one algorithm: choose it with -a (for example -a md5)"};
  }
  // Only the path is known here; the key itself is not read while parsing.
  if (!AOptions.FKeyFile.empty()) {
    if (checking) throw EUsage{"--hmac-key-file has no meaning when checking"};
    if (!AOptions.FAlgorithmsGiven)
      throw EUsage{"--hmac-key-file needs the algorithms, chosen with -a (for example -a sha256)"};
    if (AOptions.FFormat == TOutputFormat::Sfv) throw EUsage{"--hmac-key-file has no meaning with --format sfv"};
  }
  if (!AOptions.FMessages.empty() && checking) throw EUsage{"--message has no meaning when checking"};
  // Without -a the format passes and FPasses is left as it is. With -a the one pass chosen must be
  // the one in SfvSlot().
  if (AOptions.FFormat == TOutputFormat::Sfv && AOptions.FAlgorithmsGiven) {
    if (PassCount(AOptions.FPasses) != 1 || !AOptions.FPasses[SfvSlot()]) {
      throw EUsage{"--format sfv writes the CRC-32 only"};
    }
  }
}

}  // namespace

int DefaultJobs() { return ProcessorCount(); }

TCliOptions ParseCommandLine(int argc, char** argv) {
  // The null third field makes getopt_long return the fourth. An option with a short form returns
  // its letter, so both spellings reach the same case. The row of nulls ends the table and must
  // stay last.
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
      {"signature", required_argument, nullptr, kSignature},
      {"keyring", required_argument, nullptr, kKeyring},
      {"fingerprint", required_argument, nullptr, kFingerprint},
      {"key", required_argument, nullptr, kKey},
      {"require-signature", no_argument, nullptr, kRequireSignature},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {"hmac-key-file", required_argument, nullptr, kHmacKeyFile},
      {"message", required_argument, nullptr, kMessage},
      {"compare", no_argument, nullptr, kCompare},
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
    // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
    // message of its own. A letter followed by ':' takes a value.
    const int c = getopt_long(argc, argv, ":a:j:l:rchbtzw", kLongOptions, nullptr);
    if (c == -1) break;
    // The argument just scanned, for the messages; the bounds keep the index inside argv.
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'a':
        // Kept as text, because ParseAlgorithms also needs -l, which may still follow. A repeated
        // -a replaces the earlier one.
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
        // The last of --format, --tag and --untagged wins, and FFormatOption changes with it so
        // that a message names the option in force.
        options.FFormat = ParseFormat(optarg);
        seen.FFormat = true;
        seen.FFormatOption = "--format";
        break;
      case kTag:
        options.FFormat = TOutputFormat::Bsd;
        seen.FFormat = true;
        seen.FFormatOption = "--tag";
        break;
      case kUntagged:
        options.FFormat = TOutputFormat::Gnu;
        seen.FFormat = true;
        seen.FFormatOption = "--untagged";
        break;
      case 'b':
      case 't':
        // The last of -b and -t wins: "-t -b" leaves FBinary true and FText false.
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
      case kSignature:
        options.FSignature.FSignatureFile = optarg;
        options.FSignatureAsked = true;
        break;
      case kKeyring:
        // Keyrings add up when the option is repeated, as do --key and --message, whereas a second
        // --signature or --fingerprint replaces the first.
        options.FSignature.FKeyrings.emplace_back(optarg);
        options.FSignatureAsked = true;
        break;
      case kFingerprint:
        options.FSignature.FFingerprint = ParseFingerprint(optarg);
        options.FSignatureAsked = true;
        break;
      case kKey:
        options.FSignature.FKeyFiles.emplace_back(optarg);
        options.FSignatureAsked = true;
        break;
      case kRequireSignature:
        options.FRequireSignature = true;
        options.FSignatureAsked = true;
        break;
      case 'h':
        options.FHelp = true;
        break;
      case kVersion:
        options.FVersion = true;
        break;
      case kHmacKeyFile:
        options.FKeyFile = optarg;
        break;
      case kMessage:
        options.FMessages.emplace_back(optarg);
        break;
      case kCompare:
        options.FCompare = true;
        break;
      case ':':
        throw EUsage{"option '" + given + "' needs a value"};
      default:
        // For an unknown short option optopt holds its letter, so "-rx" is reported as '-x' and
        // not as the whole bundle. For an unknown or ambiguous long one it is 0, and the argument
        // itself is shown. Codes from 256 on are no characters and must not reach the cast.
        if (optopt != 0 && optopt < 256)
          throw EUsage{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
        throw EUsage{"unknown or ambiguous option '" + given + "'"};
    }
  }
  // Without -a the default passes set by TCliOptions stay.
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
    // FLength is set when a chosen algorithm has a variable length, or when no -a was given and
    // the length serves to recognize digests. With -a naming only algorithms of fixed length it
    // stays empty.
    if (chosen || !options.FAlgorithmsGiven) options.FLength = VariableKind(length);
  }
  // Has to follow the setting of FLength: with -l 200, a digest of 50 hex digits is accepted for
  // BLAKE2b.
  if (!options.FExpect.empty()) CheckExpected(options.FExpect, options.FLength);
  // What is left from optind on are the operands; getopt_long normally moves them behind the
  // options during the scan, so "a.txt -r" works as well.
  for (int i = optind; i < argc; ++i) options.FFiles.emplace_back(argv[i]);
  for (int i = 0; i < argc; ++i) options.FCommandLine.append(i > 0 ? " " : "").append(argv[i]);
  // With --check the list stays empty for the caller to deal with, and with --message the strings
  // are input enough. A bare --compare gets "-" here and is then refused for not having two
  // operands.
  if (options.FFiles.empty() && !options.FCheck && options.FMessages.empty()) {
    options.FFiles.emplace_back("-");  // standard input
    options.FNoFileNamed = true;
  }
  // cksum writes BSD lines unless told otherwise, and so in base64.
  if (options.FStyle.FBase64 && !seen.FFormat) options.FFormat = TOutputFormat::Bsd;
  // --help and --version work beside options that do not go together. Errors in a single value,
  // such as "-j 0", were already raised during the scan.
  if (!options.FHelp && !options.FVersion) CheckCombinations(options, seen);
  return options;
}
