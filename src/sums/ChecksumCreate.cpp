// Writing one checksum file for files and folders.
#include "ChecksumCreate.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "ChecksumWrite.h"
#include "FileWalk.h"
#include "LaneBatcher.h"
#include "SfvName.h"
#include "report/FileReport.h"
#include "report/ListingName.h"
#include "report/Messages.h"
#include "report/ReportAlgorithms.h"
#include "rtl/OrderedRun.h"

namespace {

namespace fs = std::filesystem;

// Names a checksum file, gathers the files to list and writes it. The writer sends the list
// through an ordered run: a producer hands out pointers to the items, a worker turns each into its
// text, and a consumer gathers the texts in a buffer for the replacement file. Where lanes apply,
// a thread-local run holds values hashed ahead, and the worker looks there before it reads a file
// alone. Commit comes last, so an exception on the way leaves it uncalled.
bool IsFolder(const std::string& APath) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder; a path it fails on does
  // not.
  return ::stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& ADestination) {
  const std::string folder = fs::path(ADestination).parent_path().string();
  // A bare name such as "MD5SUMS" has no parent path, so the current folder stands in.
  return folder.empty() ? std::string(".") : folder;
}

struct THashed {
  std::string FText;  // the lines of the file
};

}  // namespace

std::string DefaultChecksumFileName(const std::vector<std::string>& APaths, std::size_t ASlot, TCreateFormat AFormat) {
  if (APaths.empty()) return {};
  const std::string& first = APaths.front();
  const bool folder = IsFolder(first);
  fs::path base = folder ? fs::path(first) : fs::path(first).parent_path();
  if (AFormat == TCreateFormat::Sfv) {
    fs::path named = folder ? fs::absolute(first).lexically_normal() : fs::path(first);
    // A folder given as "." becomes "/home/u/" once normalized, which has no file name after its
    // last slash; the parent path "/home/u" gives the stem "u", and the result is "./u.sfv".
    if (folder && !named.has_filename()) named = named.parent_path();
    std::string stem = folder ? named.filename().string() : named.stem().string();
    if (stem.empty() || stem == "/") stem = "checksums";
    return (base / (stem + ".sfv")).string();
  }
  return (base / (std::string(ReportAlgorithms()[ASlot].FTag) + "SUMS")).string();
}

std::vector<TCreateItem> FilesToList(const std::vector<std::string>& APaths, const std::string& ADestination) {
  struct stat destination {};
  const bool destinationExists = ::stat(ADestination.c_str(), &destination) == 0;
  const fs::path destinationPath = fs::absolute(ADestination).lexically_normal();
  std::vector<TCreateItem> items;
  TFileWalk walk(APaths, true);
  while (const auto item = walk.Next()) {
    if (!item->FError.empty()) throw ECreateError(UTF8ToString(item->FError));
    struct stat st {};
    const bool found = ::stat(item->FName.c_str(), &st) == 0;
    // Device and inode tell the destination under another spelling or through a link; the
    // comparison of paths below still works when stat fails.
    if (found && destinationExists && st.st_dev == destination.st_dev && st.st_ino == destination.st_ino) continue;
    if (fs::absolute(item->FName).lexically_normal() == destinationPath) continue;
    // A file that stat fails on stays in the list, with size 0.
    items.push_back({item->FName, found ? static_cast<std::int64_t>(st.st_size) : 0});
  }
  return items;
}

std::string NameRelativeTo(const std::string& APath, const std::string& ADestination) {
  const fs::path folder = fs::absolute(FolderOf(ADestination)).lexically_normal();
  const fs::path path = fs::absolute(APath).lexically_normal();
  // Only the text of the paths counts, links are not resolved: "/d/a/x" becomes "a/x" for a list
  // at "/d/SUMS" and "../a/x" for one at "/d/out/SUMS".
  const fs::path relative = path.lexically_relative(folder);
  return relative.empty() ? path.string() : relative.string();
}

namespace {

// The values of the run of files a thread is about to hash, side by side in the lanes.
thread_local TLanedRun<TCreateItem> tLaned;

void HashRunInLanes(const std::vector<const TCreateItem**>& AItems, std::size_t ASlot, const std::atomic<bool>* ACancel,
                    std::atomic<std::int64_t>* VDone) {
  tLaned.Clear();
  try {
    std::vector<const TCreateItem*> items;
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    items.reserve(AItems.size());
    paths.reserve(AItems.size());
    sizes.reserve(AItems.size());
    for (const TCreateItem** item : AItems) {
      items.push_back(*item);
      paths.push_back((*item)->FPath);
      sizes.push_back((*item)->FSize);
    }
    TLaneProgress progress;
    if (VDone != nullptr) progress = [VDone](std::int64_t ABytes) { *VDone += ABytes; };
    tLaned.Hash(items, paths, sizes, ASlot, ACancel, progress);
  } catch (...) {
    tLaned.Clear();  // out of memory: every file is read alone
  }
}

const TLaneValue* LanedValueOf(const TCreateItem* AItem) {
  const TLaneValue* value = tLaned.Of(AItem);
  // A value that was not taken counts as none, which sends the caller to read the file alone.
  return value != nullptr && value->FTaken ? value : nullptr;
}

}  // namespace

