// OpenPGP signatures checked by gpgv (what apt verifies with): run by its full path without a
// shell, the checksum file's bytes given on a descriptor, never a keyserver and never a key fetched.
// Its --status-fd lines are read, not its messages or its exit status: gpgv exits 0 for a revoked
// or expired key's good signature too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SignatureVerdict.h"

struct TGpgvRequest {
  std::string FGpgv = "/usr/bin/gpgv";
  std::vector<std::string> FKeyrings;  // given to gpgv as they are; none: gpgv's own default
  std::string FFingerprint;            // a pinned signer, or ""
  std::string_view FData;              // the checksum file's bytes
  std::string_view FSignature;         // a detached signature; "": FData is clearsigned
};

// The verdict on FData (FKind, FSignatureFile and FOutside are the caller's). For a clearsigned file
// FText is the text gpgv wrote as signed when the verdict is Good, else empty; for a detached
// signature FText is left empty (the caller has the bytes). gpgv missing: NotVerified, saying so.
TSignatureVerdict RunGpgv(const TGpgvRequest& ARequest);

// The verdict that gpgv's status lines give (each "[GNUPG:] KEYWORD ARGS"), AFingerprint pinned
// when not empty. A file signed by several keys is good when one of them is and none is bad.
TSignatureVerdict VerdictOfGpgvStatus(std::string_view AStatus, std::string_view AFingerprint = {});
