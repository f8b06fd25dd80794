// What quorvelhash-cli writes: messages, progress, and the results of items in their order.
#include "CliOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CliOptions.h"
#include "report/Messages.h"
#include "report/TimeLeft.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "sums/FileValues.h"

namespace {}  // namespace

std::unique_ptr<TProgressLine> TProgressLine::OnTerminal(const std::string& AName) {
  static const bool terminal = ::isatty(STDERR_FILENO) != 0;
  if (!terminal) return nullptr;
  return std::make_unique<TProgressLine>(StringToUTF8(EscapeControlCharacters(UTF8ToString(AName))));
}

TProgressLine::~TProgressLine() {
  if (FShown) std::fputs("\r\033[K", stderr);
}

void TProgressLine::Update(std::int64_t ADone, std::int64_t ATotal) {
  const auto now = std::chrono::steady_clock::now();
  if (now - FStart < std::chrono::seconds(1) || now - FLast < std::chrono::milliseconds(200)) return;
  FLast = now;
  FShown = true;
  const std::int64_t percent = ATotal > 0 ? ADone * 100 / ATotal : 100;
  // The passes' bytes are weighed by their cost: the percentage and the time left follow the clock.
  const auto left = SecondsLeft(ADone, ATotal, std::chrono::duration<double>(now - FStart).count());
  const std::string leftText = left ? ", about " + DurationText(*left) + " left" : "";
  std::fprintf(stderr, "\r\033[K%s: %lld%%%s", FName.c_str(), static_cast<long long>(percent), leftText.c_str());
  std::fflush(stderr);
}

std::string ErrorLine(std::string_view AMessage) { return std::string(kProgram) + ": " + std::string(AMessage) + '\n'; }

namespace {

// Standard output as StartOutput set it up.
struct TOutput {
  std::string FWhat = "the output";
  char FLineEnd = '\n';
  bool FHold = false;    // hold until the buffer is full
  bool FToPipe = false;  // a pipe or a socket: writes of at most PIPE_BUF bytes
  std::string FBuffer;
};

TOutput& Out() {
  static TOutput output;
  return output;
}

constexpr std::size_t kHeldSize = std::size_t{64} * 1024;

[[noreturn]] void WriteFailed(int AErrorCode) {
  if (AErrorCode == EPIPE) {
    // Whoever reads has gone: end as SIGPIPE ends a program that does not catch it.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
  const std::string line = ErrorLine("cannot write " + Out().FWhat + ": " + StringToUTF8(SysErrorMessage(AErrorCode)));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kExitFailed);  // other threads may be hashing: nothing is torn down under them
}

void WriteAll(const char* AData, std::size_t ACount) {
  while (ACount > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, AData, ACount);
    if (n < 0) {
      if (errno == EINTR) continue;
      WriteFailed(errno);
    }
    AData += n;
    ACount -= static_cast<std::size_t>(n);
  }
}

// Writes the whole lines of the buffer (everything when AAll) and keeps the rest.
void WriteLines(bool AAll) {
  TOutput& out = Out();
  const std::size_t end = AAll ? out.FBuffer.size() : out.FBuffer.rfind(out.FLineEnd) + 1;  // npos + 1 is 0
  std::size_t start = 0;
  while (start < end) {
    std::size_t stop = end;
    if (out.FToPipe && end - start > PIPE_BUF) {
      // The longest run of whole lines that one write keeps whole; a longer line alone.
      const std::size_t last = out.FBuffer.rfind(out.FLineEnd, start + PIPE_BUF - 1);
      stop = last != std::string::npos && last >= start ? last + 1 : out.FBuffer.find(out.FLineEnd, start) + 1;
      if (stop == 0 || stop > end) stop = end;
    }
    WriteAll(out.FBuffer.data() + start, stop - start);
    start = stop;
  }
  out.FBuffer.erase(0, end);
}

}  // namespace

void StartOutput(std::string_view AWhat, char ALineEnd) {
  TOutput& out = Out();
  out.FWhat = AWhat;
  out.FLineEnd = ALineEnd;
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) {
    // Closed: a file opened later must not take its number and be written to.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && null != STDOUT_FILENO) ::close(null);
  } else {
    out.FToPipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  }
}

void PrintError(std::string_view AMessage) {
  FlushOutput();
  const std::string line = ErrorLine(AMessage);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Output(std::string_view AText) {
  TOutput& out = Out();
  out.FBuffer.append(AText);
  if (out.FBuffer.size() >= kHeldSize) WriteLines(false);
}

void WriteItem(const TItemOutput& AOutput) {
  if (!AOutput.FErr.empty()) {
    FlushOutput();
    std::fwrite(AOutput.FErr.data(), 1, AOutput.FErr.size(), stderr);
  }
  Output(AOutput.FOut);
  if (!Out().FHold) WriteLines(false);
}

void WriteLine(std::string_view ALine) {
  if (!ALine.empty()) {
    TOutput& out = Out();
    out.FBuffer.append(ALine);
    out.FBuffer += '\n';
    if (out.FBuffer.size() >= kHeldSize) WriteLines(false);
  }
  if (!Out().FHold) WriteLines(false);
}

void FlushOutput() { WriteLines(true); }

bool FinishOutput(std::string_view AWhat) {
  Out().FWhat = AWhat;
  FlushOutput();
  return true;
}

void BufferOutput() { Out().FHold = ::isatty(STDOUT_FILENO) == 0; }

THashedFile HashFile(const std::string& AName, const TReportPasses& APasses, int AConcurrentPasses, bool AProgress,
                     TFileKinds AKinds, TThreadBudget* ASharedThreads) {
  // The name as bytes: the run-time layer's conversion keeps bytes that are not UTF-8 as escapes
  // that turn back into the same bytes, both for opening the file and in the listing.
  const std::u16string name = UTF8ToString(AName);
  THashRequest request;
  request.FPasses = APasses;
  request.FKinds = AKinds;
  request.FConcurrentPasses = AConcurrentPasses;
  request.FSharedThreads = ASharedThreads;
  std::unique_ptr<TProgressLine> progress;
  if (AProgress) {
    progress = TProgressLine::OnTerminal(AName);
  }
  if (progress) {
    request.FOnProgress = [&progress](std::int64_t ADone, std::int64_t ATotal) { progress->Update(ADone, ATotal); };
  }
  THashedFile file;
  try {
    file.FSize = HashFileValues(AName, request, file.FValues).FSize;
    file.FLines = ListingOf(name, file.FSize, APasses, file.FValues);
  } catch (const Exception& e) {
    file.FError = StringToUTF8(DisplayedMessage(e.Message()));
  } catch (const std::bad_alloc&) {
    file.FError = StringToUTF8(DisplayedMessage(u"Out of memory"));
  }
  return file;
}

THashedFile HashMessage(const std::string& AText, const TReportPasses& APasses) {
  THashedFile file;
  TReportOptions options;
  options.FPasses = APasses;
  options.FOpenStream = [&AText](const std::u16string&) -> std::unique_ptr<TStream> {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(AText.data(), static_cast<std::int64_t>(AText.size()));
    stream->SetPosition(0);
    return stream;
  };
  const std::u16string name = UTF8ToString(std::string(kMessageName));
  try {
    file.FSize = ComputeFileReport(name, file.FValues, options);
    file.FLines = ListingOf(name, file.FSize, APasses, file.FValues);
  } catch (const Exception& e) {
    file.FError = StringToUTF8(DisplayedMessage(e.Message()));
  }
  return file;
}
