// The check engine: the verdict on each kind of entry, the counts and the lines of text, the same
// with many threads as with one; the matcher computing only what it lacks; progress and cancel.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "sums/ChecksumCheck.h"
#include "sums/DigestMatch.h"
#include "sums/FileValues.h"
#include "support/TestFiles.h"

namespace {

constexpr std::string_view kMd5 = "900150983cd24fb0d6963f7d28e17f72";  // of "abc"
constexpr std::string_view kMd4 = "a448017aaf21d8525fc10ae87aa6729d";
constexpr std::string_view kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";

std::size_t Slot(std::string_view AName) { return SlotForTag(AName).value(); }

struct TRun {
  std::vector<TCheckOutcome> FOutcomes;
  TCheckTally FTally;
  bool FOk = false;
  std::string Text() const {
    TResultsText text;
    for (const auto& outcome : FOutcomes) text.Add(outcome);
    return text.Text("\n");
  }
};

TRun Check(const std::vector<std::string>& ALists, int AJobs, const TCheckOptions& AOptions = {},
           const TCheckControl& AControl = {}) {
  TRun run;
  run.FOk = RunCheck(ALists, AOptions, AJobs, AControl, run.FTally,
                     [&run](const TCheckOutcome& AOutcome) { run.FOutcomes.push_back(AOutcome); });
  return run;
}

TEST(CheckEngine, GivesEachVerdictItsLinesAndCounts) {
  TTempDir dir;
  dir.Write("abc", Bytes("abc"));
  ::mkdir(dir.File("folder").c_str(), 0700);
  const std::string md5(kMd5);
  const std::string list = dir.Write("SUMS", Bytes(md5 + "  abc\n" +                          // OK
                                                   std::string(kMd4) + "  abc\n" +            // OK, found by trying
                                                   std::string(32, '0') + "  abc\n" +         // FAILED
                                                   "MD5 (nowhere) = " + md5 + "\n" +          // missing
                                                   "SHA1 (folder) = " + std::string(kSha1) +  // could not be read
                                                   "\nBLAKE2s (abc) = 00ff\n" +               // not computed
                                                   "junk\n" +                                 // improperly formatted
                                                   "File name: abc\nFile size: 4 bytes\nMD5: " + md5 + "\n"));
  struct TExpected {
    TCheckStatus FStatus;
    std::string FOut;
    std::string FErr;
  };
  const std::vector<TExpected> expected = {
      {TCheckStatus::Ok, "abc: OK", ""},
      {TCheckStatus::Ok, "abc: OK (MD4)", ""},
      {TCheckStatus::Failed, "abc: FAILED", ""},
      {TCheckStatus::Missing, "nowhere: FAILED open or read",
       "Cannot open file \"" + dir.File("nowhere") + "\". No such file or directory."},
      {TCheckStatus::Unreadable, "folder: FAILED open or read",
       "Cannot open file \"" + dir.File("folder") + "\". Is a directory."},
      {TCheckStatus::NotComputed, "", ""},
      {TCheckStatus::Failed, "abc: FAILED", ""},  // the size differs
  };
  const TRun run = Check({list}, 1);
  ASSERT_EQ(run.FOutcomes.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TEntryVerdict& verdict = run.FOutcomes[i].FVerdict;
    EXPECT_EQ(verdict.FStatus, expected[i].FStatus) << i;
    EXPECT_EQ(verdict.FOut, expected[i].FOut) << i;
    EXPECT_EQ(verdict.FErr,
              expected[i].FErr.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected[i].FErr})
        << i;
  }
  EXPECT_EQ(run.FOutcomes[1].FVerdict.FSlots, std::vector<std::size_t>{Slot("md4")});
  EXPECT_TRUE(run.FOutcomes[1].FVerdict.FFoundByTrying);
  EXPECT_EQ(run.FOutcomes[5].FItem.FEntry.FUnknownAlgorithm, "BLAKE2s");
  const TCheckOutcome& end = run.FOutcomes.back();
  ASSERT_EQ(end.FItem.FKind, TCheckItem::TKind::ListEnd);
  EXPECT_EQ(end.FListEnd.FErr, (std::vector<std::string>{
                                   "WARNING: 1 line is improperly formatted",
                                   "WARNING: 2 listed files could not be read",
                                   "WARNING: 2 computed checksums did NOT match",
                                   "WARNING: 1 line uses an algorithm this tool does not compute (BLAKE2s)",
                               }));
  EXPECT_FALSE(run.FOk);
  EXPECT_EQ(SummaryText(run.FTally.Total()),
            "2 OK, 2 FAILED, 2 could not be read, 1 line improperly formatted, 1 line in an algorithm this tool "
            "does not compute");
  EXPECT_EQ(run.FTally.Total().FMissing, 1U);
  // Copy Results: the standard output lines, then the standard error ones.
  EXPECT_EQ(run.Text(),
            "abc: OK\nabc: OK (MD4)\nabc: FAILED\nnowhere: FAILED open or read\nfolder: FAILED open or "
            "read\nabc: FAILED\n" +
                expected[3].FErr + "\n" + expected[4].FErr + "\n" +
                "WARNING: 1 line is improperly formatted\n"
                "WARNING: 2 listed files could not be read\n"
                "WARNING: 2 computed checksums did NOT match\n"
                "WARNING: 1 line uses an algorithm this tool does not compute (BLAKE2s)\n");
  // Many at once give exactly what one after the other gives.
  EXPECT_EQ(Check({list, list, dir.File("none"), list}, 4).Text(),
            Check({list, list, dir.File("none"), list}, 1).Text());
}

