// A checksum file read once, what signs it found, and the verdict with the bytes to check.
#include "SignedChecksumFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

#include "Ed25519Signatures.h"
#include "GpgvVerify.h"
#include "rtl/FileStream.h"
#include "rtl/SysUtils.h"

namespace {

// Decides what signs a checksum file and which bytes may be parsed afterwards, working on one read
// of the file so that a later change on disk cannot slip between check and parse.
// VerifyChecksumFile reads the bytes and passes them to VerifyChecksumBytes, which settles on one
// source: a signature file given, a signature within the bytes, or one beside the list. The
// content of a signature file, not its extension, then picks gpgv or the Ed25519 check. The
// verdict's status governs whether FText is filled.
constexpr std::string_view kBeginMessage = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kBeginSignature = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kEndSignature = "-----END PGP SIGNATURE-----";
// The signatures looked for beside a checksum file NAME, in this order: NAME.minisig, ...
constexpr const char* kBeside[] = {".minisig", ".sig", ".asc", ".gpg", ".sign"};

struct TFileBytes {
  std::string FBytes;
  std::string FError;  // the whole message when it could not be read
};

// A file read whole through TFileStream, as the check engine opens checksum files ("-": standard input).
TFileBytes ReadWhole(const std::string& AName) {
  TFileBytes file;
  try {
    auto stream = AName == "-" ? TFileStream::StandardInput()
                               : std::make_unique<TFileStream>(UTF8ToString(AName), kChecksumFiles);
    char buffer[65536];
    for (;;) {
      const std::int64_t count = stream->Read(buffer, sizeof buffer);
      // A short read does not end the loop, only a count of zero or less, so a pipe that delivers
      // in pieces is still read whole.
      if (count <= 0) break;
      file.FBytes.append(buffer, static_cast<std::size_t>(count));
    }
  } catch (const std::exception& e) {
    file.FError = e.what();
    // Drops what was read before the failure, so that a caller gets the whole file or an error and
    // not a part of it.
    file.FBytes.clear();
  }
  return file;
}

bool IsRegularFile(const std::string& APath) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; a folder or a missing path
  // does not.
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The lines of AText, without their line ends and trailing blanks (as OpenPGP's armor compares them).
template <typename TVisit>
void EachLine(std::string_view AText, TVisit AVisit) {
  // "a\n\nb" gives "a", "" and "b": a last line without a line end is visited, and a line end that
  // closes the text adds no empty line.
  while (!AText.empty()) {
    const std::size_t end = AText.find('\n');
    std::string_view line = AText.substr(0, end);
    AText = end == std::string_view::npos ? std::string_view() : AText.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!AVisit(line)) return;
  }
}

bool IsClearsigned(std::string_view AText) {
  bool found = false;
  // The header counts on any line, so text placed before it does not hide the signed message; the
  // first match stops the walk.
  EachLine(AText, [&](std::string_view ALine) { return !(found = ALine == kBeginMessage); });
  return found;
}

// The lines that are not blank before the first signed message's header and after its signature.
std::size_t OutsideLines(std::string_view AText) {
  // The state only moves forward, so a second signed message after the first counts as outside
  // lines. With "note" before the header and "tail" after the end line, the result is 2; armor
  // headers and signature lines are not counted.
  enum { Before, Message, Signature, After } where = Before;
  std::size_t outside = 0;
  EachLine(AText, [&](std::string_view ALine) {
    if (where == Before && ALine == kBeginMessage) {
      where = Message;
    } else if (where == Message && ALine == kBeginSignature) {
      where = Signature;
    } else if (where == Signature && ALine == kEndSignature) {
      where = After;
    } else if ((where == Before || where == After) && !ALine.empty()) {
      ++outside;
    }
    return true;
  });
  return outside;
}

// The line on which the first signed message's text begins: the one after its armor headers.
std::size_t SignedTextLine(std::string_view AText) {
  std::size_t line = 0;
  bool header = false;
  EachLine(AText, [&](std::string_view ALine) {
    ++line;
    if (!header) {
      header = ALine == kBeginMessage;
      return true;
    }
    return !ALine.empty();
  });
  return line + 1;
}

// signify's and minisign's keys, or why one of them cannot be used.
std::optional<std::string> LoadKeys(const std::vector<std::string>& AFiles, std::vector<TEd25519PublicKey>& VKeys) {
  for (const auto& name : AFiles) {
    const TFileBytes file = ReadWhole(name);
    // One unusable key ends the loading, even when another key in the list would have matched, so
    // a mistaken key file is reported rather than passed over.
    if (!file.FError.empty()) return "the key " + name + " could not be read: " + file.FError;
    auto key = ParsePublicKey(file.FBytes);
    if (!key) return name + " is no signify or minisign public key";
    key->FFile = name;
    VKeys.push_back(std::move(*key));
  }
  return std::nullopt;
}

TSignatureVerdict VerifyEd25519File(const TEd25519Signature& ASignature, std::string_view AMessage,
                                    const TSignatureOptions& AOptions) {
  std::vector<TEd25519PublicKey> keys;
  if (const auto problem = LoadKeys(AOptions.FKeyFiles, keys)) {
    TSignatureVerdict verdict;
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = *problem;
    return verdict;
  }
  return VerifyEd25519(ASignature, AMessage, keys);
}

TSignatureVerdict VerifyOpenPgp(std::string_view AData, std::string_view ASignature,
                                const TSignatureOptions& AOptions) {
  TGpgvRequest request;
  request.FGpgv = AOptions.FGpgv;
  // Keyrings that are given replace the default ones; they are not added to them.
  request.FKeyrings = AOptions.FKeyrings.empty() ? DefaultKeyrings() : AOptions.FKeyrings;
  request.FFingerprint = AOptions.FFingerprint;
  // The request holds views only, so the caller's bytes must stay in place until RunGpgv returns.
  request.FData = AData;
  request.FSignature = ASignature;
  return RunGpgv(request);
}

// False for an empty signature file, and VerifyDetached relies on it: an empty FSignature would
// tell RunGpgv that the data is clearsigned.
bool LooksLikeOpenPgp(std::string_view ASignature) {
  std::string_view first;
  EachLine(ASignature, [&](std::string_view ALine) {
    first = ALine;
    // Blank lines are skipped, so the armor header may follow some; the first line with text ends
    // the walk.
    return ALine.empty();
  });
  // Armored, or a binary packet: its first byte has the high bit set (RFC 4880, 4.2).
  return first == kBeginSignature || (!ASignature.empty() && (static_cast<unsigned char>(ASignature[0]) & 0x80) != 0);
}

// A detached signature (given or found beside the list) over AData.
TSignatureVerdict VerifyDetached(const std::string& AFile, std::string_view AData, const TSignatureOptions& AOptions) {
  TSignatureVerdict verdict;
  const TFileBytes signature = ReadWhole(AFile);
  if (!signature.FError.empty()) {
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = "the signature " + AFile + " could not be read: " + signature.FError;
  } else if (const auto ed25519 = ParseSignature(signature.FBytes)) {
    verdict = VerifyEd25519File(*ed25519, AData, AOptions);
    // Set after the call, because the assignment above replaces the whole verdict; FSignatureFile
    // is filled last for the same reason.
    verdict.FKind = ed25519->FMinisign ? TSignatureKind::Minisign : TSignatureKind::Signify;
  } else if (LooksLikeOpenPgp(signature.FBytes)) {
    verdict = VerifyOpenPgp(AData, signature.FBytes, AOptions);
    verdict.FKind = TSignatureKind::OpenPgpDetached;
  } else {
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = AFile + " is in no signature format this tool knows";
  }
  verdict.FSignatureFile = AFile;
  return verdict;
}

}  // namespace

