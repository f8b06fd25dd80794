// quorvelhash-cli: the window's listing for each file named on the command line.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "report/FileReport.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"

namespace {

constexpr std::string_view kProgram = "quorvelhash-cli";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kHelp =
    "Usage: quorvelhash-cli [OPTION]... FILE...\n"
    "Print the name, the size and the checksums of each FILE: CRC-16, CRC-32, MD2, MD4, MD5\n"
    "and SHA-1, one per line as upper-case hexadecimal, the files separated by a blank line.\n"
    "\n"
    "  -a, --algorithms LIST  only these, in report order; LIST is a comma-separated subset of\n"
    "                         crc16,crc32,md2,md4,md5,sha1,sha224,sha256,sha384,sha512\n"
    "  -j, --jobs N           hash with at most N algorithms at once, each on its own reading\n"
    "                         of the file (default: the number of processors; 1: one after\n"
    "                         the other)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "  --                     every argument after it is a file name\n"
    "\n"
    "Exit status: 0 when every file was listed, 1 when any could not be (the others are still\n"
    "listed), 2 for a usage error.\n";

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

struct TCommandLine {
  TReportPasses FPasses = AllPasses();
  int FJobs = DefaultJobs();
  std::vector<std::string> FFiles;
  bool FHelp = false;
  bool FVersion = false;
};

// A usage error: the message goes to standard error and the exit status is 2.
struct EUsage {
  std::string FMessage;
};

int ParseJobs(std::string_view AText) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  if (error != std::errc() || end != AText.data() + AText.size() || jobs < 1) {
    throw EUsage{"invalid number of jobs '" + std::string(AText) + "' (a whole number from 1 on)"};
  }
  return jobs;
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
        passes[i] = ReportAlgorithms()[i].FHash;
        known = true;
      }
    }
    if (!known) {
      std::string names;
      for (const auto& algorithm : ReportAlgorithms()) names.append(names.empty() ? "" : ",").append(algorithm.FName);
      throw EUsage{"unknown algorithm '" + std::string(name) + "' (choose from " + names + ")"};
    }
    start = end + 1;
  }
  return passes;
}

// The value of the option AShort/ALong when AArgs[VIndex] is it, in any of its forms ("-a LIST",
// "-aLIST", "--algorithms LIST", "--algorithms=LIST"); VIndex moves past a value given apart.
std::optional<std::string_view> OptionValue(const std::vector<std::string_view>& AArgs, std::size_t& VIndex,
                                            std::string_view AShort, std::string_view ALong, std::string_view AWhat) {
  const std::string_view arg = AArgs[VIndex];
  if (arg == AShort || arg == ALong) {
    if (VIndex + 1 == AArgs.size()) throw EUsage{"option '" + std::string(arg) + "' needs " + std::string(AWhat)};
    return AArgs[++VIndex];
  }
  if (arg.starts_with(ALong) && arg.size() > ALong.size() && arg[ALong.size()] == '=') {
    return arg.substr(ALong.size() + 1);
  }
  if (arg.starts_with(AShort) && !arg.starts_with("--")) return arg.substr(AShort.size());
  return std::nullopt;
}

TCommandLine ParseCommandLine(const std::vector<std::string_view>& AArgs) {
  TCommandLine line;
  bool options = true;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string_view arg = AArgs[i];
    if (!options || arg == "-" || !arg.starts_with('-')) {
      line.FFiles.emplace_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      line.FHelp = true;
    } else if (arg == "--version") {
      line.FVersion = true;
    } else if (const auto list = OptionValue(AArgs, i, "-a", "--algorithms", "a list of algorithms")) {
      line.FPasses = ParseAlgorithms(*list);
    } else if (const auto jobs = OptionValue(AArgs, i, "-j", "--jobs", "a number")) {
      line.FJobs = ParseJobs(*jobs);
    } else {
      throw EUsage{"unknown option '" + std::string(arg) + "'"};
    }
  }
  if (!line.FHelp && !line.FVersion && line.FFiles.empty()) throw EUsage{"no file named"};
  return line;
}

// A progress line on standard error while a long file is hashed, when standard error is a
// terminal: it appears after a second and is rewritten a few times a second.
class TProgressLine {
public:
  explicit TProgressLine(std::string AName) : FName(std::move(AName)) {}
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;
  ~TProgressLine() {
    if (FShown) std::fputs("\r\033[K", stderr);
  }

  void Update(std::int64_t ADone, std::int64_t ATotal) {
    const auto now = std::chrono::steady_clock::now();
    if (now - FStart < std::chrono::seconds(1) || now - FLast < std::chrono::milliseconds(200)) return;
    FLast = now;
    FShown = true;
    const std::int64_t percent = ATotal > 0 ? ADone * 100 / ATotal : 100;
    std::fprintf(stderr, "\r\033[K%s: %lld%%", FName.c_str(), static_cast<long long>(percent));
    std::fflush(stderr);
  }

private:
  std::string FName;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FLast;
  bool FShown = false;
};

void PrintError(const std::string& AMessage) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(kProgram.size()), kProgram.data(), AMessage.c_str());
}

// Lists one file; false when it could not be listed (the message is on standard error).
bool ListFile(const std::string& AName, const TCommandLine& ALine, bool AFirst) {
  // The name as bytes: the run-time layer's conversion keeps bytes that are not UTF-8 as escapes
  // that turn back into the same bytes, both for opening the file and in the listing.
  const std::u16string name = UTF8ToString(AName);
  TReportOptions options;
  options.FPasses = ALine.FPasses;
  options.FConcurrentPasses = ALine.FJobs;
  std::unique_ptr<TProgressLine> progress;
  if (::isatty(STDERR_FILENO) != 0) {
    progress = std::make_unique<TProgressLine>(StringToUTF8(EscapeControlCharacters(name)));
    options.FOnProgress = [&progress](std::int64_t ADone, std::int64_t ATotal) { progress->Update(ADone, ATotal); };
  }
  try {
    TReportValues values;
    const auto lines = RunFileReport(name, values, options);
    progress.reset();
    std::string text = AFirst ? "" : "\n";
    for (const auto& line : lines) text += StringToUTF8(line) + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
  } catch (const Exception& e) {
    progress.reset();
    PrintError(StringToUTF8(DisplayedMessage(e.Message())));
  } catch (const std::bad_alloc&) {
    progress.reset();
    PrintError(StringToUTF8(DisplayedMessage(u"Out of memory")));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  TCommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const EUsage& e) {
    PrintError(e.FMessage);
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n", static_cast<int>(kProgram.size()),
                 kProgram.data());
    return kExitUsage;
  }
  if (line.FHelp) {
    std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
    return 0;
  }
  if (line.FVersion) {
    std::printf("%.*s %s\n", static_cast<int>(kProgram.size()), kProgram.data(), QUORVEL_VERSION);
    return 0;
  }

  bool allListed = true;
  bool first = true;
  for (const auto& file : line.FFiles) {
    // Flushed before the next file starts, so that a listing and the errors after it come out in
    // order when both streams go to one terminal.
    if (ListFile(file, line, first)) {
      first = false;
    } else {
      allListed = false;
    }
    std::fflush(stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    PrintError("cannot write the listing: " + StringToUTF8(SysErrorMessage(errno)));
    return kExitFailed;
  }
  return allListed ? 0 : kExitFailed;
}