// Whole checksum files: the options, and the closing lines of the new formats and of a file that
// gives nothing to check.
TEST(CheckEngine, ClosesEachChecksumFileAsTheCommandLineDoes) {
  TTempDir dir;
  dir.Write("abc", Bytes("abc"));
  const std::string md5(kMd5);
  dir.Write("abc.md5", Bytes(md5 + "\n"));
  dir.Write("signed", Bytes("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + md5 +
                            "  abc\n-----BEGIN PGP SIGNATURE-----\n\nxyz\n-----END PGP SIGNATURE-----\n"));
  // Lines put before its header and after its signature: not its entries, whatever they hold.
  dir.Write("wrapped",
            Bytes(md5 + "  evil\njunk\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + md5 +
                  "  abc\n-----BEGIN PGP SIGNATURE-----\n\nxyz\n-----END PGP SIGNATURE-----\n" + md5 + "  evil\n"));
  dir.Write("gone", Bytes(md5 + "  nowhere\n" + md5 + "  abc\n"));
  dir.Write("junk", Bytes("junk\n"));
  dir.Write("proc", Bytes(md5 + "  /proc/self/stat\n"));  // its size says 0 bytes: not what it holds
  dir.Write("unknown", Bytes("BLAKE2s (abc) = 00ff\n"));
  TCheckOptions quiet;
  quiet.FQuiet = true;
  TCheckOptions status;
  status.FStatus = true;
  TCheckOptions ignore;
  ignore.FIgnoreMissing = true;
  TCheckOptions strict;
  strict.FStrict = true;
  struct TCase {
    std::string FList;
    TCheckOptions FOptions;
    std::string FText;
    bool FOk;
  };
  const std::vector<TCase> cases = {
      {"abc.md5", {}, "abc: OK\n", true},
      {"signed", {}, "abc: OK\nWARNING: the OpenPGP signature of " + dir.File("signed") + " was not verified\n", true},
      {"signed", status, "", true},
      {"wrapped",
       {},
       "abc: OK\nWARNING: the OpenPGP signature of " + dir.File("wrapped") +
           " was not verified\nWARNING: 3 lines outside the signed text were not checked\n",
       true},
      {"gone", quiet,
       "nowhere: FAILED open or read\nCannot open file \"" + dir.File("nowhere") +
           "\". No such file or directory.\nWARNING: 1 listed file could not be read\n",
       false},
      {"gone", ignore, "abc: OK\n", true},
      {"junk", {}, dir.File("junk") + ": no properly formatted checksum lines found\n", false},
      {"proc",
       {},
       "/proc/self/stat: FAILED open or read\nCannot hash file \"/proc/self/stat\". Its size (0 bytes) is not the "
       "length of its content.\nWARNING: 1 listed file could not be read\n",
       false},
      {"unknown",
       {},
       "WARNING: 1 line uses an algorithm this tool does not compute (BLAKE2s)\n" + dir.File("unknown") +
           ": no line in an algorithm this tool computes\n",
       false},
  };
  for (const auto& c : cases) {
    const TRun run = Check({dir.File(c.FList)}, 1, c.FOptions);
    EXPECT_EQ(run.Text(), c.FText) << c.FList;
    EXPECT_EQ(run.FOk, c.FOk) << c.FList;
  }
  dir.Write("gone", Bytes(md5 + "  nowhere\n"));
  EXPECT_EQ(Check({dir.File("gone")}, 1, ignore).Text(), dir.File("gone") + ": no file was verified\n");
  dir.Write("bad", Bytes(md5 + "  abc\njunk\n"));
  EXPECT_TRUE(Check({dir.File("bad")}, 1).FOk);
  EXPECT_FALSE(Check({dir.File("bad")}, 1, strict).FOk);
}

