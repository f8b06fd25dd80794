#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "report/FileReport.h"
#include "report/Messages.h"
#include "report/PassCost.h"
#include "rtl/Classes.h"
#include "rtl/FileStream.h"
#include "support/TestFiles.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

std::u16string U(const std::string& AText) { return UTF8ToString(AText); }

std::vector<std::string> Narrowed(const std::vector<std::u16string>& ALines) {
  std::vector<std::string> lines;
  for (const auto& line : ALines) lines.push_back(Narrow(line));
  return lines;
}

THashValues Stale() {
  THashValues values;
  values.fill(u"old");
  return values;
}

// Runs the test body in a folder of its own, so that names can be given relative to it.
class FileReport : public ::testing::Test {
protected:
  void SetUp() override {
    FPrevious = std::filesystem::current_path();
    std::filesystem::current_path(FDir.Path());
  }
  void TearDown() override { std::filesystem::current_path(FPrevious); }

  TTempDir FDir;

private:
  std::filesystem::path FPrevious;
};

}  // namespace

TEST_F(FileReport, ListsNameSizeAndTheSixValuesAndStoresThem) {
  struct TCase {
    std::string FName;
    std::string FContent;
    std::vector<std::string> FLines;
  };
  const TCase cases[] = {
      {"abc.txt",
       "abc",
       {"File name: abc.txt", "File size: 3 bytes", "CRC16: 9738", "CRC32: 352441C2",
        "MD2: DA853B0D3F88D99B30283A69E6DED6BB", "MD4: A448017AAF21D8525FC10AE87AA6729D",
        "MD5: 900150983CD24FB0D6963F7D28E17F72", "SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D"}},
      {"empty",
       "",
       {"File name: empty", "File size: 0 bytes", "CRC16: 0000", "CRC32: 00000000",
        "MD2: 8350E5A3E24C153DF2275C9F80692773", "MD4: 31D6CFE0D16AE931B73C59D7E0C089C0",
        "MD5: D41D8CD98F00B204E9800998ECF8427E", "SHA-1: DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    FDir.Write(c.FName, Bytes(c.FContent));
    THashValues values = Stale();
    std::int64_t done = -1;
    std::int64_t total = -1;
    TReportOptions options;
    options.FOnProgress = [&](std::int64_t ADone, std::int64_t ATotal) { done = ADone, total = ATotal; };
    const auto lines = Narrowed(RunFileReport(U(c.FName), values, options));
    EXPECT_EQ(lines, c.FLines);
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(Narrow(values[slot]), c.FLines[slot + 2].substr(c.FLines[slot + 2].find(' ') + 1));
    }
    if (!c.FContent.empty()) {
      EXPECT_EQ(total, 6 * static_cast<std::int64_t>(c.FContent.size()));
      EXPECT_EQ(done, total);
    }
  }
}

TEST_F(FileReport, OpenErrorsNameTheFullPathAndLeaveTheSlotsAlone) {
  ::mkdir("folder", 0700);
  const std::string here = FDir.Path();
  const struct {
    std::string FName;
    std::string FMessage;
  } cases[] = {
      {"missing.txt", "Cannot open file \"" + here + "/missing.txt\". No such file or directory"},
      {"folder", "Cannot open file \"" + here + "/folder\". Is a directory"},
      {"", "Cannot open file \"\". No such file or directory"},
      {" abc.txt", "Cannot open file \"" + here + "/ abc.txt\". No such file or directory"},
  };
  FDir.Write("abc.txt", Bytes("abc"));
  for (const auto& c : cases) {
    THashValues values = Stale();
    try {
      RunFileReport(U(c.FName), values);
      ADD_FAILURE() << "opened " << c.FName;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(Narrow(e.Message()), c.FMessage);
    }
    EXPECT_EQ(values, Stale());
  }
}

TEST(FileReportStreams, AReadErrorFailsTheCommandInsteadOfHashingLess) {
  for (const bool lend : {false, true}) {
    SCOPED_TRACE(lend ? "lent views" : "reads");
    THashValues values = Stale();
    TReportOptions options;
    options.FOpenStream = [lend](const std::u16string&) {
      auto stream = std::make_unique<TChoppyStream>(RandomBytes(5000, 1), 2, 700, lend);
      stream->FailAfter(3000);
      return stream;
    };
    EXPECT_THROW(RunFileReport(u"disk", values, options), EReadError);
    EXPECT_EQ(values, Stale());
  }
}

// A pass keeps its engine from file to file on a thread: a file whose read failed mid-message, and
// the file after it, leave nothing behind for the next (its value is that of an engine never used).
TEST(FileReportStreams, AnEngineKeptFromFileToFileStartsAfreshAfterAFailedRead) {
  const TBytes data = RandomBytes(5000, 3);
  for (const TReportAlgorithm& row : ReportAlgorithms()) {
    SCOPED_TRACE(std::string(row.FName));
    std::u16string fresh;
    std::thread([&] {
      TChoppyStream stream(data, 4);
      fresh = row.FPass(stream, {});
    }).join();
    TChoppyStream failing(data, 5);
    failing.FailAfter(3000);
    EXPECT_THROW(row.FPass(failing, {}), EReadError);
    TChoppyStream other(RandomBytes(777, 6), 7);
    row.FPass(other, {});
    TChoppyStream again(data, 8);
    EXPECT_EQ(row.FPass(again, {}), fresh);
  }
}

TEST(FileReportStreams, AFileThatShrinksBetweenPassesFailsAfterThatPass) {
  THashValues values = Stale();
  TChoppyStream* stream = nullptr;
  TReportOptions options;
  options.FOpenStream = [&stream](const std::u16string&) {
    auto s = std::make_unique<TChoppyStream>(RandomBytes(2000, 3), 4);
    stream = s.get();
    return s;
  };
  options.FOnProgress = [&stream](std::int64_t ADone, std::int64_t) {
    if (ADone > 0) stream->ClaimSize(1500);  // during the first pass
  };
  try {
    RunFileReport(u"/data/shrinking", values, options);
    ADD_FAILURE() << "listed";
  } catch (const EFileChangedError& e) {
    EXPECT_EQ(Narrow(e.Message()), "Cannot hash file \"/data/shrinking\". It changed while it was being read");
  }
  EXPECT_NE(values[0], u"old");  // the pass that saw the change had finished
  EXPECT_EQ(values[1], u"old");
}

TEST(FileReportStreams, AFileWhoseContentIsNotItsSizeFailsInsteadOfListingOtherBytes) {
  // A file of /proc that says 0 bytes and holds some, one of /sys that says 4096 and holds fewer.
  for (const std::int64_t claimed : {std::int64_t{0}, std::int64_t{1500}, std::int64_t{4096}}) {
    SCOPED_TRACE(claimed);
    THashValues values;
    TReportOptions options;
    options.FOpenStream = [claimed](const std::u16string&) {
      auto stream = std::make_unique<TChoppyStream>(RandomBytes(2000, 6), 7, 700, true);
      stream->ClaimSize(claimed);
      return stream;
    };
    try {
      RunFileReport(u"/proc/pseudo", values, options);
      ADD_FAILURE() << "listed";
    } catch (const EFileLengthError& e) {
      EXPECT_EQ(Narrow(e.Message()), "Cannot hash file \"/proc/pseudo\". Its size (" + std::to_string(claimed) +
                                         " bytes) is not the length of its content");
    }
    EXPECT_NE(values[0], u"");  // found after the first pass
    EXPECT_EQ(values[1], u"");
  }
}

TEST_F(FileReport, AFileWrittenWhileItIsReadFailsAndOneDeletedListsNormally) {
  const std::string path = FDir.Write("data.bin", RandomBytes(300000, 5));
  const struct {
    const char* FWhat;
    std::function<void()> FChange;
    bool FFails;
  } cases[] = {
      {"grows", [&] { std::ofstream(path, std::ios::app) << "more"; }, true},
      {"touched",
       [&] {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123}};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       true},
      {"deleted", [&] { std::filesystem::remove(path); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FWhat);
    FDir.Write("data.bin", RandomBytes(300000, 5));
    THashValues values;
    bool changed = false;
    TReportOptions options;
    options.FOnProgress = [&](std::int64_t, std::int64_t) {
      if (!std::exchange(changed, true)) c.FChange();
    };
    if (c.FFails) {
      EXPECT_THROW(RunFileReport(U("data.bin"), values, options), EFileChangedError);
    } else {
      EXPECT_EQ(RunFileReport(U("data.bin"), values, options).size(), 8u);
    }
  }
}

// A small file opened on the look before opening alone (fkStatusCheckedAfter) is checked after its
// reading against which file it was: another file under its name, of the same size and time, is a
// change as much as a write is; the file itself, read whole, passes.
TEST_F(FileReport, AnotherFileUnderTheNameIsAChangeEvenWithTheSameSizeAndTime) {
  const TBytes data = RandomBytes(4096, 9);
  FDir.Write("a", data);
  FDir.Write("b", data);
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123}};
  for (const char* name : {"a", "b"}) ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
  TFileStream a(U("a"), kWholeFiles | fkStatusCheckedAfter);
  const TFileStamp opened = FileStampAtOpen(a);
  TBytes buffer(8192);
  ASSERT_EQ(a.Read(buffer.data(), 8192), 4096);
  EXPECT_NO_THROW(CheckFileReading(a, 4096, opened, U("a")));
  TFileStream b(U("b"), kWholeFiles | fkStatusCheckedAfter);
  ASSERT_EQ(b.Read(buffer.data(), 8192), 4096);
  EXPECT_THROW(CheckFileReading(b, 4096, opened, U("a")), EFileChangedError);
}

