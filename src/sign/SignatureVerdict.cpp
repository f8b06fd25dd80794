// The words of a signature verdict.
#include "SignatureVerdict.h"

// Puts a verdict into one line of words and into the pass or fail decisions callers take from it,
// by reading its fields and changing none of them.
std::string TSignatureVerdict::Text() const {
  const std::string by =
      FSigner.empty() ? std::string() : ", by " + FSigner + (FKeyId.empty() ? "" : " (" + FKeyId + ")");
  const std::string reason = FReason.empty() ? std::string() : " (" + FReason + ")";
  switch (FStatus) {
    case TSignatureStatus::Good:
      return "Signature: good" + by;
    case TSignatureStatus::Bad:
      return "Signature: BAD" + reason;
    case TSignatureStatus::ExpiredKey:
      return (FReason.empty() ? "Signature: expired key" : "Signature: expired signature") + by;
    case TSignatureStatus::RevokedKey:
      return "Signature: revoked key" + by;
    case TSignatureStatus::NotVerified:
      return "Signature: not verified" + reason;
    case TSignatureStatus::None:
      break;
  }
  return "Signature: none";
}

bool TSignatureVerdict::ChecksNothing() const {
  return FStatus == TSignatureStatus::Bad || FStatus == TSignatureStatus::ExpiredKey ||
         FStatus == TSignatureStatus::RevokedKey || !FReadError.empty();
}

bool TSignatureVerdict::Passes(bool ARequire) const {
  // Comes before ARequire is looked at: a file that could not be read has status NotVerified,
  // which would pass when no signature is required, but its FReadError makes ChecksNothing true.
  if (ChecksNothing()) return false;
  return FStatus == TSignatureStatus::Good || !ARequire;
}