std::vector<std::string> DefaultKeyrings() {
  std::vector<std::string> keyrings;
  std::string home;
  // A GNUPGHOME that is set and not empty rules out ~/.gnupg, even when it holds no keyring.
  if (const char* gnupg = std::getenv("GNUPGHOME"); gnupg != nullptr && *gnupg != '\0') {
    home = gnupg;
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
    home = std::string(user) + "/.gnupg";
  }
  if (!home.empty()) {
    for (const char* name : {"trustedkeys.kbx", "trustedkeys.gpg", "pubring.kbx", "pubring.gpg"}) {
      const std::string path = home + '/' + name;
      if (IsRegularFile(path)) keyrings.push_back(path);
    }
  }
  std::vector<std::string> distribution;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/keyrings", error)) {
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    // Keys a distribution has withdrawn sign nothing any more (debian-archive-removed-keys.gpg).
    if ((name.ends_with(".gpg") || name.ends_with(".kbx")) && name.find("removed") == std::string::npos &&
        IsRegularFile(path)) {
      distribution.push_back(path);
    }
  }
  // Folder order is unspecified, so sorting keeps the keyring order the same from run to run; the
  // user's own stay in front.
  std::sort(distribution.begin(), distribution.end());
  keyrings.insert(keyrings.end(), distribution.begin(), distribution.end());
  return keyrings;
}

