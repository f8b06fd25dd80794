// What the signature check of one checksum file found, and the bytes that may be checked after it
// (see SignedChecksumFile.h for how it is made and used).
#pragma once

#include <cstddef>
#include <string>

enum class TSignatureStatus {
  None,         // nothing signs the file
  Good,         // a good signature by a key given or in the keyrings
  Bad,          // the signature does not match the file (or not by the key that was pinned)
  ExpiredKey,   // good, but its key (or the signature itself) has expired
  RevokedKey,   // good, but its key was revoked
  NotVerified,  // signed, but the signature could not be checked (FReason: no key, no gpgv, ...)
};

enum class TSignatureKind {
  None,
  OpenPgpClearsigned,  // "-----BEGIN PGP SIGNED MESSAGE-----" in the checksum file itself
  OpenPgpDetached,     // NAME.gpg, NAME.sign, NAME.asc, NAME.sig (binary or armored)
  Signify,             // NAME.sig by signify -S
  SignifyEmbedded,     // signify -S -e: the signature, then the signed lines (OpenBSD's SHA256.sig)
  Minisign,            // NAME.minisig
};

struct TSignatureVerdict {
  TSignatureStatus FStatus = TSignatureStatus::None;
  TSignatureKind FKind = TSignatureKind::None;
  std::string FSignatureFile;  // where the signature was read (the checksum file when it is inside it)
  // Good, ExpiredKey, RevokedKey: who signed. OpenPGP: the user id gpgv reports ("NAME <MAIL>") and
  // the primary key's fingerprint; signify, minisign: the key file and the key number in hex.
  std::string FSigner;
  std::string FKeyId;
  std::string FTrustedComment;  // minisign: its trusted comment, verified
  // NotVerified: why ("no key for FPR", "no gpgv at /usr/bin/gpgv, ..."); Bad: a detail, or "";
  // ExpiredKey: "the signature has expired" when it is the signature, not its key.
  std::string FReason;
  // The bytes to parse: when Good exactly what the signature covers; None, NotVerified: the file
  // as read, to be checked as unsigned; empty when nothing is to be checked.
  std::string FText;
  std::string FReadError;  // the checksum file could not be read (whole message); FText is empty
  // Good and clearsigned: the lines outside the signed text that are not blank (not in FText).
  std::size_t FOutside = 0;
  // The line of the checksum file on which FText begins (signify's embedded message and gpgv's
  // signed text come after lines of their own), for messages that name a line.
  std::size_t FFirstLine = 1;

  // "Signature: good, by NAME <MAIL> (FPR)", "Signature: BAD", "Signature: not verified (no key for
  // FPR)", "Signature: none", ...
  std::string Text() const;
  // BAD, expired, revoked: no file of it is checked and the check fails.
  bool ChecksNothing() const;
  // Whether the checksum file passes as far as its signature goes; ARequire: --require-signature,
  // under which "none" and "not verified" fail too.
  bool Passes(bool ARequire) const;
};
