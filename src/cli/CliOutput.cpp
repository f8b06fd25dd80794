// What quorvelhash-cli writes: messages, progress, and the results of items in their order.
#include "CliOutput.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>

#include "CliOptions.h"
#include "CliStream.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"

namespace {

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

std::int64_t SizeOfListing(const std::vector<std::u16string>& ALines) {
  // "File size: N bytes"
  std::int64_t size = 0;
  if (ALines.size() < 2) return size;
  const std::string line = StringToUTF8(ALines[1]);
  const std::size_t start = line.find(": ") + 2;
  std::from_chars(line.data() + start, line.data() + line.size(), size);
  return size;
}

}  // namespace

std::string ErrorLine(std::string_view AMessage) { return std::string(kProgram) + ": " + std::string(AMessage) + '\n'; }

void PrintError(std::string_view AMessage) {
  std::fflush(stdout);
  const std::string line = ErrorLine(AMessage);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void WriteItem(const TItemOutput& AOutput) {
  if (!AOutput.FErr.empty()) {
    std::fflush(stdout);
    std::fwrite(AOutput.FErr.data(), 1, AOutput.FErr.size(), stderr);
  }
  if (!AOutput.FOut.empty()) std::fwrite(AOutput.FOut.data(), 1, AOutput.FOut.size(), stdout);
}

bool FinishOutput(std::string_view AWhat) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    PrintError("cannot write " + std::string(AWhat) + ": " + StringToUTF8(SysErrorMessage(errno)));
    return false;
  }
  return true;
}

void BufferOutput() {
  if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{64} * 1024);
}

THashedFile HashFile(const std::string& AName, const TReportPasses& APasses, int AConcurrentPasses, bool AProgress,
                     TFileKinds AKinds) {
  // The name as bytes: the run-time layer's conversion keeps bytes that are not UTF-8 as escapes
  // that turn back into the same bytes, both for opening the file and in the listing.
  const std::u16string name = UTF8ToString(AName);
  TReportOptions options;
  options.FPasses = APasses;
  options.FConcurrentPasses = AConcurrentPasses;
  std::unique_ptr<TProgressLine> progress;
  static const bool terminal = ::isatty(STDERR_FILENO) != 0;
  if (AProgress && terminal) {
    progress = std::make_unique<TProgressLine>(StringToUTF8(EscapeControlCharacters(name)));
    options.FOnProgress = [&progress](std::int64_t ADone, std::int64_t ATotal) { progress->Update(ADone, ATotal); };
  }
  THashedFile file;
  try {
    std::unique_ptr<TFileStream> stream = AName == "-" && (AKinds & fkStream) != 0
                                              ? TFileStream::StandardInput()
                                              : std::make_unique<TFileStream>(name, AKinds);
    if (stream->IsStream()) {
      file.FLines = RunStreamReport(*stream, name, APasses, AConcurrentPasses, file.FValues, file.FSize);
      return file;
    }
    // Opened once: the report takes the stream already open.
    options.FOpenStream = [&stream](const std::u16string&) -> std::unique_ptr<TStream> { return std::move(stream); };
    file.FLines = RunFileReport(name, file.FValues, options);
    file.FSize = SizeOfListing(file.FLines);
  } catch (const Exception& e) {
    file.FError = StringToUTF8(DisplayedMessage(e.Message()));
  } catch (const std::bad_alloc&) {
    file.FError = StringToUTF8(DisplayedMessage(u"Out of memory"));
  }
  return file;
}
