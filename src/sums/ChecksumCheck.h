// The check engine, without Qt: files checked against the checksum files that list them. The
// command line's -c and the window's Check window are both front ends over it: they get the same
// entries, the same verdicts, the same counts and the same lines of text.
//
// The simplest use is RunCheck(), which does everything and hands each outcome, in the order of the
// checksum files' lines, to a callback on the calling thread (the window calls it from a thread of
// its own, not the GUI thread, and passes the outcomes on):
//
//   TCheckOptions options;                      // as -c with no option
//   options.FLookup = TNameLookup::ListFolderOnly;
//   TCheckTally tally;
//   RunCheck({"/downloads/SHA256SUMS"}, options, jobs, control, tally, [&](const TCheckOutcome& AOutcome) {
//     // AOutcome.FItem.FKind: an entry (AOutcome.FVerdict) or a checksum file's end (AOutcome.FListEnd)
//   });
//   tally.Total() and SummaryText(tally.Total()): the counts and the summary line.
//
// The parts are there for a front end that needs them alone: TCheckEntrySource (the entries of a
// list of checksum files, one at a time, each file followed by its end), CheckEntry (one entry),
// TCheckTally (the counts and each checksum file's closing messages).
//
// Text: every line given here is UTF-8 (names are the bytes of the checksum file), without the
// program's name and without a line end. The command line writes FOut lines to standard output and
// FErr lines, each prefixed with "quorvelhash-cli: ", to standard error.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChecksumNames.h"
#include "ChecksumParser.h"
#include "rtl/ThreadBudget.h"
#include "sign/SignedChecksumFile.h"

// The signature check of each checksum file before its entries (SignedChecksumFile.h).
struct TSignatureCheck {
  TSignatureOptions FOptions;
  bool FRequire = false;  // --require-signature: "none" and "not verified" check no file and fail too
  // An option about signatures was given: every checksum file is read whole for its verdict, and the
  // verdict is said even when it is "none". Otherwise a file is read whole only when it may be signed
  // (MayBeSigned), and one that is not is read as a stream and reported as before.
  bool FAsked = false;
};

struct TCheckOptions {
  bool FQuiet = false;          // no "NAME: OK" lines
  bool FStatus = false;         // no lines and no warnings at all: the result is in the status alone
  bool FStrict = false;         // an improperly formatted line fails its checksum file
  bool FIgnoreMissing = false;  // a listed file that is not there is passed over, not reported
  TNameLookup FLookup = TNameLookup::CurrentThenListFolder;
  // The command line's -z: checksum lines ended by NUL, names as written.
  bool FZero = false;
  // The command line's -w: each improperly formatted line named (TCheckItem::FWarnings).
  bool FWarn = false;
  // The command line's -a with -c: only lines of this algorithm; an untagged one is taken as it.
  std::optional<std::size_t> FOnlySlot;
  // The command line's -l BITS with -c: untagged digests of that length are of the row whose length
  // is a parameter (BLAKE2b), at that length.
  std::optional<TDigestKind> FLength;
  // Listed files are opened as the command line opens what it is given: "-" is standard input,
  // FIFOs and character devices are read once as streams; a checksum file that is a FIFO waits for
  // its writer (kWaitedChecksumFiles), as sha256sum -c does.
  bool FStreams = false;
  // "NAME: OK (SHA256)" whichever algorithm matched, as --expect says it; otherwise only when found
  // by trying.
  bool FNameAlgorithm = false;
  // Each checksum file's signature checked before its entries, and then only the signed bytes read;
  // none: no signature is verified (a clearsigned file's own signed text is read all the same).
  std::optional<TSignatureCheck> FSignature;
};

// Called from the thread that checks an entry with the bytes of its file newly read; over one entry
// the calls add up to the file's size once a reading (when it is read whole): once, unless a
// mismatch has the other algorithms of its length tried at a second reading (TCheckControl's
// FOnMoreWork). Calls for different entries may come at the same time from different threads.
using TBytesProgress = std::function<void(std::int64_t ABytes)>;

struct TCheckControl {
  const std::atomic<bool>* FCancel = nullptr;  // once set: no further entry is begun, the current ones end
  TBytesProgress FOnBytes;
  // The processors shared by the entries checked at once: a large file's BLAKE3 borrows those the
  // others leave idle. RunCheck makes its own of its jobs when none is given; CheckEntry without
  // one: one thread a file.
  TThreadBudget* FThreads = nullptr;
  // RunCheck, on its calling thread: the size of the file each entry names, as the entry is read
  // from its checksum file and its name resolved (0 when it names no regular file), and once when
  // every entry has been read. So a window learns the bytes to read without reading the checksum
  // files twice (a stream cannot be).
  TBytesProgress FOnListed;
  std::function<void()> FOnAllListed;
  // From the thread that checks an entry, before its file is read once more (a mismatch that tries
  // the other algorithms of the digest's length): the bytes that reading adds to what FOnListed
  // gave. Without it, the second reading is not counted in FOnBytes either.
  TBytesProgress FOnMoreWork;
};