// Values a report holds are taken; only the missing are computed, in one reading for a listing.
// A sidecar's "HEX NAME" line checks the file beside it only when NAME is that file, wherever it
// was listed: a line naming another file is that file's, even when the digest is the one of the
// file beside ("abc.iso.md5" holding "HEX xabc.iso" never checks abc.iso).
TEST(CheckEngine, ASidecarLineNamingAnotherFileNeverChecksTheFileBeside) {
  TTempDir dir;
  const std::string beside = dir.Write("abc.iso", Bytes("abc"));
  const std::string md5(kMd5);
  for (const std::string name : {"xabc.iso", "out/xabc.iso", "abc.iso.old", "abc.iso/abc", "abc.is", "ABC.ISO"}) {
    const TRun run = Check({dir.Write("abc.iso.md5", Bytes(md5 + " " + name + "\n"))}, 1);
    for (const auto& outcome : run.FOutcomes) {
      if (outcome.FItem.FKind != TCheckItem::TKind::Entry) continue;
      EXPECT_NE(outcome.FVerdict.FPath, beside) << name;
      EXPECT_NE(outcome.FVerdict.FStatus, TCheckStatus::Ok) << name;
    }
  }
  // Its own name, from wherever it was listed, checks it.
  const TRun own = Check({dir.Write("abc.iso.md5", Bytes(md5 + " /build/out/abc.iso\n"))}, 1);
  ASSERT_EQ(own.FOutcomes.size(), 2U);
  EXPECT_EQ(own.FOutcomes[0].FVerdict.FPath, beside);
  EXPECT_EQ(own.FOutcomes[0].FVerdict.FStatus, TCheckStatus::Ok);
}

