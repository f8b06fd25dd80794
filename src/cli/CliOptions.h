// The command line of quorvelhash-cli, read with getopt_long.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/FileReport.h"
#include "sign/SignedChecksumFile.h"
#include "sums/ChecksumWrite.h"

constexpr std::string_view kProgram = "quorvelhash-cli";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

enum class TOutputFormat { Listing, Gnu, Bsd, Sfv, Csv, Json, Hashdeep };

// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): one object a run, its fields in the order of the help
struct TCliOptions {
  TReportPasses FPasses = AllPasses();
  bool FAlgorithmsGiven = false;
  int FJobs = 1;
  TOutputFormat FFormat = TOutputFormat::Listing;
  TLineStyle FStyle;  // -b/-t, -z (also when checking), --base64
  bool FRecursive = false;
  bool FCheck = false;
  std::string FExpect;  // upper-case hex, blanks and colons left out; empty: no --expect
  // -l BITS of the algorithm whose length is a parameter (BLAKE2b) at that length; none: its
  // default. When checking, untagged digests of that length are of it.
  std::optional<TDigestKind> FLength;
  bool FQuiet = false;
  bool FStatus = false;
  bool FStrict = false;
  bool FIgnoreMissing = false;
  bool FWarn = false;
  // --signature, --keyring, --fingerprint, --key with --check; FGpgv from QUORVELHASH_GPGV, for tests.
  TSignatureOptions FSignature;
  bool FRequireSignature = false;
  bool FSignatureAsked = false;  // one of those options, or --require-signature, was given
  std::vector<std::string> FFiles;
  bool FNoFileNamed = false;  // FFiles is standard input, not named: cksum's forms write no name
  bool FHelp = false;
  bool FVersion = false;
  // --hmac-key-file: the file the key is read from; empty: plain digests.
  std::string FKeyFile;
  // --message: strings whose bytes are hashed as items named "(message)", before the files.
  std::vector<std::string> FMessages;
  bool FCompare = false;     // --compare A B: FFiles holds the two
  std::string FCommandLine;  // the arguments as given, for hashdeep's "## $" comment
  // -c --audit: the folder walked too (--root DIR, "": each checksum file's), files left out
  // (--exclude GLOB), a move alone passing (--allow-moves).
  bool FAudit = false;
  std::string FRoot;
  std::vector<std::string> FExcludes;
  bool FAllowMoves = false;
  // --update SUMS [PATH...]: FFiles' first is SUMS, the rest the paths walked; --prune.
  bool FUpdate = false;
  bool FPrune = false;
  // --record-times: GNU and BSD lines each after a comment with the file's size and time.
  bool FRecordTimes = false;
};

// A usage error: the message goes to standard error and the exit status is 2.
struct EUsage {
  std::string FMessage;
};

int DefaultJobs();
// Reads the arguments after the program's name; raises EUsage.
TCliOptions ParseCommandLine(int argc, char** argv);