// The end of one checksum file, as read: what it held besides entries.
struct TListEnd {
  std::string FShown;      // the checksum file as messages name it, quoted for the shell ("'standard input'" for "-")
  std::string FOpenError;  // why it could not be opened or read (whole message); empty when it could
  std::size_t FMalformed = 0;
  std::size_t FUnknown = 0;  // lines in algorithms this tool does not compute
  std::map<std::string, std::size_t> FUnknownNames;
  bool FSigned = false;      // it was OpenPGP cleartext-signed (the signature was not verified)
  std::size_t FOutside = 0;  // of a signed file: the lines outside its signed text, not checked
  // The verdict on its signature when one was checked (FText left out); none when not checked.
  std::optional<TSignatureVerdict> FSignature;
};

// One thing a TCheckEntrySource gives.
struct TCheckItem {
  enum class TKind {
    Entry,        // an entry to check (FEntry)
    NotComputed,  // a well-formed line of an algorithm this tool does not compute (FEntry: its name
                  // and FUnknownAlgorithm); counted by its checksum file's end, no line of its own
    ListEnd,      // the end of a checksum file (FListEnd)
  } FKind = TKind::Entry;
  TSumEntry FEntry;
  std::size_t FList = 0;    // which of the checksum files given to the source
  std::string FListFolder;  // names are resolved from here ("" for the current folder, and for a
                            // checksum file that is a stream: its name, /dev/fd/63, is no folder)
  std::shared_ptr<const TListEnd> FListEnd;
  // Standard error lines that come before this item's own: with FWarn, the improperly formatted
  // lines read since the item before ("'SUMS': 3: improperly formatted MD5 checksum line").
  std::vector<std::string> FWarnings;
  // An entry whose file the source could not give (a folder that could not be read): its message.
  // Its verdict is Unreadable with this reason alone, and no standard output line.
  std::string FUnreadable;
  // Worked on in the order of the items, on the calling thread: what can be read only once and only
  // when its turn comes (standard input, a FIFO named on the command line).
  bool FInOrder = false;
  // The look at its file taken when it was listed (to size the runs) and the path it was of: the
  // first opening of that path takes it as its look before opening instead of asking again.
  std::string FLookedPath;
  std::optional<struct stat> FLooked;
  std::optional<std::int64_t> FListedSize;  // the size that look found, once it was taken
};

// Where RunCheck takes its items from: the entries of checksum files (TCheckEntrySource), or files
// compared with one digest (TDigestEntrySource).
class TEntrySource {
public:
  virtual ~TEntrySource() = default;
  // The next item, none after the last. Raises nothing.
  virtual std::optional<TCheckItem> Next() = 0;
};

// The entries of checksum files, one at a time, in the order of the files and of their lines, each
// file followed by its ListEnd item. "-" is standard input; no files at all means standard input.
// A checksum file is opened as TFileStream opens a file of kChecksumFiles (kWaitedChecksumFiles with
// FStreams), and read in lines of at most kMaxLine bytes: a longer line (a binary file, a gibibyte
// without a line break) is passed over to its end and counted as improperly formatted, so that
// memory stays flat.
class TCheckEntrySource : public TEntrySource {
public:
  static constexpr std::size_t kMaxLine = std::size_t{64} * 1024;

  explicit TCheckEntrySource(std::vector<std::string> ALists, TCheckOptions AOptions = {});
  ~TCheckEntrySource() override;
  TCheckEntrySource(const TCheckEntrySource&) = delete;
  TCheckEntrySource& operator=(const TCheckEntrySource&) = delete;

  // The next item, none after the last checksum file's end. Raises nothing.
  std::optional<TCheckItem> Next() override;

  // A checksum file larger than this is not read whole for its signature: its verdict is "not
  // verified" and it is read as a stream.
  static constexpr std::size_t kMaxSignedBytes = std::size_t{256} * 1024 * 1024;

private:
  class TLineReader;
  void CheckSignature(const std::string& AName);
  TCheckItem End();
  void AddWarning(std::size_t ALine);
  std::vector<std::string> TakeWarnings(std::size_t ABefore);

  std::vector<std::string> FLists;
  std::size_t FNext = 0;
  std::unique_ptr<TLineReader> FReader;
  std::unique_ptr<TChecksumParser> FParser;
  std::vector<TSumEntry> FPending;
  std::size_t FPendingAt = 0;
  std::string FLine;  // the line being read, its buffer kept from line to line
  std::string FFolder;
  std::string FShown;
  bool FEndPending = false;
  TCheckOptions FOptions;
  std::vector<std::pair<std::size_t, std::string>> FWarnings;  // for the items after their lines
  std::size_t FListedStdin = 0;               // "-" listed in standard input: not read twice, improperly formatted
  std::optional<TSignatureVerdict> FVerdict;  // of the checksum file being read
};

enum class TCheckStatus {
  Ok,           // every digest matched (FSlots: by which algorithms)
  Failed,       // a digest, or the listed size, did not match
  Missing,      // the listed file is not there (the command line counts it as could not be read)
  Unreadable,   // it could not be opened or read, or it changed while read (FReason)
  NotComputed,  // the line's algorithm is not one this tool computes
  Skipped,      // missing, and passed over as FIgnoreMissing asks
  Cancelled,    // the check was cancelled before this entry was done
};