// Every processor an entry holds, and every one its BLAKE3 borrows, is back in the shared budget
// when the entry ends: a long run of files leaves a later large file all the threads there are.
TEST(CheckEngine, EachEntryGivesBackTheProcessorsItHeld) {
  TTempDir dir;
  std::string lines;
  const std::string zeros(64, '0');
  for (int i = 0; i < 40; ++i) {
    const std::string name = "small" + std::to_string(i);
    dir.Write(name, Bytes(std::string(static_cast<std::size_t>(i) * 1000, 'x')));
    lines += "BLAKE3 (" + name + ") = " + zeros + "\n";
  }
  // Past the length at which BLAKE3 shares its tree among threads (two batches of 4 MiB each).
  dir.Write("large", TBytes(std::size_t{9} << 20, 0x5A));
  lines += "BLAKE3 (large) = " + zeros + "\n";
  lines += lines;  // the large file again after more small ones
  const std::string list = dir.Write("B3SUMS", Bytes(lines));
  constexpr int kProcessors = 4;
  const auto freeNow = [](TThreadBudget& ABudget) {
    const int free = ABudget.TakeUpTo(ABudget.Size());
    ABudget.Give(free);
    return free;
  };
  for (const int jobs : {1, kProcessors}) {
    TThreadBudget budget(kProcessors);
    TCheckControl control;
    control.FThreads = &budget;
    TCheckTally tally;
    std::size_t entries = 0;
    RunCheck({list}, {}, jobs, control, tally, [&](const TCheckOutcome& AOutcome) {
      entries += AOutcome.FItem.FKind == TCheckItem::TKind::Entry ? 1 : 0;
      // One job: each entry has ended before its outcome is handed on.
      if (jobs == 1) {
        EXPECT_EQ(freeNow(budget), kProcessors) << AOutcome.FVerdict.FPath;
      }
    });
    EXPECT_EQ(entries, 82U);
    EXPECT_EQ(freeNow(budget), kProcessors) << jobs << " jobs";
  }
}

// A digest is compared only with a value of its own length: neither a prefix of a longer value nor a
// value with digits more matches, whether the value was known or is computed (SHA-512's value
// beside a 64-digit digest, BLAKE2b-512's beside a BLAKE2b-256 digest).
TEST(DigestMatcher, ADigestNeverEqualsAValueOfAnotherLength) {
  TMemoryStream abc;
  abc.Write("abc", 3);
  const std::size_t sha512 = Slot("sha512");
  const std::size_t blake2b = Slot("blake2b");
  const std::size_t md5 = Slot("md5");
  for (const std::size_t slot : {sha512, blake2b, md5}) {
    const std::u16string value = ReportAlgorithms()[slot].FPass(abc, {});
    const std::string hex(value.begin(), value.end());
    for (const std::string& digest : {hex.substr(0, hex.size() / 2), hex.substr(0, hex.size() - 2), hex + "00"}) {
      TSumEntry entry;
      entry.FDigests = {TSumDigest{{slot}, digest}};
      TFileValues known;
      known.FValues[slot] = value;
      EXPECT_FALSE(MatchDigests(entry, known).FMatch) << digest;
      TFileValues computed;
      const auto compute = [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
        const TReportPasses passes = PassesFor(AKinds);
        for (const TDigestKind& kind : AKinds) VKnown.FValues[kind.FSlot] = passes[kind.FSlot](abc, {});
      };
      EXPECT_FALSE(MatchDigests(entry, computed, compute).FMatch) << digest;
    }
    TSumEntry whole;
    whole.FDigests = {TSumDigest{{slot}, hex}};
    TFileValues known;
    known.FValues[slot] = value;
    EXPECT_TRUE(MatchDigests(whole, known).FMatch) << hex;
  }
}