// A look taken before (a list's entry sized as it was read) and handed to the opening serves as its
// look: the name replaced by another file since then is a change found after the reading, and a
// look that found a FIFO refuses it without opening it (a FIFO opened would wait for a writer).
TEST_F(FileReport, ALookHandedToTheOpeningIsItsLookBeforeOpening) {
  const TBytes data = RandomBytes(4096, 10);
  FDir.Write("a", data);
  struct stat looked {};
  ASSERT_EQ(::stat("a", &looked), 0);
  TBytes buffer(8192);
  {
    TFileStream same(U("a"), kWholeFiles | fkStatusCheckedAfter, &looked);
    const TFileStamp opened = FileStampAtOpen(same);
    ASSERT_EQ(same.Read(buffer.data(), 8192), 4096);
    EXPECT_NO_THROW(CheckFileReading(same, 4096, opened, U("a")));
  }
  FDir.Write("b", data);
  ASSERT_EQ(::rename("b", "a"), 0);  // another file under the name since the look
  TFileStream replaced(U("a"), kWholeFiles | fkStatusCheckedAfter, &looked);
  const TFileStamp opened = FileStampAtOpen(replaced);
  ASSERT_EQ(replaced.Read(buffer.data(), 8192), 4096);
  EXPECT_THROW(CheckFileReading(replaced, 4096, opened, U("a")), EFileChangedError);

  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  struct stat fifo {};
  ASSERT_EQ(::stat("fifo", &fifo), 0);
  EXPECT_THROW(TFileStream(U("fifo"), fkRegular | fkStatusCheckedAfter, &fifo), EFOpenError);
}

