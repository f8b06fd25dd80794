// quorvelhash-cli: the window's listing for each file named on the command line, checksum files
// written and checked, files compared with an expected digest.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "CliCheck.h"
#include "CliCompare.h"
#include "CliHelp.h"
#include "CliKeyed.h"
#include "CliOptions.h"
#include "CliOutput.h"
#include "CliWrite.h"
#include "hash/IdKeyFile.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"

namespace {

// --help and --version: the text reaches standard output whole, or the program says why not and
// fails, as coreutils does ("write error: No space left on device").
int PrintInformation(const std::string& AText) {
  errno = 0;
  if (std::fwrite(AText.data(), 1, AText.size(), stdout) == AText.size() && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  PrintError(error != 0 ? "write error: " + StringToUTF8(SysErrorMessage(error)) : std::string("write error"));
  return kExitFailed;
}

}  // namespace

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
  if (options.FHelp) return PrintInformation(HelpText());
  if (options.FVersion) return PrintInformation(std::string(kProgram) + ' ' + QUORVEL_VERSION + '\n');
  if (!options.FKeyFile.empty()) {
    // The key read once, before any file: a missing, unreadable or empty key file ends the run.
    TSharedKey key;
    try {
      key = std::make_shared<const TSecretBytes>(ReadKeyFile(UTF8ToString(options.FKeyFile)));
    } catch (const Exception& e) {
      PrintError("cannot read the HMAC key: " + StringToUTF8(DisplayedMessage(e.Message())));
      return kExitFailed;
    }
    try {
      options.FPasses = KeyedPasses(options.FPasses, key, options.FLength);
    } catch (const EUsage& e) {
      PrintError(e.FMessage);
      return kExitUsage;
    }
  }
  const bool results = options.FCheck || !options.FExpect.empty();
  StartOutput(results                                     ? "the results"
              : options.FFormat == TOutputFormat::Listing ? "the listing"
                                                          : "the checksums",
              options.FStyle.FZero && !results ? '\0' : '\n');
  if (options.FCompare) return CompareOperands(options);
  if (options.FCheck) return CheckChecksumFiles(options);
  if (!options.FExpect.empty()) return CheckExpectedDigest(options);
  return WriteChecksums(options);
}