TEST(DigestMatcher, ComputesOnlyWhatItLacks) {
  const std::string md5 = "900150983CD24FB0D6963F7D28E17F72";
  const std::string md4 = "A448017AAF21D8525FC10AE87AA6729D";
  const std::string sha1 = "A9993E364706816ABA3E25717850C26C9CD0D89D";
  const std::string sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  const auto u16 = [](const std::string& AText) { return std::u16string(AText.begin(), AText.end()); };
  const auto digest = [](std::initializer_list<std::string_view> ASlots, const std::string& AHex) {
    TSumDigest d;
    for (const auto name : ASlots) d.FSlots.push_back(Slot(name));
    d.FHex = AHex;
    return d;
  };
  struct TCase {
    std::vector<TSumDigest> FDigests;
    std::optional<std::int64_t> FSize;
    bool FMatch;
    std::vector<std::vector<std::size_t>> FComputed;
  };
  const std::vector<TCase> cases = {
      {{digest({"md5", "md4", "md2"}, md5)}, {}, true, {}},
      {{digest({"md5", "md4", "md2"}, md4)}, {}, true, {}},
      {{digest({"sha256"}, sha256)}, {}, true, {{Slot("sha256")}}},
      {{digest({"sha256"}, std::string(64, '0'))}, {}, false, {{Slot("sha256")}}},
      {{digest({"md5"}, md5), digest({"sha1"}, sha1), digest({"sha256"}, sha256)}, 3, true, {{Slot("sha256")}}},
      {{digest({"md5"}, md5), digest({"sha256"}, sha256)}, 4, false, {{Slot("sha256")}}},
  };
  for (const auto& c : cases) {
    TFileValues known;  // a report of "abc" that lists MD5, MD4 and SHA-1
    known.FValues[Slot("md5")] = u16(md5);
    known.FValues[Slot("md4")] = u16(md4);
    known.FValues[Slot("sha1")] = u16(sha1);
    std::vector<std::vector<std::size_t>> computed;
    TSumEntry entry;
    entry.FDigests = c.FDigests;
    entry.FSize = c.FSize;
    const TDigestMatch match =
        MatchDigests(entry, known, [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
          std::vector<std::size_t> slots;
          for (const TDigestKind& kind : AKinds) slots.push_back(kind.FSlot);
          computed.push_back(slots);
          for (const std::size_t slot : slots) VKnown.FValues[slot] = u16(sha256);
          VKnown.FSize = 3;
        });
    EXPECT_EQ(match.FMatch, c.FMatch) << c.FDigests.back().FHex;
    EXPECT_EQ(computed, c.FComputed) << c.FDigests.back().FHex;
    EXPECT_EQ(match.FSizeDiffers, c.FSize == 4);
  }
}

// A digest several algorithms share costs two readings when it matches none: its first algorithm
// alone, then all the others at once. MD2, thirty times slower, is among them only for a small file;
// named alone (a tag, an extension) it is computed whatever the size.
TEST(DigestMatcher, AMismatchReadsTheFileTwiceAndMD2OnlyWhenSmallOrNamed) {
  const auto slots = [](std::initializer_list<std::string_view> ANames) {
    std::vector<std::size_t> result;
    for (const auto name : ANames) result.push_back(Slot(name));
    return result;
  };
  struct TCase {
    std::vector<std::size_t> FSlots;
    std::int64_t FSize;
    std::vector<std::vector<std::size_t>> FComputed;
  };
  const std::vector<TCase> cases = {
      {slots({"md5", "md4", "md2", "xxh128"}), 3, {slots({"md5"}), slots({"md4", "md2", "xxh128"})}},
      {slots({"md5", "md4", "md2", "xxh128"}), 1024, {slots({"md5"}), slots({"md4", "md2", "xxh128"})}},
      {slots({"md5", "md4", "md2", "xxh128"}), 1025, {slots({"md5"}), slots({"md4", "xxh128"})}},
      {slots({"md2"}), std::int64_t{1} << 30, {slots({"md2"})}},
      {slots({"md5"}), std::int64_t{1} << 30, {slots({"md5"})}},
  };
  for (const auto& c : cases) {
    TSumEntry entry;
    entry.FDigests = {TSumDigest{c.FSlots, std::string(32, '0')}};
    TFileValues known;
    std::vector<std::vector<std::size_t>> computed;
    const TDigestMatch match =
        MatchDigests(entry, known, [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
          computed.emplace_back();
          for (const TDigestKind& kind : AKinds) {
            computed.back().push_back(kind.FSlot);
            VKnown.FValues[kind.FSlot] = std::u16string(32, u'1');
          }
          VKnown.FSize = c.FSize;
        });
    EXPECT_FALSE(match.FMatch);
    EXPECT_EQ(computed, c.FComputed) << c.FSize;
  }
}