std::size_t CreateChecksumFile(const std::vector<TCreateItem>& AItems, const TCreateOptions& AOptions) {
  const std::size_t slot = AOptions.FFormat == TCreateFormat::Sfv ? SfvSlot() : AOptions.FSlot;
  // A listing needs the lines that only the full report returns, so lanes serve just the GNU and
  // BSD formats, which need nothing but the digest.
  const bool lanes =
      (AOptions.FFormat == TCreateFormat::Gnu || AOptions.FFormat == TCreateFormat::Bsd) && TLaneBatcher::Takes(slot);
  TReplacementFile file(AOptions.FDestination);
  std::string buffer;
  if (AOptions.FFormat == TCreateFormat::Sfv) buffer = SfvHeader("quorvelhash", AOptions.FVersion);
  std::size_t next = 0;
  std::size_t listed = 0;
  bool first = true;
  RunOrdered<const TCreateItem*, THashed>(
      [&]() -> std::optional<const TCreateItem*> {
        if (next == AItems.size()) return std::nullopt;
        return &AItems[next++];
      },
      [&](const TCreateItem*& AItem) {
        TReportOptions options;
        options.FPasses = PassesOf(slot);
        options.FCancel = AOptions.FCancel;
        std::int64_t counted = 0;
        options.FOnProgress = [&](std::int64_t ADone, std::int64_t) {
          // ADone is the running total of this file while FDone sums all files, so only the growth
          // is added: reports of 100 and then 250 add 100 and 150.
          if (AOptions.FDone != nullptr) *AOptions.FDone += ADone - counted;
          counted = ADone;
        };
        TReportValues values;
        std::vector<std::u16string> lines;
        if (const TLaneValue* laned = lanes ? LanedValueOf(AItem) : nullptr) {
          // An error met in the lanes was kept with its file and is raised here, when that file's
          // turn comes.
          if (laned->FError) std::rethrow_exception(laned->FError);
          values[slot] = laned->FValue;
          // Lane progress has already added FCounted bytes; this adds the rest, 200 for a size of
          // 1000 with 800 counted.
          if (AOptions.FDone != nullptr) *AOptions.FDone += laned->FSize - laned->FCounted;
        } else {
          lines = RunFileReport(UTF8ToString(AItem->FPath), values, options);
        }
        const std::string name = NameRelativeTo(AItem->FPath, AOptions.FDestination);
        const std::string hex = StringToUTF8(values[slot]);
        THashed hashed;
        switch (AOptions.FFormat) {
          case TCreateFormat::Gnu:
            hashed.FText = GnuLine(hex, name);
            break;
          case TCreateFormat::Bsd:
            hashed.FText = BsdLine(slot, hex, name);
            break;
          case TCreateFormat::Sfv:
            // SfvLine gives no line for a name with a line break, so the refusal is asked for
            // before its result is dereferenced.
            if (const auto refusal = SfvRefusal(name)) {
              throw ECreateError(u"Cannot write \"" + EscapeControlCharacters(UTF8ToString(name)) +
                                 u"\" in an SFV line: " + UTF8ToString(*refusal) + u".");
            }
            hashed.FText = *SfvLine(hex, name);
            break;
          case TCreateFormat::Listing:
            hashed.FText = "File name: " + StringToUTF8(ListingName(UTF8ToString(name))) + '\n';
            // The report's first line is skipped: the "File name: " line above takes its place,
            // with the name relative to the destination.
            for (std::size_t i = 1; i < lines.size(); ++i) hashed.FText += StringToUTF8(lines[i]) + '\n';
            break;
        }
        return hashed;
      },
      [&](THashed& AHashed) {
        if (AOptions.FFormat == TCreateFormat::Listing && !first) buffer += '\n';
        first = false;
        buffer += AHashed.FText;
        ++listed;
        // Writing out at 1 MiB (1048576 bytes) keeps a long list from piling up in memory; the
        // remainder is written after the run.
        if (buffer.size() >= std::size_t{1} << 20) {
          file.Write(buffer);
          buffer.clear();
        }
      },
      AOptions.FJobs, {},
      [&](const std::vector<const TCreateItem**>& ARun, const std::vector<std::int64_t>& /*ASizes: the items'*/) {
        if (lanes) HashRunInLanes(ARun, slot, AOptions.FCancel, AOptions.FDone);
      },
      {}, [lanes](const TCreateItem* const& AItem) { return lanes ? AItem->FSize : std::int64_t{-1}; });
  // The run may return normally after a cancel, so the flag is checked before Commit, or a partial
  // list could replace the destination.
  if (AOptions.FCancel != nullptr && *AOptions.FCancel) throw EAbort();
  file.Write(buffer);
  file.Commit();
  return listed;
}