TEST_F(FileReport, ASubsetListsOnlyItsLinesAndLeavesTheOtherSlots) {
  FDir.Write("abc.txt", Bytes("abc"));
  THashValues values = Stale();
  TReportOptions options;
  options.FPasses = {};
  options.FPasses[0] = &PassOf<TIdHashCRC16>;
  options.FPasses[4] = &PassOf<TIdHashMessageDigest5>;
  EXPECT_EQ(Narrowed(RunFileReport(u"abc.txt", values, options)),
            (std::vector<std::string>{"File name: abc.txt", "File size: 3 bytes", "CRC16: 9738",
                                      "MD5: 900150983CD24FB0D6963F7D28E17F72"}));
  EXPECT_EQ(values[1], u"old");
  EXPECT_EQ(values[5], u"old");
}

// SHA-2 runs only when asked for, after the window's six, in one after the other and at once alike;
// values with no slot for it are refused before the file is opened.
TEST_F(FileReport, TheSHA2PassesFollowTheSixAndNeedSlotsOfTheirOwn) {
  FDir.Write("abc.txt", Bytes("abc"));
  TReportOptions options;
  options.FPasses = {};
  options.FPasses[5] = &PassOf<TIdHashSHA1>;
  options.FPasses[7] = &PassOf<TIdHashSHA256>;
  options.FPasses[9] = &PassOf<TIdHashSHA512>;
  const std::vector<std::string> lines = {"File name: abc.txt", "File size: 3 bytes",
                                          "SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D",
                                          "SHA-256: BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                                          "SHA-512: DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                                          "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"};
  for (const int threads : {1, 3}) {
    options.FConcurrentPasses = threads;
    TReportValues values;
    EXPECT_EQ(Narrowed(RunFileReport(u"abc.txt", values, options)), lines) << threads;
    EXPECT_EQ(Narrow(values[7]), lines[3].substr(9)) << threads;
    EXPECT_EQ(values[8], u"") << threads;
  }
  EXPECT_EQ(AllPasses()[6], nullptr);  // by default, the six only
  THashValues six = Stale();
  EXPECT_THROW(RunFileReport(u"missing.txt", six, options), std::invalid_argument);
  EXPECT_EQ(six[5], u"old");
}