TSignatureVerdict VerifyChecksumFile(const std::string& AList, const TSignatureOptions& AOptions) {
  TFileBytes list = ReadWhole(AList);
  if (!list.FError.empty()) {
    TSignatureVerdict verdict;
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = "the checksum file could not be read";
    verdict.FReadError = std::move(list.FError);
    return verdict;
  }
  return VerifyChecksumBytes(AList, std::move(list.FBytes), AOptions);
}

bool MayBeSigned(const std::string& AList, std::string_view AHead) {
  // Only a cheap hint: ParseSignature decides later whether a file with this comment really is
  // signed.
  if (IsClearsigned(AHead) || AHead.starts_with("untrusted comment:")) return true;
  if (AList == "-") return false;
  return std::any_of(std::begin(kBeside), std::end(kBeside),
                     [&](const char* AExtension) { return IsRegularFile(AList + AExtension); });
}

TSignatureVerdict VerifyChecksumBytes(const std::string& AList, std::string ABytes, const TSignatureOptions& AOptions) {
  TSignatureVerdict verdict;
  // A given signature wins over one inside the file: the data checked is then the whole file, with
  // any clearsigned frame included.
  if (!AOptions.FSignatureFile.empty()) {
    verdict = VerifyDetached(AOptions.FSignatureFile, ABytes, AOptions);
  } else if (IsClearsigned(ABytes)) {
    verdict = VerifyOpenPgp(ABytes, {}, AOptions);
    verdict.FKind = TSignatureKind::OpenPgpClearsigned;
    verdict.FSignatureFile = AList;
    // Not verified, the parser reads the frame of the whole file and counts these lines itself.
    if (verdict.FStatus == TSignatureStatus::Good) {
      verdict.FOutside = OutsideLines(ABytes);
      verdict.FFirstLine = SignedTextLine(ABytes);
    }
    // Good: gpgv's text, already in FText. Not verified: the file, whose frame the parser reads.
    if (verdict.FStatus == TSignatureStatus::NotVerified) verdict.FText = std::move(ABytes);
    return verdict;
  } else if (const auto embedded = ParseSignature(ABytes); embedded && !embedded->FMinisign) {
    verdict = VerifyEd25519File(*embedded, embedded->FEmbedded, AOptions);
    verdict.FKind = TSignatureKind::SignifyEmbedded;
    verdict.FSignatureFile = AList;
    // FEmbedded points into ABytes, which makes this subtraction valid and means ABytes must not
    // be moved or changed before FText is copied. Two lines before the message give two line ends,
    // so FFirstLine is 3.
    const std::string_view before =
        std::string_view(ABytes).substr(0, static_cast<std::size_t>(embedded->FEmbedded.data() - ABytes.data()));
    verdict.FFirstLine = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    if (!verdict.ChecksNothing()) verdict.FText = std::string(embedded->FEmbedded);
    return verdict;
  } else if (AList != "-") {
    for (const char* extension : kBeside) {
      const std::string beside = AList + extension;
      if (IsRegularFile(beside)) {
        // The first signature file that exists settles the verdict, even when it is bad or cannot
        // be checked: with NAME.sig in an unknown format, a good NAME.asc is not tried.
        verdict = VerifyDetached(beside, ABytes, AOptions);
        break;
      }
    }
  }
  // Moved only now, since the checks above viewed these bytes. With no signature found the status
  // is still None and the whole file is handed on; bad, expired or revoked leaves FText empty.
  if (!verdict.ChecksNothing()) verdict.FText = std::move(ABytes);
  return verdict;
}
