// gpgv run over descriptors it inherits, and its status lines read.
#include "GpgvVerify.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

// The words of one status line after "[GNUPG:] "; the last word of GOODSIG and its kin is a user
// id with blanks, kept whole.
std::vector<std::string_view> Words(std::string_view ALine, std::size_t AMaxWords) {
  std::vector<std::string_view> words;
  while (!ALine.empty()) {
    // With AMaxWords 3, "GOODSIG 0123 Ann Lee" gives "GOODSIG", "0123" and "Ann Lee". The words
    // are views into the line, and two blanks in a row give an empty word, so later fields keep
    // their positions.
    if (words.size() + 1 == AMaxWords) {
      words.push_back(ALine);
      break;
    }
    const std::size_t blank = ALine.find(' ');
    words.push_back(ALine.substr(0, blank));
    if (blank == std::string_view::npos) break;
    ALine.remove_prefix(blank + 1);
  }
  return words;
}

// Brings a fingerprint as people write it to the form compared with gpgv's: "0x12ab 34cd" becomes
// "12AB34CD". The prefix is removed after the change of case, so "0x" and "0X" both go.
std::string Upper(std::string_view AText) {
  std::string text;
  for (const char c : AText) {
    if (c == ' ' || c == ':') continue;
    text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (text.starts_with("0X")) text.erase(0, 2);
  return text;
}

// One signature of the status (from one NEWSIG to the next).
struct TOneSignature {
  enum class TState { Unknown, Good, Bad, Expired, ExpiredKey, Revoked, NoKey, Error } FState = TState::Unknown;
  std::string FUserId;
  std::string FKeyId;        // the long key id of GOODSIG and its kin, or ERRSIG's fingerprint
  std::string FFingerprint;  // VALIDSIG: the signing key's
  std::string FPrimary;      // VALIDSIG: the primary key's
  bool FValid = false;       // VALIDSIG seen
  std::string FError;        // ERRSIG: why it could not be checked

  // APin must have gone through Upper. An empty pin accepts any key; otherwise the signing key or
  // its primary key has to match in full, or by its last 16 digits when the pin is a long key id.
  // A pin of another length is not compared as an ending.
  bool ByPinned(const std::string& APin) const {
    return APin.empty() || FFingerprint == APin || FPrimary == APin ||
           (APin.size() == 16 && (FFingerprint.ends_with(APin) || FPrimary.ends_with(APin)));
  }
  // Prefers the primary key's fingerprint, then the signing key's, and falls back on the id that
  // came with the state.
  std::string Id() const {
    if (!FPrimary.empty()) return FPrimary;
    return !FFingerprint.empty() ? FFingerprint : FKeyId;
  }
};

void Describe(const TOneSignature& ASignature, TSignatureVerdict& VVerdict) {
  VVerdict.FSigner = ASignature.FUserId;
  VVerdict.FKeyId = ASignature.Id();
}

}  // namespace