TEST(FileReportStreams, TheSizeLineIsTheFullSixtyFourBitSize) {
  THashValues values;
  TReportOptions options;
  options.FPasses = {};
  options.FOpenStream = [](const std::u16string&) { return std::make_unique<TZeroStream>(std::int64_t{1} << 32); };
  EXPECT_EQ(Narrow(RunFileReport(u"big", values, options)[1]), "File size: 4294967296 bytes");
}

TEST_F(FileReport, ControlCharactersInTheNameAreWrittenOut) {
  FDir.Write("a\nb\tc", Bytes("abc"));
  THashValues values;
  const auto lines = RunFileReport(U("a\nb\tc"), values);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(Narrow(lines[0]), "File name: a\\nb\\tc");

  EXPECT_EQ(EscapeControlCharacters(u"\r\x01\x1F\x7F|\u0085\u2028\u2029|\\n \u00E9\u20AC"),
            u"\\r\\x01\\x1F\\x7F|\\u0085\\u2028\\u2029|\\n \u00E9\u20AC");
}

// Bytes that are not UTF-8 come as the lone surrogates U+DC80..U+DCFF: those of 0x80..0x9F are C1
// control characters to a terminal and are written out; 0xA0..0xFF and the second half of a real
// surrogate pair are not.
TEST_F(FileReport, C1BytesOfANameThatIsNotUtf8AreWrittenOut) {
  const struct {
    std::u16string FText;
    std::u16string FShown;
  } cases[] = {
      {u"a\xDC80"
       u"b\xDC9B[2J",
       u"a\\x80b\\x9B[2J"},
      {u"\xDC9F\xDCA0\xDCFF", u"\\x9F\xDCA0\xDCFF"},
      {u"\U0001F600\U00010C80", u"\U0001F600\U00010C80"},  // pairs ending in U+DE00 and U+DC80
      {u"\xDBFF\xDC85", u"\xDBFF\xDC85"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlCharacters(c.FText), c.FShown) << Narrow(c.FText);

  const std::string name =
      "csi\x9B"
      "2J.bin";
  FDir.Write(name, Bytes("abc"));
  THashValues values;
  EXPECT_EQ(Narrow(RunFileReport(U(name), values)[0]),
            "File name: csi\\x9B"
            "2J.bin");
  try {
    RunFileReport(U("gone\x85"), values);
    ADD_FAILURE() << "a missing file was listed";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(StringToUTF8(DisplayedMessage(e.Message())).find('\x85'), std::string::npos);
    EXPECT_NE(StringToUTF8(DisplayedMessage(e.Message())).find("gone\\x85\""), std::string::npos);
  }
}

TEST_F(FileReport, CancellingEndsTheRunWithASilentAbortWithinOneView) {
  FDir.Write("data.bin", RandomBytes(1 << 20, 9));
  std::atomic<bool> cancel{false};
  std::int64_t largestStep = 0;
  std::int64_t last = 0;
  // A view of MD2's counts as its share of the time, the cost of MD2 of the six passes' costs.
  std::int64_t costs = 0;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) costs += PassCost(slot);
  const std::int64_t widestStep = TProgressStream::kMaxLend * 6 * PassCost(2) / costs + 1;
  THashValues values = Stale();
  TReportOptions options;
  options.FCancel = &cancel;
  options.FOnProgress = [&](std::int64_t ADone, std::int64_t) {
    largestStep = std::max(largestStep, ADone - last);
    last = ADone;
    if (ADone >= (5 << 20) / 2) cancel = true;  // halfway through MD2, the third pass
  };
  EXPECT_THROW(RunFileReport(u"data.bin", values, options), EAbort);
  EXPECT_LE(largestStep, widestStep);
  EXPECT_LT(last, (5 << 20) / 2 + widestStep + 1);
  EXPECT_NE(values[1], u"old");
  EXPECT_EQ(values[2], u"old");
}