// The candidate asked to be tried first is computed alone first; a candidate that reading computed
// as well is compared, not computed again; the rest come at one more reading in their order.
TEST(DigestMatcher, TriesTheCandidateAskedForFirstAndComputesNothingTwice) {
  const auto slots = [](std::initializer_list<std::string_view> ANames) {
    std::vector<std::size_t> result;
    for (const auto name : ANames) result.push_back(Slot(name));
    return result;
  };
  const std::vector<std::size_t> all = slots({"md5", "md4", "md2", "xxh128"});
  struct TCase {
    std::optional<std::size_t> FFirst;
    std::vector<std::size_t> FAlsoAtFirst;  // computed beside the first
    std::vector<std::vector<std::size_t>> FComputed;
  };
  const std::vector<TCase> cases = {
      {Slot("xxh128"), {}, {slots({"xxh128"}), slots({"md5", "md4"})}},
      {Slot("md4"), {}, {slots({"md4"}), slots({"md5", "xxh128"})}},
      {Slot("sha1"), {}, {slots({"md5"}), slots({"md4", "xxh128"})}},  // not a candidate: the order as listed
      {{}, slots({"md4", "xxh128"}), {slots({"md5"})}},
      {Slot("xxh128"), slots({"md4"}), {slots({"xxh128"}), slots({"md5"})}},
  };
  for (const auto& c : cases) {
    TSumEntry entry;
    entry.FDigests = {TSumDigest{all, std::string(32, '0')}};
    TFileValues known;
    std::vector<std::vector<std::size_t>> computed;
    const TDigestMatch match = MatchDigests(
        entry, known,
        [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
          computed.emplace_back();
          for (const TDigestKind& kind : AKinds) computed.back().push_back(kind.FSlot);
          if (computed.size() == 1)
            computed.back().insert(computed.back().end(), c.FAlsoAtFirst.begin(), c.FAlsoAtFirst.end());
          for (const std::size_t slot : computed.back()) VKnown.FValues[slot] = std::u16string(32, u'1');
          if (computed.size() == 1) computed.back().resize(AKinds.size());
          VKnown.FSize = 4096;
        },
        c.FFirst);
    EXPECT_FALSE(match.FMatch);
    EXPECT_EQ(computed, c.FComputed) << c.FFirst.value_or(99);
  }
}

// A BLAKE2b digest of 256 bits is never compared with the 512-bit value already known: that value
// is set aside and BLAKE2b is computed at the digest's length, through the pass PassesFor gives.
TEST(DigestMatcher, ComputesALengthOtherThanTheRowsOwnAtThatLength) {
  const std::size_t blake2b = Slot("blake2b");
  const std::string abc256 = "BDDD813C634239723171EF3FEE98579B94964E3BB1CB3E427262C8C068D52319";
  for (const bool right : {true, false}) {
    TFileValues known;
    known.FValues[blake2b] =
        u"BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D17D87C5392AAB792DC252D5DE4"
        u"533CC9518D38AA8DBF1925AB92386EDD4009923";
    TSumEntry entry;
    entry.FDigests = {TSumDigest{{blake2b}, right ? abc256 : std::string(64, '0')}};
    int computed = 0;
    const TDigestMatch match =
        MatchDigests(entry, known, [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
          ++computed;
          const TReportPasses passes = PassesFor(AKinds);
          TMemoryStream abc;
          abc.Write("abc", 3);
          VKnown.FValues[blake2b] = passes[blake2b](abc, {});
        });
    EXPECT_EQ(match.FMatch, right);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(known.FValues[blake2b].size(), 64U);
  }
}

// The value of AData by ASlot's pass, in lower case as a peer writes it.
std::string ValueOf(std::size_t ASlot, const TBytes& AData) {
  TMemoryStream stream;
  stream.Write(AData.data(), static_cast<std::int64_t>(AData.size()));
  const std::u16string value = ReportAlgorithms()[ASlot].FPass(stream, {});
  std::string hex;
  for (const char16_t c : value) hex.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
  return hex;
}

