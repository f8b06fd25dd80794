// What quorvelhash-cli writes: messages, progress, and the results of items in their order.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/FileReport.h"
#include "rtl/OrderedRun.h"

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
// Writes an item's standard error text, then its standard output text.
void WriteItem(const TItemOutput& AOutput);
// Flushes standard output; false, with the message written ("cannot write AWhat: ..."), when that
// failed.
bool FinishOutput(std::string_view AWhat);
// Gives standard output a large buffer when it is not a terminal: many small items, few writes.
void BufferOutput();

// A file hashed: its listing (the name, the size, one line per pass) and its values by slot, or
// the error's message (without the program's name).
struct THashedFile {
  std::vector<std::u16string> FLines;
  TReportValues FValues;
  std::string FError;
  std::int64_t FSize = 0;
  bool Ok() const { return FError.empty(); }
};

// Hashes AName (bytes, opened as given) with APasses, AConcurrentPasses of them at once; a
// progress line on standard error when AProgress and it is a terminal.
THashedFile HashFile(const std::string& AName, const TReportPasses& APasses, int AConcurrentPasses, bool AProgress);
