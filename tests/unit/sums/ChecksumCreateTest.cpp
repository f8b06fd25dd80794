// Writing a checksum file: default names, names relative to the destination, never itself, and the
// file appearing whole or not at all.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/AlgorithmLookup.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "sums/ChecksumCreate.h"
#include "sums/ChecksumParser.h"
#include "support/TestFiles.h"

namespace {

std::string Read(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Entries(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TBytes Text(std::string_view AText) { return {AText.begin(), AText.end()}; }

std::size_t Slot(std::string_view ATag) { return *SlotForTag(ATag); }

TEST(ChecksumCreate, DefaultNamesFollowTheAlgorithmAndFormat) {
  const TTempDir dir;
  dir.Write("a.iso", Text("x"));
  const std::string folder = dir.Path();
  const std::string file = dir.File("a.iso");
  const std::filesystem::path named(folder);
  const std::string folderSfv = (named / named.filename()).string() + ".sfv";
  struct TCase {
    std::string FPath;
    std::string_view FTag;
    TCreateFormat FFormat;
    std::string FExpected;
  };
  for (const auto& [path, tag, format, expected] : std::vector<TCase>{
           {folder, "SHA256", TCreateFormat::Gnu, folder + "/SHA256SUMS"},
           {folder + "/", "SHA512", TCreateFormat::Bsd, folder + "/SHA512SUMS"},
           {file, "SHA1", TCreateFormat::Gnu, folder + "/SHA1SUMS"},
           {file, "MD5", TCreateFormat::Listing, folder + "/MD5SUMS"},
           {file, "SHA256", TCreateFormat::Sfv, folder + "/a.sfv"},
           {folder, "SHA256", TCreateFormat::Sfv, folderSfv},
       }) {
    EXPECT_EQ(std::filesystem::path(DefaultChecksumFileName({path}, Slot(tag), format)).lexically_normal(),
              std::filesystem::path(expected).lexically_normal())
        << path << ' ' << tag;
  }
}

TEST(ChecksumCreate, NamesAreRelativeToTheDestinationsFolder) {
  EXPECT_EQ(NameRelativeTo("/d/x/a.bin", "/d/SUMS"), "x/a.bin");
  EXPECT_EQ(NameRelativeTo("/d/x/../y/a.bin", "/d/y/SUMS"), "a.bin");
  EXPECT_EQ(NameRelativeTo("/e/a.bin", "/d/SUMS"), "../e/a.bin");
}

TEST(ChecksumCreate, WritesEveryFileUnderTheFolderButItself) {
  const TTempDir dir;
  dir.Write("b.txt", Text("abc"));
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("sub/a b.txt", Text(""));
  const std::string destination = dir.File("SHA256SUMS");
  dir.Write("SHA256SUMS", Text("old"));  // there before: replaced, never listed
  TCreateOptions options;
  options.FSlot = Slot("SHA256");
  options.FDestination = destination;
  options.FJobs = 2;
  const auto items = FilesToList({dir.Path()}, destination);
  EXPECT_EQ(CreateChecksumFile(items, options), 2U);
  EXPECT_EQ(Read(destination),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  b.txt\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  sub/a b.txt\n");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"SHA256SUMS", "b.txt", "sub"}));
}

// Runs of files hashed side by side in vector lanes (where the processor has them) write what each
// file alone writes (one file is never put in the lanes): lengths around the block edges, many
// files, each algorithm the lanes take, one thread and several.
TEST(ChecksumCreate, FilesHashedSideBySideWriteWhatEachAloneWrites) {
  const TTempDir dir;
  std::vector<TCreateItem> items;
  for (const std::size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 4095, 4096, 4097, 65537, 300001}) {
    for (int copy = 0; copy < 3; ++copy) {
      std::string name(1, 'f');  // not "f" + ...: GCC 12 warns falsely of an overlapping copy
      name += std::to_string(size);
      name += '-';
      name += std::to_string(copy);
      dir.Write(name, RandomBytes(size, static_cast<std::uint32_t>(size * 3 + copy)));
      items.push_back({dir.File(name), static_cast<std::int64_t>(size)});
    }
  }
  for (const std::string_view tag : {"MD4", "MD5", "SHA1", "SHA256"}) {
    TCreateOptions options;
    options.FSlot = Slot(tag);
    options.FDestination = dir.File("alone");
    std::string alone;
    for (const auto& item : items) {
      CreateChecksumFile({item}, options);
      alone += Read(options.FDestination);
    }
    for (const int jobs : {1, 4}) {
      options.FJobs = jobs;
      options.FDestination = dir.File("together");
      EXPECT_EQ(CreateChecksumFile(items, options), items.size());
      EXPECT_EQ(Read(options.FDestination), alone) << tag << " " << jobs;
    }
  }
}

TEST(ChecksumCreate, FormatsAsThePeersWriteThem) {
  const TTempDir dir;
  dir.Write("abc", Text("abc"));
  struct TCase {
    TCreateFormat FFormat;
    std::string_view FTag;
    std::string FExpected;
  };
  for (const auto& [format, tag, expected] : std::vector<TCase>{
           {TCreateFormat::Bsd, "MD5", "MD5 (abc) = 900150983cd24fb0d6963f7d28e17f72\n"},
           {TCreateFormat::Sfv, "MD5", "; Generated by quorvelhash 9\nabc 352441C2\n"},
           {TCreateFormat::Listing, "CRC32", "File name: abc\nFile size: 3 bytes\nCRC32: 352441C2\n"},
       }) {
    TCreateOptions options;
    options.FSlot = Slot(tag);
    options.FFormat = format;
    options.FDestination = dir.File("out");
    options.FVersion.assign(1, '9');  // not = "9": GCC 12 warns falsely of an overlapping copy
    CreateChecksumFile({{dir.File("abc"), 3}}, options);
    EXPECT_EQ(Read(options.FDestination), expected);
  }
}

// A name cannot make entries of its own in a listing: it is escaped, and read back as it was.
TEST(ChecksumCreate, AListingHoldsOneEntryForEachFileWhateverItsName) {
  const TTempDir dir;
  const std::string hostile = "x\nFile size: 5 bytes\nCRC32: 00000000\n\nFile name: y\\n";
  dir.Write(hostile, Text("abc"));
  TCreateOptions options;
  options.FSlot = Slot("CRC32");
  options.FFormat = TCreateFormat::Listing;
  options.FDestination = dir.File("LISTING");
  CreateChecksumFile({{dir.File(hostile), 3}}, options);
  TChecksumParser parser;
  std::vector<TSumEntry> entries;
  std::istringstream lines(Read(options.FDestination));
  for (std::string line; std::getline(lines, line);) parser.AddLine(line, entries);
  parser.Finish(entries);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].FName, hostile);
  EXPECT_EQ(entries[0].FSize, 3);
  EXPECT_EQ(parser.MalformedCount(), 0U);
}

// A run that fails (a file that cannot be read, a file system that takes no more bytes) or is
// cancelled leaves the folder as it was: no partial file, the existing one untouched.
TEST(ChecksumCreate, AFailedOrCancelledRunLeavesNothingBehind) {
  const TTempDir dir;
  dir.Write("a", Text("abc"));
  dir.Write("SUMS", Text("old"));
  const std::vector<std::string> before = Entries(dir.Path());
  TCreateOptions options;
  options.FSlot = Slot("SHA256");
  options.FDestination = dir.File("SUMS");

  EXPECT_THROW(CreateChecksumFile({{dir.File("a"), 3}, {dir.File("gone"), 0}}, options), EFOpenError);
  EXPECT_EQ(Entries(dir.Path()), before);
  EXPECT_EQ(Read(dir.File("SUMS")), "old");

  std::atomic<bool> cancel = true;
  options.FCancel = &cancel;
  EXPECT_THROW(CreateChecksumFile({{dir.File("a"), 3}}, options), EAbort);
  EXPECT_EQ(Entries(dir.Path()), before);
  options.FCancel = nullptr;

  // The limit on a file's size plays a full disk: the write fails with "File too large".
  std::vector<TCreateItem> many(2000, TCreateItem{dir.File("a"), 3});
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(CreateChecksumFile(many, options), ECreateError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(Entries(dir.Path()), before);
  EXPECT_EQ(Read(dir.File("SUMS")), "old");

  options.FDestination = dir.File("no such folder/SUMS");
  EXPECT_THROW(CreateChecksumFile({{dir.File("a"), 3}}, options), ECreateError);
}

}  // namespace