// A list is written by one tool: once a line of an untagged list matched with one of its digest's
// candidates, the later lines try that one first (and the lanes hash it), so that xxhsum's lines
// are no longer read as MD5 and MD4 before XXH128. Whatever is tried first, every verdict and line
// is the one trying in order gives, lines of other candidates and mismatches among them included.
TEST(CheckEngine, LaterLinesTryFirstTheCandidateTheirListMatched) {
  TTempDir dir;
  constexpr int kFiles = 64;
  std::string lines;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = std::string("f").append(std::to_string(i));
    const TBytes data = RandomBytes(static_cast<std::size_t>(100 + i * 97), static_cast<std::uint64_t>(i));
    dir.Write(name, data);
    // Mostly XXH128, with an MD5, an MD4 and a wrong line among them late in the list.
    const std::string digest = i == 50   ? ValueOf(Slot("md5"), data)
                               : i == 51 ? ValueOf(Slot("md4"), data)
                               : i == 52 ? std::string(32, '0')
                                         : ValueOf(Slot("xxh128"), data);
    lines.append(digest).append("  ").append(name).append("\n");
    expected.append(name)
        .append(i == 50   ? ": OK"
                : i == 51 ? ": OK (MD4)"
                : i == 52 ? ": FAILED"
                          : ": OK (XXH128)")
        .append("\n");
  }
  expected += "WARNING: 1 computed checksum did NOT match\n";
  const std::string list = dir.Write("SUMS", Bytes(lines));
  for (const int jobs : {1, 4}) {
    std::atomic<int> moreWork = 0;
    TCheckControl control;
    control.FOnMoreWork = [&moreWork](std::int64_t) { ++moreWork; };
    const TRun run = Check({list}, jobs, {}, control);
    EXPECT_EQ(run.Text(), expected) << jobs << " jobs";
    // One job: only the first line (no line matched before it: MD5, then MD4 and XXH128), and the
    // four from the MD5 line on (each tried first as the line before matched) need a second
    // reading: the lanes wait for the list's first match.
    if (jobs == 1) {
      EXPECT_LE(moreWork, 5);
    }
  }
}

// A large file's line whose digest several algorithms share: while the list's tool is unknown, the
// candidates no slower than the first are computed beside it, on idle processors, at one reading
// (a mismatch costs no second reading); with no idle processor, or a slower candidate (SM3 beside
// SHA-256), the others wait for a second reading. The progress counts the file once a reading.
TEST(CheckEngine, ALargeFilesFasterCandidatesRunBesideTheFirstOnIdleProcessors) {
  TTempDir dir;
  const TBytes data = RandomBytes(std::size_t{3} << 20, 11);
  dir.Write("big", data);
  struct TCase {
    std::string FDigest;
    int FJobs;
    TCheckStatus FStatus;
    bool FSecondReading;
  };
  const std::vector<TCase> cases = {
      {ValueOf(Slot("md4"), data), 4, TCheckStatus::Ok, false},
      {ValueOf(Slot("xxh128"), data), 4, TCheckStatus::Ok, false},
      {std::string(32, '0'), 4, TCheckStatus::Failed, false},
      {ValueOf(Slot("md4"), data), 1, TCheckStatus::Ok, true},
      {ValueOf(Slot("sm3"), data), 4, TCheckStatus::Ok, true},
      {ValueOf(Slot("md5"), data), 4, TCheckStatus::Ok, false},
  };
  for (const auto& c : cases) {
    const std::string list = dir.Write("SUMS", Bytes(c.FDigest + "  big\n"));
    std::atomic<std::int64_t> bytes = 0;
    std::atomic<std::int64_t> more = 0;
    TCheckControl control;
    control.FOnBytes = [&bytes](std::int64_t ABytes) { bytes += ABytes; };
    control.FOnMoreWork = [&more](std::int64_t ABytes) { more += ABytes; };
    const TRun run = Check({list}, c.FJobs, {}, control);
    ASSERT_EQ(run.FOutcomes.size(), 2U);
    EXPECT_EQ(run.FOutcomes[0].FVerdict.FStatus, c.FStatus) << c.FDigest;
    const auto size = static_cast<std::int64_t>(data.size());
    EXPECT_EQ(more, c.FSecondReading ? size : 0) << c.FDigest << ", " << c.FJobs << " jobs";
    EXPECT_EQ(bytes, size + more) << c.FDigest;
  }
}