// The verdict on one entry, and what the command line prints for it.
struct TEntryVerdict {
  TCheckStatus FStatus = TCheckStatus::Failed;
  std::string FPath;    // the path that was opened
  std::string FReason;  // Missing, Unreadable: the message, as in "Cannot open file "/x/y". No such file or directory."
  // Ok: for each digest of the entry, the algorithm (slot of ReportAlgorithms()) that matched.
  std::vector<std::size_t> FSlots;
  // Ok with one digest that several algorithms share, found by trying an algorithm other than the
  // first: the command line then names it ("NAME: OK (MD4)").
  bool FFoundByTrying = false;
  std::string FOut;  // the standard output line ("NAME: OK", "NAME: FAILED", "NAME: FAILED open or read"), or ""
  std::vector<std::string> FErr;  // the standard error lines (the reason)
  // Failed, with the size and time recorded (--record-times): the file has them still, so its
  // content changed without an edit ("FAILED (corrupted: ...)"); otherwise it was modified since.
  bool FTimesRecorded = false;
  bool FCorrupted = false;
};

// Checks one Entry item: resolves its name, reads the file once per algorithm that has to be tried
// (none: AItem of another kind gives NotComputed), and gives the verdict. Raises nothing; safe to
// call from several threads at once.
TEntryVerdict CheckEntry(const TCheckItem& AItem, const TCheckOptions& AOptions, const TCheckControl& AControl = {});

// The counts of a run; "could not be read" includes the missing.
struct TCheckCounts {
  std::size_t FOk = 0;
  std::size_t FFailed = 0;
  std::size_t FUnreadable = 0;
  std::size_t FMissing = 0;  // of FUnreadable
  std::size_t FSkipped = 0;
  std::size_t FCancelled = 0;
  std::size_t FMalformed = 0;    // lines improperly formatted
  std::size_t FNotComputed = 0;  // lines in algorithms this tool does not compute
  std::size_t FLists = 0;        // checksum files ended
  std::size_t FListsFailed = 0;  // of those, how many fail as a whole (unreadable, nothing to check, ...)
  std::size_t FUnverifiedSignatures = 0;
  std::size_t FCorrupted = 0;  // failed with the same size and time as recorded (not in FFailed)
};

// A checksum file's closing messages and whether it passes.
struct TListReport {
  std::vector<std::string> FErr;  // the standard error lines: errors, then WARNING lines
  bool FOk = true;                // false: the run fails because of this file as a whole or one of its entries
};

// Counts verdicts as they come, in order, and gives each checksum file's closing messages (the
// command line's WARNING lines) at its end.
class TCheckTally {
public:
  void Add(const TEntryVerdict& AVerdict);
  TListReport EndList(const TListEnd& AEnd, const TCheckOptions& AOptions);
  // Over every checksum file ended so far and the entries counted so far.
  const TCheckCounts& Total() const { return FTotal; }
  // Whether every entry and every checksum file so far passes (the command line's exit status 0).
  bool AllOk() const { return FAllOk; }

private:
  TCheckCounts FList;  // since the current checksum file began
  TCheckCounts FTotal;
  bool FAllOk = true;
};

// The counts in words, as the window's summary line gives them: "1,998 OK, 1 FAILED, 1 could not be
// read, 2 lines improperly formatted" (parts with a count of 0 left out, but for OK when nothing is
// counted at all).
std::string SummaryText(const TCheckCounts& ACounts);

// One outcome of RunCheck.
struct TCheckOutcome {
  TCheckItem FItem;
  TEntryVerdict FVerdict;  // FItem.FKind Entry, NotComputed
  TListReport FListEnd;    // FItem.FKind ListEnd
};

// Checks every entry of ALists (as TCheckEntrySource reads them) on AJobs threads at once, and hands
// each outcome to AEmit on the calling thread in the order of the lines, counted in VTally before.
// Once AControl.FCancel is set no entry is begun and those not done come as Cancelled (and the
// ends of checksum files follow as usual). Returns VTally.AllOk() (false also when cancelled).
bool RunCheck(const std::vector<std::string>& ALists, const TCheckOptions& AOptions, int AJobs,
              const TCheckControl& AControl, TCheckTally& VTally,
              const std::function<void(const TCheckOutcome& AOutcome)>& AEmit);
// The same over the items of any source (the files of --expect).
bool RunCheck(TEntrySource& ASource, const TCheckOptions& AOptions, int AJobs, const TCheckControl& AControl,
              TCheckTally& VTally, const std::function<void(const TCheckOutcome& AOutcome)>& AEmit);

// The text of a run as the window's Copy Results gives it: every standard output line of the
// outcomes added, in order, then every standard error line (those of entries and of checksum files'
// ends, in order), each ended by ALineEnd ("\r\n" for the clipboard).
class TResultsText {
public:
  void Add(const TCheckOutcome& AOutcome);
  std::string Text(std::string_view ALineEnd) const;

private:
  std::vector<std::string> FOut;
  std::vector<std::string> FErr;
};
