// What quorvelhash-cli writes: messages, progress, and the results of items in their order.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/FileReport.h"
#include "rtl/FileStream.h"
#include "rtl/OrderedRun.h"
#include "sums/FileWalk.h"

// What one item gives: its text for standard output and for standard error, and whether it went
// well. Written by the main thread in the order of the items.
struct TItemOutput {
  std::string FOut;
  std::string FErr;
  bool FOk = true;
};

// "quorvelhash-cli: AMessage\n".
std::string ErrorLine(std::string_view AMessage);
// Writes the error at once (standard output is flushed first, so that the two keep their order).
void PrintError(std::string_view AMessage);

// Standard output reaches its file in whole lines: it is held in a buffer and written only up to a
// line end, so that lines of processes that share a pipe never mix inside a line; to a pipe, in
// writes of at most PIPE_BUF bytes, which the system keeps whole. A write that fails ends the
// program at once: quietly on a broken pipe, as when SIGPIPE ends it; otherwise with "cannot write
// AWhat: ..." and exit status 1.
// AWhat: what is written ("the listing"); ALineEnd: '\n', or '\0' for lines ended by NUL.
void StartOutput(std::string_view AWhat, char ALineEnd = '\n');
// Appends to standard output (whole lines, or the start of one that the next call ends).
void Output(std::string_view AText);
// Writes an item's standard error text, then its standard output text.
void WriteItem(const TItemOutput& AOutput);
// Writes an item of one standard output line and nothing on standard error (ALine and a line feed;
// nothing when ALine is empty), as WriteItem does, with no item made for it.
void WriteLine(std::string_view ALine);
// Writes everything held (only whole lines are ever held at the end of an item).
void FlushOutput();
// Flushes standard output at the end of the run; true (a failure never returns). AWhat as for
// StartOutput.
bool FinishOutput(std::string_view AWhat);
// Holds standard output until its buffer is full when it is not a terminal: many small items, few
// writes. Otherwise each item is written as it comes.
void BufferOutput();

// A progress line on standard error while a long file is hashed, when standard error is a
// terminal: it appears after a second and is rewritten a few times a second.
class TProgressLine {
public:
  // The line for AName (bytes), or none when standard error is not a terminal.
  static std::unique_ptr<TProgressLine> OnTerminal(const std::string& AName);

  explicit TProgressLine(std::string AShownName) : FName(std::move(AShownName)) {}
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;
  ~TProgressLine();

  void Update(std::int64_t ADone, std::int64_t ATotal);

private:
  std::string FName;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FLast;
  bool FShown = false;
};

// A file hashed: its listing (the name, the size, one line per pass) and its values by slot, or
// the error's message (without the program's name).
struct THashedFile {
  std::vector<std::u16string> FLines;
  TReportValues FValues;
  std::string FError;
  std::int64_t FSize = 0;
  bool Ok() const { return FError.empty(); }
};

// The name --message strings are listed by, as RHash lists them.
constexpr std::string_view kMessageName = "(message)";
// Hashes the bytes of AText with APasses, listed as kMessageName.
THashedFile HashMessage(const std::string& AText, const TReportPasses& APasses);

// Hashes AName (bytes, opened as given, "-" for standard input) with APasses, AConcurrentPasses of
// them at once; a progress line on standard error when AProgress and it is a terminal. AKinds: the
// kinds of file accepted; a stream among them is read once, for all passes. ASharedThreads: the
// processors shared with the files hashed beside it, if any (see TReportOptions).
THashedFile HashFile(const std::string& AName, const TReportPasses& APasses, int AConcurrentPasses, bool AProgress,
                     TFileKinds AKinds = kFilesAndStreams, TThreadBudget* ASharedThreads = nullptr);
