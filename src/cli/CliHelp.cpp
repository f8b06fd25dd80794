// What quorvelhash-cli --help prints: the text as written, with its lists made from the algorithm
// table.
#include "CliHelp.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "CliAlgorithms.h"
#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/JobCount.h"

namespace {

// Builds the --help text from a fixed string with two marks, which are filled from the algorithm
// table so that names, lengths and extensions follow the table. HelpText replaces one mark with
// the wrapped list of -a names and the other with the sentences of LengthRules, which walks the
// table and groups the algorithms by digest length. Both parts are broken into lines by Wrapped.
// The number of threads is written by hand in the text, so this assertion stops the build when the
// constant no longer agrees with it.
static_assert(kThreadsPerProcessor == 4, "--help says -j takes at most 4 threads for each processor");

// The help as written; "@ALGORITHMS@" and "@LENGTHS@" are made from the algorithm table.
constexpr std::string_view kHelpText =
    "Usage: quorvelhash-cli [OPTION]... FILE...\n"
    "  or:  quorvelhash-cli -c [OPTION]... [CHECKSUM-FILE]...\n"
    "  or:  quorvelhash-cli --expect HEX FILE...\n"
    "  or:  quorvelhash-cli --compare A B\n"
    "  or:  quorvelhash-cli -c --audit [OPTION]... CHECKSUM-FILE...\n"
    "  or:  quorvelhash-cli [-c] --update [--prune] CHECKSUM-FILE [PATH]...\n"
    "Print the name, the size and the checksums of each FILE: CRC-16, CRC-32, MD2, MD4, MD5\n"
    "and SHA-1, one per line as upper-case hexadecimal, the files separated by a blank line;\n"
    "or write or check checksum files as md5sum, sha1sum, cksum and rhash do.\n"
    "\n"
    "  -a, --algorithms LIST  only these, in report order; LIST is a comma-separated subset of\n"
    "@ALGORITHMS@"
    "                         (also as cksum names them: crc32b, sha2 with -l)\n"
    "                         crc, sysv and bsd are cksum's own (cksum, sum -s, sum -r):\n"
    "                         with --tag or --untagged written as cksum -a writes them\n"
    "                         (VALUE COUNT NAME), and never checked\n"
    "  -l, --length BITS      the digest length of a family named with -a (sha2 -l 256), or\n"
    "                         of blake2b: a multiple of 8 from 8 to 512 (as b2sum -l); with\n"
    "                         --check or --expect, untagged digests of BITS bits are BLAKE2b's\n"
    "      --format FORMAT    listing (the default: the listing above), gnu (HEX  NAME, as\n"
    "                         md5sum writes; exactly one algorithm, chosen with -a), bsd\n"
    "                         (ALG (NAME) = HEX, as cksum --tag writes) or sfv (NAME HEX,\n"
    "                         the CRC-32)\n"
    "                         and csv (name,size,ALG...), json (JSON Lines, one object a file;\n"
    "                         a name that is not UTF-8 also as \"name_base64\") or hashdeep\n"
    "                         (size and md5,sha256, or md5, sha1 and sha256 chosen with -a)\n"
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
    "                         (default: as many as nproc prints; 1: one after the other;\n"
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
    "      --signature FILE   when checking, the signature of the one checksum file given\n"
    "                         (else one inside it or NAME.minisig, .sig, .asc, .gpg or\n"
    "                         .sign beside it is verified, when there is one)\n"
    "      --keyring FILE     an OpenPGP keyring for gpgv, repeatable (default: the user's\n"
    "                         and those under /usr/share/keyrings)\n"
    "      --fingerprint FPR  an OpenPGP signature is good only when made by this key\n"
    "      --key FILE         a signify or minisign public key, repeatable\n"
    "      --require-signature\n"
    "                         check no file of a checksum file without a good signature\n"
    "      --hmac-key-file FILE\n"
    "                         the keyed hash of each algorithm of -a with the key held in\n"
    "                         FILE: HMAC over md5, sha1, sha2, sha3 and sm3, BLAKE2b's own\n"
    "                         keyed mode for blake2b (none is defined on CRC, MD2, MD4,\n"
    "                         BLAKE3 or xxHash). The key is the file's bytes exactly, a final\n"
    "                         line feed included (openssl dgst -hmac \"$(cat FILE)\" drops\n"
    "                         it: write the key with printf '%s', not echo). BSD lines are\n"
    "                         tagged HMAC-SHA256 (NAME) = HEX, KEYED-BLAKE2b for BLAKE2b,\n"
    "                         which --check does not take for plain digests\n"
    "      --message STRING   hash the bytes of STRING (as given, no line feed added),\n"
    "                         listed as (message), before any FILE; may be repeated\n"
    "      --compare A B      compare two folders or checksum files, as diff -rq does, and\n"
    "                         name files found under another name; folders are hashed with\n"
    "                         -a's one algorithm (default sha256); two checksum files are\n"
    "                         compared by a shared algorithm without reading any file\n"
    "      --audit            with --check, also walk the checksum file's folder: NAME: NEW for\n"
    "                         a file no line lists, NAME: MOVED from OLD for one with the\n"
    "                         content of exactly one missing file (not for empty files)\n"
    "      --root DIR         with --audit, walk DIR rather than the checksum file's folder,\n"
    "                         and find the listed names there (a tree kept apart from it)\n"
    "      --allow-moves      with --audit, a file that only moved is no difference\n"
    "      --exclude GLOB     with --audit or --update, leave out files whose path below the\n"
    "                         folder, or a folder or name on it, matches GLOB (repeatable)\n"
    "      --update           add a line for every file under PATH (default: the checksum\n"
    "                         file's folder) that it does not list, in its own format and\n"
    "                         algorithm; the lines there stay as they are; with --check,\n"
    "                         check them first; a signed checksum file is not rewritten\n"
    "      --prune            with --update, drop the lines of files that are not there\n"
    "      --record-times     with --format gnu or bsd, a comment line before each line with\n"
    "                         the file's size and time (# size N mtime YYYY-MM-DDTHH:MM:SS.NZ);\n"
    "                         --check then tells FAILED (changed: modified since listed) from\n"
    "                         FAILED (corrupted: same size and time, different content)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "  --                     every argument after it is a file name\n"
    "\n"
    "@LENGTHS@"
    "\n"
    "When checking, a signed checksum file's signature is verified first and its verdict\n"
    "written on standard error ('SUMS': Signature: good, by NAME (KEY)); only the lines it\n"
    "signs are checked, and none when it is bad or its key expired or was revoked.\n"
    "\n"
    "Exit status: 0 when every file was listed or checked OK, 1 when any was not (the others\n"
    "are still done), 2 for a usage error. --compare: 0 same, 1 different, 2 trouble.\n"
    "With --audit, 1 also when a file is new, missing or moved; with --update, 1 also when a\n"
    "new file could not be read (it is not listed).\n";

// Limits the generated parts only; the lines of kHelpText are broken by hand. The indent counts
// towards the width, so the -a list has 88 - 25 = 63 columns for its names.
constexpr std::size_t kHelpWidth = 88;
// As wide as the column where the option descriptions start in kHelpText; if that column moves,
// this has to move with it.
constexpr std::string_view kOptionIndent = "                         ";

// AText's words in lines of at most AWidth characters, each begun with AIndent.
std::string Wrapped(std::string_view AText, std::string_view AIndent, std::size_t AWidth, char ABreak = ' ') {
  // text collects the finished lines and line is the one being filled. AText is only a view that
  // shrinks from the front, so the caller's string is untouched and has to live through the call.
  std::string text;
  std::string line(AIndent);
  while (!AText.empty()) {
    const std::size_t end = AText.find(ABreak);
    // The word includes the break character after it: "md5,sha1" gives "md5," and then "sha1". It
    // is therefore never empty, and each round shortens AText until the loop ends.
    const std::string_view word = AText.substr(0, end == std::string_view::npos ? AText.size() : end + 1);
    AText.remove_prefix(word.size());
    // A blank is taken off here and put back only between two words of one line, so a wrapped line
    // does not end in one. A comma is part of the list and stays at the line's end.
    const std::string_view kept = ABreak == ' ' && word.ends_with(' ') ? word.substr(0, word.size() - 1) : word;
    // A line that holds nothing but the indent takes its word whatever the length. A word wider
    // than the limit thus gets a line of its own, with no empty line before it.
    const bool first = line.size() == AIndent.size();
    // The joining blank counts only when breaking at blanks. With 80 characters in the line, a
    // word of 8 makes 80 + 1 + 8 = 89 and wraps at 88, while a name of 8 in the comma list makes
    // exactly 88 and stays.
    if (!first && line.size() + (ABreak == ' ' ? 1 : 0) + kept.size() > AWidth) {
      text += line + '\n';
      line = std::string(AIndent);
    } else if (!first && ABreak == ' ') {
      line += ' ';
    }
    line += kept;
  }
  // The last line is added even when it holds only the indent, so an empty AText still gives one
  // line. The closing line feed is the reason that the marks in kHelpText have none after them.
  return text + line + '\n';
}

// The -a list: every name of the table in its order, wrapped after a comma.
std::string AlgorithmList() { return Wrapped(AlgorithmNames(), kOptionIndent, kHelpWidth, ','); }

// How an untagged digest's length tells its algorithm: for every length several algorithms share, in
// which order they are tried; then the lengths of the algorithms beyond the listing's.
std::string LengthRules() {
  // Each length that several algorithms share gets its own sentence in text at once, in the order
  // in which the table first shows it. Lengths with one algorithm are gathered in the two vectors
  // for a single sentence at the end.
  std::string text;
  std::vector<std::size_t> lengthsDone;
  std::vector<std::string> singleLengths;
  std::vector<std::string> singleNames;
  for (std::size_t row = 0; row < kAlgorithmCount; ++row) {
    const TReportAlgorithm& algorithm = ReportAlgorithms()[row];
    if (!HasHexValues(algorithm)) continue;  // never read from a checksum file
    const std::size_t length = algorithm.FHexLength;
    // The first row of a length speaks for all of them, because SlotsForDigestLength is asked for
    // every algorithm of that length; without this test a length shared by three rows would be
    // explained three times.
    if (std::find(lengthsDone.begin(), lengthsDone.end(), length) != lengthsDone.end()) continue;
    lengthsDone.push_back(length);
    const std::vector<std::size_t> slots = SlotsForDigestLength(length);
    if (slots.size() == 1) {
      // A length that belongs to one algorithm of the plain listing is left out of the text
      // altogether; only the algorithms beyond the listing are named.
      if (!algorithm.FInListing) {
        // The two vectors grow together, so that the nth length in the closing sentence belongs to
        // the nth name.
        singleLengths.push_back(std::to_string(length));
        singleNames.emplace_back(DisplayNameUtf8(row));
      }
      continue;
    }
    std::vector<std::string> names;
    std::vector<std::string> extensions;
    // The order of slots is the order the sentence gives for trying the algorithms, so names has
    // to keep it.
    for (const std::size_t slot : slots) {
      names.emplace_back(DisplayNameUtf8(slot));
      // FExtensions holds words without the dot, which is put in front here: "sha256" becomes
      // ".sha256".
      ForEachWord(kReportAlgorithms[slot].FExtensions,
                  [&extensions](std::string_view AWord) { extensions.emplace_back(AWord).insert(0, 1, '.'); });
    }
    const std::string number = std::to_string(length);
    // The article follows the spoken number: "An 8-digit" and "An 80-digit", but "A 32-digit" and
    // "A 128-digit". Of the numbers that do not begin with 8, only 11 and 18 are covered.
    const bool an = number.front() == '8' || number == "11" || number == "18";
    // The sentences form one paragraph that is wrapped as a whole, so they are joined by a blank
    // and not by a line feed.
    if (!text.empty()) text += ' ';
    text += an ? "An " : "A ";
    text += number;
    text += "-digit digest without a tag is ";
    text += Enumerated(names, "or");
    text += ": the extension of the checksum file (";
    text += Enumerated(extensions, ",");
    text += ") decides, otherwise ";
    // The first name is set apart from the rest, which needs a list that is not empty: the lookup
    // by a row's own length has to return at least that row. With three names, the first is "tried
    // first" and the other two follow "then".
    text += names.front();
    text += " is tried first, then ";
    text += Enumerated(std::vector<std::string>(names.begin() + 1, names.end()), "and");
    text += '.';
  }
  // Skipped when no algorithm beyond the listing has a length to itself, since the sentence would
  // have neither numbers nor names.
  if (!singleLengths.empty()) {
    if (!text.empty()) text += ' ';
    text += "One of ";
    text += Enumerated(singleLengths, "or");
    text += " digits is ";
    text += Enumerated(singleNames, "or");
    text += '.';
  }
  // Wrapped would turn an empty text into a lone line feed, so nothing is returned instead. The
  // empty indent starts the paragraph at the left margin, where all 88 columns are free.
  return text.empty() ? std::string() : Wrapped(text, "", kHelpWidth);
}

std::string Replaced(std::string AText, std::string_view AMark, const std::string& AWith) {
  // Only the first occurrence is replaced, and a mark that is not found leaves the text as it is
  // without an error. A mark renamed in kHelpText but not in HelpText would therefore be printed
  // to the user.
  const std::size_t at = AText.find(AMark);
  if (at != std::string::npos) AText.replace(at, AMark.size(), AWith);
  return AText;
}

}  // namespace

const std::string& HelpText() {
  // Built at the first call and kept until the program ends, so the reference returned stays valid
  // and later calls cost nothing. The language makes this initialization run once even when
  // several threads call at the same time.
  static const std::string text =
      Replaced(Replaced(std::string(kHelpText), "@ALGORITHMS@", AlgorithmList()), "@LENGTHS@", LengthRules());
  return text;
}
