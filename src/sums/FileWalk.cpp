// Files named, and with recursion those under the folders named: the order in which they are hashed.
#include "FileWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#include "ReplacementFile.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"

// Walks the operands in the order given and, with recursion, goes depth first through the folders
// among them, on an explicit stack instead of by recursive calls. Next resumes at the top of that
// stack and takes another operand only when the stack is empty. A folder is pushed unread, then
// read and sorted whole when it comes to the top. One that cannot be read comes out as an item
// holding its message, and the walk goes on with what follows it.
struct TFileWalk::TFolder {
  std::string FPath;                                                    // ends in '/'
  std::vector<std::tuple<std::string, unsigned char, ino_t>> FEntries;  // name, d_type, d_ino
  std::size_t FNext = 0;
};

namespace {

std::string FolderError(const std::string& APath, int AErrorCode) {
  std::string shown = APath;
  while (shown.size() > 1 && shown.ends_with('/')) shown.pop_back();
  return StringToUTF8(DisplayedMessage(u"Cannot open folder \"" + ExpandFileName(UTF8ToString(shown)) + u"\". " +
                                       SysErrorMessage(AErrorCode)));
}

}  // namespace

TFileWalk::TFileWalk(std::vector<std::string> AOperands, bool ARecursive)
    : FOperands(std::move(AOperands)), FRecursive(ARecursive) {}

TFileWalk::~TFileWalk() = default;

// An inode number is unique only within one device, so a match is confirmed by stat with the
// device too; other files cost no system call.
bool TFileWalk::IsLeftOut(const std::string& APath, ino_t AInode) const {
  // The folder's entry tells the inode: the file is asked about only when that matches.
  if (!FLeftOut || AInode != FLeftOut->second) return false;
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && st.st_dev == FLeftOut->first && st.st_ino == FLeftOut->second;
}

std::optional<TWalkItem> TFileWalk::Next() {
  for (;;) {
    if (FFolders.empty()) {
      if (FNextOperand == FOperands.size()) return std::nullopt;
      std::string operand = FOperands[FNextOperand++];
      struct stat st {};
      if (!FRecursive || operand.empty() || ::stat(operand.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return TWalkItem{std::move(operand), {}};
      }
      auto folder = std::make_unique<TFolder>();
      folder->FPath = operand.ends_with('/') ? operand : operand + '/';
      FFolders.push_back(std::move(folder));
      FFolders.back()->FNext = static_cast<std::size_t>(-1);  // not read yet
    }
    TFolder& folder = *FFolders.back();
    if (folder.FNext == static_cast<std::size_t>(-1)) {
      folder.FNext = 0;
      DIR* dir = ::opendir(folder.FPath.c_str());
      if (dir == nullptr) {
        const int error = errno;
        std::string message = FolderError(folder.FPath, error);
        FFolders.pop_back();
        return TWalkItem{{}, std::move(message)};
      }
      // readdir returns null both at the end and on failure; only errno, cleared here, tells them
      // apart.
      errno = 0;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && !TReplacementFile::IsReplacementName(name)) {
          folder.FEntries.emplace_back(name, entry->d_type, entry->d_ino);
        }
      }
      const int error = errno;
      ::closedir(dir);
      if (error != 0) {
        // The entries read so far go with the folder, so a listing that failed midway gives its
        // message and none of its files.
        std::string message = FolderError(folder.FPath, error);
        FFolders.pop_back();
        return TWalkItem{{}, std::move(message)};
      }
      // Names within a folder differ, so they alone decide. Folder "a" sorts before file "a.txt",
      // so a/x is given before a.txt.
      std::sort(folder.FEntries.begin(), folder.FEntries.end());
    }
    if (folder.FNext == folder.FEntries.size()) {
      FFolders.pop_back();
      continue;
    }
    const auto& [name, type, inode] = folder.FEntries[folder.FNext++];
    std::string path = folder.FPath + name;
    unsigned char kind = type;
    // Some file systems leave the type unknown, and a link's entry does not tell what it leads to.
    if (kind == DT_UNKNOWN || kind == DT_LNK) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
      if (S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0) return TWalkItem{std::move(path), {}, true};  // leads nowhere: say so
        if (!S_ISREG(st.st_mode)) continue;  // a folder, a device: not followed
        // The entry's inode is the link's own, so IsLeftOut cannot serve here: the target's device
        // and inode are compared.
        if (FLeftOut && st.st_dev == FLeftOut->first && st.st_ino == FLeftOut->second) continue;
        return TWalkItem{std::move(path), {}, true};
      }
      kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (kind == DT_REG && IsLeftOut(path, inode)) continue;
    if (kind == DT_REG) return TWalkItem{std::move(path), {}, true};
    if (kind == DT_DIR) {
      auto sub = std::make_unique<TFolder>();
      sub->FPath = path + '/';
      sub->FNext = static_cast<std::size_t>(-1);
      FFolders.push_back(std::move(sub));
    }
  }
}

bool IsStreamName(const std::string& AName) {
  struct stat st {};
  // "-" is decided by name alone, even where a file of that name exists; stat follows links, so a
  // link to a FIFO counts.
  return AName == "-" || (::stat(AName.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)));
}

bool IsNamedStream(const TWalkItem& AItem) {
  return !AItem.FFound && AItem.FError.empty() && IsStreamName(AItem.FName);
}
