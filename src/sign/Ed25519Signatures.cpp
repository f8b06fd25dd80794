// signify and minisign files read, and their signatures verified with libsodium.
#include "Ed25519Signatures.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns the text of a key or signature file into fixed-size fields, then checks a message against
// the key whose number matches. Both parsers take the text line by line with NextLine and decode
// with Base64, which accepts a line only at the exact length asked for; the first two decoded
// bytes tell the form. VerifyEd25519 combines a parsed signature with the keys, hashes the message
// first for the prehashed form, and for minisign checks a second signature over the trusted
// comment. Ready starts libsodium once, and the parsers and Ed25519Verify fail when it could not
// start.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The next line of VText without its line end (a CR before it dropped); VText goes on after it.
std::string_view NextLine(std::string_view& VText) {
  const std::size_t end = VText.find('\n');
  std::string_view line = VText.substr(0, end);
  // After a last line without a line end VText becomes empty, which ends the callers' loops.
  VText = end == std::string_view::npos ? std::string_view() : VText.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The bytes of one base64 line, exactly ASize of them, or none.
std::optional<std::vector<std::uint8_t>> Base64(std::string_view ALine, std::size_t ASize) {
  while (!ALine.empty() && (ALine.back() == ' ' || ALine.back() == '\t')) ALine.remove_suffix(1);
  std::vector<std::uint8_t> bytes(ASize + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first character it cannot use instead of
  // failing, so the line counts only if that pointer reached its end.
  if (sodium_base642bin(bytes.data(), bytes.size(), ALine.data(), ALine.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != ALine.data() + ALine.size() || length != ASize) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

bool Ready() {
  // The static is set once even when threads race to it. sodium_init returns 1 when the library
  // was started before, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<TEd25519PublicKey> ParsePublicKey(std::string_view AText) {
  std::string_view line = NextLine(AText);
  // Compared without the prefix's final blank, so that a comment line with no text is skipped too.
  // Without a comment line, the first line is the key itself.
  if (line.starts_with(kUntrusted.substr(0, kUntrusted.size() - 1))) line = NextLine(AText);
  while (!AText.empty()) {  // nothing may follow the key but blank lines
    if (!NextLine(AText).empty()) return std::nullopt;
  }
  if (!Ready()) return std::nullopt;
  // 42 is 2 bytes of algorithm, 8 of key number and 32 of key.
  const auto bytes = Base64(line, 42);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  // FFile stays empty here; VerifyEd25519 names it as the signer, so the caller has to fill it in.
  TEd25519PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.FKeyNumber.begin());
  std::copy_n(bytes->begin() + 10, 32, key.FKey.begin());
  return key;
}

std::optional<TEd25519Signature> ParseSignature(std::string_view AText) {
  if (!Ready() || !NextLine(AText).starts_with(kUntrusted)) return std::nullopt;
  // 74 is 2 + 8 + 64 bytes; the comment line was already consumed by the test above.
  const auto bytes = Base64(NextLine(AText), 74);
  if (!bytes || (*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) return std::nullopt;
  TEd25519Signature signature;
  signature.FPrehashed = (*bytes)[1] == 'D';
  std::copy_n(bytes->begin() + 2, 8, signature.FKeyNumber.begin());
  std::copy_n(bytes->begin() + 10, 64, signature.FSignature.begin());
  // Looks ahead on a copy: if no trusted comment follows, AText still stands at the first byte of
  // the embedded message.
  std::string_view rest = AText;
  const std::string_view comment = NextLine(rest);
  if (comment.starts_with(kTrusted)) {
    const auto global = Base64(NextLine(rest), 64);
    if (!global) return std::nullopt;
    signature.FMinisign = true;
    signature.FTrustedComment = comment.substr(kTrusted.size());
    std::copy(global->begin(), global->end(), signature.FCommentSignature.begin());
    return signature;
  }
  if (signature.FPrehashed) return std::nullopt;  // signify has no prehashed form
  // The text passed in must outlive the returned signature, since this view points into it.
  signature.FEmbedded = AText;
  return signature;
}

std::string KeyNumberText(const std::array<std::uint8_t, 8>& AKeyNumber, bool AMinisign) {
  std::array<std::uint8_t, 8> bytes = AKeyNumber;
  if (AMinisign) std::reverse(bytes.begin(), bytes.end());
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  // For an all-zero number the search finds nothing, and the limit size() - 1 leaves a single "0".
  if (AMinisign) text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));  // as "%llX" prints it
  return text;
}

bool Ed25519Verify(const std::array<std::uint8_t, 64>& ASignature, std::string_view AMessage,
                   const std::array<std::uint8_t, 32>& AKey) {
  return Ready() &&
         crypto_sign_verify_detached(ASignature.data(), reinterpret_cast<const unsigned char*>(AMessage.data()),
                                     AMessage.size(), AKey.data()) == 0;
}

TSignatureVerdict VerifyEd25519(const TEd25519Signature& ASignature, std::string_view AMessage,
                                const std::vector<TEd25519PublicKey>& AKeys) {
  TSignatureVerdict verdict;
  verdict.FKeyId = KeyNumberText(ASignature.FKeyNumber, ASignature.FMinisign);
  // The key number only chooses the key; whether the signature holds is decided by the check
  // below.
  const auto key = std::find_if(AKeys.begin(), AKeys.end(), [&](const TEd25519PublicKey& AKey) {
    return AKey.FKeyNumber == ASignature.FKeyNumber;
  });
  if (key == AKeys.end()) {
    verdict.FStatus = TSignatureStatus::NotVerified;
    verdict.FReason = "no key for " + verdict.FKeyId;
    return verdict;
  }
  // The largest output size is 64 bytes, which is the BLAKE2b-512 that the prehashed form signs.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::string_view signedBytes = AMessage;
  if (ASignature.FPrehashed) {
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(AMessage.data()),
                       AMessage.size(), nullptr, 0);
    signedBytes = std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size());
  }
  // Set before the checks, so that each early return below reports Bad; Good is assigned only
  // after all of them have passed.
  verdict.FStatus = TSignatureStatus::Bad;
  if (!Ed25519Verify(ASignature.FSignature, signedBytes, key->FKey)) return verdict;
  if (ASignature.FMinisign) {
    // The signed bytes are the first signature followed by the comment, which ties the comment to
    // this very signature.
    std::string global(reinterpret_cast<const char*>(ASignature.FSignature.data()), ASignature.FSignature.size());
    global += ASignature.FTrustedComment;
    if (!Ed25519Verify(ASignature.FCommentSignature, global, key->FKey)) {
      verdict.FReason = "its trusted comment was changed";
      return verdict;
    }
    // Handed out only now that its own signature has been verified.
    verdict.FTrustedComment = ASignature.FTrustedComment;
  }
  verdict.FStatus = TSignatureStatus::Good;
  verdict.FSigner = "the key in " + key->FFile;
  return verdict;
}