// Works in two passes: the status lines are first gathered into one TOneSignature per NEWSIG, then
// the verdict is chosen by rank. A bad signature comes first, then a valid one by the pinned key,
// then a valid one by some other key, and last the reason why nothing could be verified.
TSignatureVerdict VerdictOfGpgvStatus(std::string_view AStatus, std::string_view AFingerprint) {
  constexpr std::string_view kPrefix = "[GNUPG:] ";
  std::vector<TOneSignature> signatures;
  std::size_t plaintexts = 0;
  while (!AStatus.empty()) {
    const std::size_t end = AStatus.find('\n');
    std::string_view line = AStatus.substr(0, end);
    AStatus = end == std::string_view::npos ? std::string_view() : AStatus.substr(end + 1);
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    const auto words = Words(line, 3);
    if (words.empty()) continue;
    const std::string_view keyword = words[0];
    // Counted before the test for a begun signature, so that a PLAINTEXT ahead of the first NEWSIG
    // counts as well.
    if (keyword == "PLAINTEXT") ++plaintexts;
    if (keyword == "NEWSIG") signatures.emplace_back();
    if (signatures.empty()) continue;  // gpgv 2.2 begins every signature with NEWSIG
    // Fetched anew for each line, because emplace_back may move the elements.
    TOneSignature& signature = signatures.back();
    using TState = TOneSignature::TState;
    const auto named = [&](TState AState) {
      signature.FState = AState;
      if (words.size() > 1) signature.FKeyId = words[1];
      if (words.size() > 2) signature.FUserId = words[2];
    };
    if (keyword == "GOODSIG") {
      named(TState::Good);
    } else if (keyword == "BADSIG") {
      named(TState::Bad);
    } else if (keyword == "EXPSIG") {
      named(TState::Expired);
    } else if (keyword == "EXPKEYSIG") {
      named(TState::ExpiredKey);
    } else if (keyword == "REVKEYSIG") {
      named(TState::Revoked);
    } else if (keyword == "VALIDSIG") {
      // The primary key's fingerprint is word 10. A limit of 12 lets it stand alone, with anything
      // further collected in word 11.
      const auto fields = Words(line, 12);
      signature.FValid = fields.size() > 1;
      if (fields.size() > 1) signature.FFingerprint = fields[1];
      if (fields.size() > 10) signature.FPrimary = fields[10];
    } else if (keyword == "ERRSIG") {
      // ERRSIG KEYID PKALGO HASHALGO CLASS TIME RC FPR
      const auto fields = Words(line, 9);
      // A state already set by GOODSIG, BADSIG or their kin is not overwritten by a later ERRSIG.
      if (signature.FState == TState::Unknown || signature.FState == TState::NoKey) {
        const bool noKey = fields.size() > 6 && fields[6] == "9";
        signature.FState = noKey ? TState::NoKey : TState::Error;
        // The fingerprint is preferred; where it is absent or "-", the key id from word 1 is used.
        signature.FKeyId = fields.size() > 7 && !fields[7].empty() && fields[7] != "-" ? fields[7]
                           : fields.size() > 1                                         ? fields[1]
                                                                                       : "";
        if (!noKey) {
          signature.FError =
              fields.size() > 6 && fields[6] == "4" ? "an algorithm gpgv does not know" : "gpgv could not check it";
        }
      }
    } else if (keyword == "NO_PUBKEY" && signature.FState == TState::Unknown) {
      // Reached only when no ERRSIG came before, so a fingerprint stored from that line is not
      // replaced by the id given here.
      named(TState::NoKey);
    }
  }

  TSignatureVerdict verdict;
  using TState = TOneSignature::TState;
  const std::string pin = Upper(AFingerprint);
  if (signatures.empty()) {
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = "no OpenPGP signature found";
    return verdict;
  }
  if (plaintexts > 1) {  // gpgv would write every message as signed: which lines were is unclear
    verdict.FStatus = TSignatureStatus::Bad;
    verdict.FReason = "more than one signed message";
    return verdict;
  }
  const auto find = [&](auto APredicate) -> const TOneSignature* {
    for (const auto& signature : signatures)
      if (APredicate(signature)) return &signature;
    return nullptr;
  };
  // One bad signature outweighs any number of good ones, whichever key it names and whether or not
  // a key is pinned.
  if (const auto* bad = find([](const TOneSignature& A) { return A.FState == TState::Bad; })) {
    verdict.FStatus = TSignatureStatus::Bad;
    Describe(*bad, verdict);
    return verdict;
  }
  const auto valid = [&](TState AState) {
    // The state alone is not enough: VALIDSIG must have been seen too, and it is the only source
    // of the fingerprints that a pin is compared with.
    return find([&](const TOneSignature& A) { return A.FState == AState && A.FValid && A.ByPinned(pin); });
  };
  // The order is the ranking: with one good signature and one by a revoked key, the verdict is
  // Good. The last two rows share a status, so the reason set below tells an expired signature
  // from an expired key.
  const std::pair<TState, TSignatureStatus> order[] = {{TState::Good, TSignatureStatus::Good},
                                                       {TState::Revoked, TSignatureStatus::RevokedKey},
                                                       {TState::ExpiredKey, TSignatureStatus::ExpiredKey},
                                                       {TState::Expired, TSignatureStatus::ExpiredKey}};
  for (const auto& [state, status] : order) {
    if (const auto* signature = valid(state)) {
      verdict.FStatus = status;
      Describe(*signature, verdict);
      if (state == TState::Expired) verdict.FReason = "the signature has expired";
      return verdict;
    }
  }
  // Without a pin, ByPinned accepts every key and there is no other signer to report.
  if (!pin.empty()) {
    if (const auto* other = find([](const TOneSignature& A) { return A.FValid; })) {
      verdict.FStatus = TSignatureStatus::Bad;
      Describe(*other, verdict);
      verdict.FReason = "signed by " + other->Id() + ", not by " + pin;
      return verdict;
    }
  }
  verdict.FStatus = TSignatureStatus::NotVerified;
  // A missing key is reported before other errors, as the first signature with that state names
  // the key to get.
  if (const auto* missing = find([](const TOneSignature& A) { return A.FState == TState::NoKey; })) {
    verdict.FKeyId = missing->FKeyId;
    verdict.FReason = "no key for " + missing->FKeyId;
  } else if (const auto* error = find([](const TOneSignature& A) { return A.FState == TState::Error; })) {
    verdict.FKeyId = error->FKeyId;
    verdict.FReason = error->FError;
  } else {
    verdict.FReason = "gpgv gave no verdict";
  }
  return verdict;
}