TEST_F(FileReport, PassesRunAtOnceListAndStoreWhatPassesInSlotOrderWould) {
  FDir.Write("data.bin", RandomBytes(700000, 13));
  THashValues inOrder;
  const auto expected = RunFileReport(u"data.bin", inOrder);
  for (const int threads : {2, 6}) {
    SCOPED_TRACE(threads);
    TReportOptions options;
    options.FConcurrentPasses = threads;
    THashValues values = Stale();
    EXPECT_EQ(RunFileReport(u"data.bin", values, options), expected);
    EXPECT_EQ(values, inOrder);

    // A file written meanwhile fails as it does in order.
    bool changed = false;
    options.FOnProgress = [&](std::int64_t, std::int64_t) {
      if (!std::exchange(changed, true)) std::ofstream(FDir.File("data.bin"), std::ios::app) << "more";
    };
    EXPECT_THROW(RunFileReport(u"data.bin", values, options), EFileChangedError);
    FDir.Write("data.bin", RandomBytes(700000, 13));

    // A cancel: silent, and the values stored are those of an unbroken run of slots from the first.
    std::atomic<bool> cancel{false};
    options.FCancel = &cancel;
    options.FOnProgress = [&](std::int64_t ADone, std::int64_t ATotal) {
      if (ADone >= ATotal / 3) cancel = true;
    };
    values = Stale();
    EXPECT_THROW(RunFileReport(u"data.bin", values, options), EAbort);
    const auto firstOld = std::find(values.begin(), values.end(), u"old");
    EXPECT_TRUE(std::all_of(firstOld, values.end(), [](const auto& AValue) { return AValue == u"old"; }));
    EXPECT_TRUE(std::equal(values.begin(), firstOld, inOrder.begin()));
  }
}

namespace {

// What a pass under the test's control does. The passes share nothing but the report's stop: a
// pass that waits for it returns only once the report has stopped the passes (or after a deadline,
// which the test then reports).
enum class TDoes {
  Value,          // returns its value at once
  WaitForStop,    // waits until stopped, and ends with the stop's abort
  FailNow,        // raises its own error at once
  FailOnStop,     // waits until stopped, then raises its own error: a failure later in time
  CancelAndWait,  // sets the user's cancel, then waits until stopped
};

struct TControlledRun {
  std::atomic<bool> FCancel{false};
  std::array<std::atomic<bool>, kSlotCount> FStopped{};
  std::array<std::atomic<bool>, kSlotCount> FTimedOut{};

