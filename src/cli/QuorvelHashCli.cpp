// quorvelhash-cli: the window's listing for each file named on the command line, checksum files
// written and checked, files compared with an expected digest.
#include <cstdio>

#include "CliAudit.h"
#include "CliCheck.h"
#include "CliHelp.h"
#include "CliOptions.h"
#include "CliOutput.h"
#include "CliWrite.h"

int main(int argc, char** argv) {
  TCliOptions options;
  try {
    options = ParseCommandLine(argc, argv);
  } catch (const EUsage& e) {
    PrintError(e.FMessage);
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n", static_cast<int>(kProgram.size()),
                 kProgram.data());
    return kExitUsage;
  }
  if (options.FHelp) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.FVersion) {
    std::printf("%.*s %s\n", static_cast<int>(kProgram.size()), kProgram.data(), QUORVEL_VERSION);
    return 0;
  }
  const bool results = options.FCheck || !options.FExpect.empty() || options.FUpdate;
  StartOutput(results                                     ? "the results"
              : options.FFormat == TOutputFormat::Listing ? "the listing"
                                                          : "the checksums",
              options.FStyle.FZero && !results ? '\0' : '\n');
  if (options.FUpdate) return UpdateChecksumFileCommand(options);
  if (options.FAudit) return AuditChecksumFiles(options);
  if (options.FCheck) return CheckChecksumFiles(options);
  if (!options.FExpect.empty()) return CheckExpectedDigest(options);
  return WriteChecksums(options);
}