namespace {

// An anonymous file in memory, for a descriptor gpgv inherits: nothing on disk, no name to swap.
class TMemoryFile {
public:
  // Close-on-exec keeps this descriptor out of the child; the copies made by dup2 do not carry the
  // flag and stay open there.
  TMemoryFile() : FFd(::memfd_create("quorvelhash-gpgv", MFD_CLOEXEC)) {
    // Kept above the descriptors the child gets (0 to 4), so that dup2 always makes a copy.
    if (FFd >= 0 && FFd < 10) {
      // If the signature sat at 3, copying the status file onto 3 would replace it before it was
      // copied to 4. A failure here gives -1, which RunGpgv finds through Fd().
      const int high = ::fcntl(FFd, F_DUPFD_CLOEXEC, 10);
      ::close(FFd);
      FFd = high;
    }
  }
  ~TMemoryFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  int Fd() const { return FFd; }
  // Repeats until everything is written, since write may take only a part. The rewind at the end
  // matters because the child's copy shares this file offset and would otherwise start reading at
  // the end.
  [[nodiscard]] bool Write(std::string_view AData) const {
    while (!AData.empty()) {
      const ssize_t written = ::write(FFd, AData.data(), AData.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      AData.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::lseek(FFd, 0, SEEK_SET) == 0;
  }
  std::string Read() const {
    std::string text;
    // The child's writes moved the shared offset to the end, so reading has to go back to the
    // start first.
    if (::lseek(FFd, 0, SEEK_SET) != 0) return text;
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(FFd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      // An error ends the reading just as the end of the file does, and what was read so far is
      // returned.
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

private:
  int FFd;
};

std::string Absolute(const std::string& APath) {
  // gpgv looks for a keyring named without a slash in its home folder, not here.
  std::error_code error;
  const auto path = std::filesystem::absolute(APath, error);
  return error ? APath : path.string();
}

TSignatureVerdict NotVerified(std::string AReason) {
  TSignatureVerdict verdict;
  verdict.FStatus = TSignatureStatus::NotVerified;
  verdict.FReason = std::move(AReason);
  return verdict;
}

}  // namespace

// Hands the data to gpgv in memory files, waits for it to end and lets VerdictOfGpgvStatus judge
// the status lines. Failures on the way are returned as NotVerified with a reason, not thrown.
// Memory files need no reader while the child runs, so waiting first cannot block on a full pipe.
TSignatureVerdict RunGpgv(const TGpgvRequest& ARequest) {
  if (::access(ARequest.FGpgv.c_str(), X_OK) != 0) {
    return NotVerified("no gpgv at " + ARequest.FGpgv + ", the Debian package gpgv");
  }
  TMemoryFile input;
  TMemoryFile signature;
  TMemoryFile output;
  TMemoryFile errors;
  TMemoryFile status;
  // An empty signature means that FData carries its signature itself.
  const bool detached = !ARequest.FSignature.empty();
  if (input.Fd() < 0 || signature.Fd() < 0 || output.Fd() < 0 || errors.Fd() < 0 || status.Fd() < 0 ||
      !input.Write(ARequest.FData) || (detached && !signature.Write(ARequest.FSignature))) {
    return NotVerified(std::string("gpgv could not be given the file: ") + std::strerror(errno));
  }

  // The 3 must agree with the descriptor that the status file is copied to below.
  std::vector<std::string> args = {ARequest.FGpgv, "--status-fd", "3"};
  for (const auto& keyring : ARequest.FKeyrings) {
    args.emplace_back("--keyring");
    args.push_back(Absolute(keyring));
  }
  if (detached) {
    // "-&4": the descriptor, not a file name (gpgv's special file names).
    args.insert(args.end(), {"--enable-special-filenames", "--", "-&4", "-"});
  } else {
    // The signed text goes to standard output, which is the output file read at the end. With no
    // file named, gpgv reads the message from standard input.
    args.insert(args.end(), {"--output", "-", "--"});
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of args, so args must not change from here until the child is
  // started.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child sees the data at 0, its output at 1, messages at 2, the status at 3 and the
  // signature at 4. The last two numbers are also written into the arguments.
  posix_spawn_file_actions_adddup2(&actions, input.Fd(), 0);
  posix_spawn_file_actions_adddup2(&actions, output.Fd(), 1);
  posix_spawn_file_actions_adddup2(&actions, errors.Fd(), 2);
  posix_spawn_file_actions_adddup2(&actions, status.Fd(), 3);
  posix_spawn_file_actions_adddup2(&actions, signature.Fd(), 4);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno.
  if (spawned != 0) return NotVerified(ARequest.FGpgv + " could not be run: " + std::strerror(spawned));
  int wstatus = 0;
  // A signal can interrupt the wait; it is then repeated, so that the child is collected before
  // its files are read.
  while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // Any normal exit goes on to the status lines whatever its code; only an end by a signal stops
  // here.
  if (!WIFEXITED(wstatus)) return NotVerified(ARequest.FGpgv + " ended abnormally");

  TSignatureVerdict verdict = VerdictOfGpgvStatus(status.Read(), ARequest.FFingerprint);
  // The text is passed on only with a Good verdict. For a detached signature the caller already
  // has the data, and FText stays unset.
  if (!detached && verdict.FStatus == TSignatureStatus::Good) verdict.FText = output.Read();
  return verdict;
}