// A small file with one pass and nothing to follow is hashed without the report's machinery, with
// its checks all the same: a file written or touched while its pass reads it fails as changed, one
// renamed away after it was opened is read whole; the same with a progress to follow (the report).
TEST(FileValues, ASmallFileChangedWhileItsPassReadsItFailsWithOrWithoutProgress) {
  TTempDir dir;
  const std::string path = dir.File("small");
  const std::size_t md5 = Slot("md5");
  struct TCase {
    const char* FWhat;
    std::function<void()> FChange;
    bool FFails;
  };
  const std::vector<TCase> cases = {
      {"nothing", [] {}, false},
      {"grows", [&] { std::ofstream(path, std::ios::app) << "more"; }, true},
      {"touched",
       [&] {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123}};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       true},
      {"renamed away", [&] { std::filesystem::rename(path, dir.File("elsewhere")); }, false},
  };
  for (const bool progress : {false, true}) {
    for (const auto& c : cases) {
      dir.Write("small", RandomBytes(5000, 3));
      THashRequest request;
      request.FPasses[md5] = [&](TStream& AStream, const TPassThreads& AThreads) {
        std::u16string value = ReportAlgorithms()[md5].FPass(AStream, AThreads);
        c.FChange();
        return value;
      };
      if (progress) request.FOnProgress = [](std::int64_t, std::int64_t) {};
      TReportValues values;
      if (c.FFails) {
        EXPECT_THROW(HashFileValues(path, request, values), EFileChangedError) << c.FWhat << ", " << progress;
      } else {
        EXPECT_EQ(HashFileValues(path, request, values).FSize, 5000) << c.FWhat << ", " << progress;
        EXPECT_EQ(values[md5].size(), 32U);
      }
    }
  }
}

TEST(CheckEngine, ReportsEachFileOnceAndStopsWhenCancelled) {
  TTempDir dir;
  const TBytes data = RandomBytes(std::size_t{1} << 20, 7);
  dir.Write("big", data);
  // An MD2 digest of that length is found after MD5 and MD4 were tried: three readings, one file.
  const std::string list = dir.Write("SUMS", Bytes(std::string(32, 'f') + "  big\n" + std::string(kMd5) + "  big\n"));
  std::atomic<std::int64_t> bytes = 0;
  TCheckControl control;
  control.FOnBytes = [&bytes](std::int64_t ABytes) { bytes += ABytes; };
  const TRun run = Check({list}, 2, {}, control);
  EXPECT_EQ(run.FOutcomes.at(0).FVerdict.FStatus, TCheckStatus::Failed);
  EXPECT_EQ(bytes, 2 * static_cast<std::int64_t>(data.size()));

  std::atomic<bool> cancel = false;
  control.FCancel = &cancel;
  TRun stopped;
  stopped.FOk = RunCheck({list, list}, {}, 1, control, stopped.FTally, [&](const TCheckOutcome& AOutcome) {
    stopped.FOutcomes.push_back(AOutcome);
    cancel = true;
  });
  EXPECT_FALSE(stopped.FOk);
  EXPECT_EQ(stopped.FOutcomes.size(), 1U);
  cancel = true;
  TCheckItem item;
  item.FEntry.FName = "big";
  item.FEntry.FDigests.push_back(TSumDigest{{Slot("md5")}, std::string(32, 'F')});
  EXPECT_EQ(CheckEntry(item, {}, control).FStatus, TCheckStatus::Cancelled);
}

}  // namespace