  bool WaitForStop(TStream& AStream, std::size_t ASlot) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        AStream.Seek(0, TSeekOrigin::soBeginning);
      } catch (const EAbort&) {
        FStopped[ASlot] = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FTimedOut[ASlot] = true;
    return false;
  }

  THashPass Pass(TDoes ADoes, std::size_t ASlot) {
    const std::u16string name = u"slot " + std::u16string(1, static_cast<char16_t>(u'0' + ASlot));
    return [this, ADoes, ASlot, name](TStream& AStream, const TPassThreads&) -> std::u16string {
      switch (ADoes) {
        case TDoes::Value:
          break;
        case TDoes::CancelAndWait:
          FCancel = true;
          [[fallthrough]];
        case TDoes::WaitForStop:
          if (WaitForStop(AStream, ASlot)) throw EAbort();
          break;
        case TDoes::FailNow:
          throw EReadError(name);
        case TDoes::FailOnStop:
          WaitForStop(AStream, ASlot);
          throw EReadError(name);
      }
      return u"new " + name;
    };
  }
};

}  // namespace

// The passes run at once on their own threads, but what is raised and stored is what the passes in
// slot order would give: the error of the first slot that failed, whichever failed first in time,
// and the values of the slots before it, none after a gap.
TEST_F(FileReport, PassesAtOnceRaiseTheFirstFailingSlotsErrorAndStoreAnUnbrokenPrefix) {
  using enum TDoes;
  struct TCase {
    const char* FWhat;
    std::array<TDoes, kSlotCount> FSlots;
    std::u16string FError;  // the message raised, or u"" for the silent abort of a cancel
    std::size_t FStored;    // the slots from the first that hold their new values
  };
  const TCase cases[] = {
      {"slot 0 waits, slot 1 fails",
       {WaitForStop, FailNow, WaitForStop, WaitForStop, WaitForStop, WaitForStop},
       u"slot 1",
       0},
      {"a later slot fails first", {Value, Value, WaitForStop, FailOnStop, Value, FailNow}, u"slot 3", 2},
      {"the first slot fails last", {FailOnStop, Value, FailNow, Value, Value, Value}, u"slot 0", 0},
      {"a cancel before a failure in slot order", {Value, CancelAndWait, FailOnStop, Value, FailNow, Value}, u"", 1},
  };
  FDir.Write("empty", {});  // passes that read nothing find the end where the size says
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FWhat);
    TControlledRun run;
    TReportOptions options;
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) options.FPasses[slot] = run.Pass(c.FSlots[slot], slot);
    options.FConcurrentPasses = static_cast<int>(kSlotCount);  // a thread for every pass: none waits for another
    options.FCancel = &run.FCancel;
    THashValues values = Stale();
    try {
      RunFileReport(u"empty", values, options);
      ADD_FAILURE() << "listed";
    } catch (const EAbort&) {
      EXPECT_EQ(c.FError, u"") << "aborted";
    } catch (const Exception& e) {
      EXPECT_EQ(Narrow(e.Message()), Narrow(c.FError));
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(Narrow(values[slot]), slot < c.FStored ? "new slot " + std::to_string(slot) : "old") << slot;
      EXPECT_FALSE(run.FTimedOut[slot]) << "slot " << slot << " was never stopped";
      const bool waits = c.FSlots[slot] != Value && c.FSlots[slot] != FailNow;
      EXPECT_EQ(run.FStopped[slot].load(), waits) << slot;
    }
  }
}

TEST(Messages, ControlCharactersAreWrittenOutAndAPeriodIsAddedOnlyAfterACharacterAboveThePeriod) {
  const struct {
    std::u16string FIn, FOut;
  } cases[] = {
      {u"No such file", u"No such file."},
      {u"Done.", u"Done."},
      {u"quoted \"x\"", u"quoted \"x\""},
      {u"(paren)", u"(paren)"},
      {u"trailing ", u"trailing "},
      {u"", u""},
      {u"digit 7", u"digit 7."},
      {u"slash/", u"slash/."},
      {u"\"two\nlines\"", u"\"two\\nlines\""},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayedMessage(c.FIn), c.FOut);
}
