// Signatures of checksum files, without Qt: OpenPGP through gpgv, signify and minisign through
// libsodium. The check engine's front ends (-c, the Check window) ask once per checksum file,
// before its entries are read:
//
//   TSignatureOptions options;                  // gpgv at /usr/bin/gpgv, the default keyrings
//   options.FKeyFiles = {"release.pub"};        // --key FILE: signify and minisign public keys
//   const TSignatureVerdict verdict = VerifyChecksumFile("/downloads/SHA256SUMS", options);
//   verdict.Text()                              // "Signature: good, by Alice <alice@example.org> (FPR)"
//   if (verdict.ChecksNothing()) ...            // BAD, expired, revoked: no file is checked, exit 1
//   else parse verdict.FText                    // the entries come from these bytes, and only these
//
// A front end never reads the checksum file again by its name: FText holds the bytes to parse. When
// the signature is good they are exactly the bytes the signature covers (the clearsigned text as
// gpgv gave it, the message after signify's embedded signature, the file a detached signature
// covers); when there is none, or it could not be verified, they are the file as read (for a
// clearsigned file: the whole file, whose frame TChecksumParser reads, and embedded signify: the
// lines after the signature), to be checked as unsigned unless the user requires a signature.
//
// What a front end does with the verdict, per checksum file:
//   FReadError not empty   the file could not be read: report it as any unreadable checksum file
//   ChecksNothing()        print Text() as an error, check none of its entries, the run fails
//   Passes(require)        false ("none" or "not verified" under --require-signature): the same
//   otherwise              print Text() with the file's closing lines (in place of "the OpenPGP
//                          signature was not verified" when it was), parse FText; FOutside, when
//                          Good, is the count for "N lines outside the signed text were not checked"
//
// Text is UTF-8 (a user id as gpgv gives it, names as the file system has them), without a line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SignatureVerdict.h"

struct TSignatureOptions {
  // gpgv, run by this full path (never looked up in PATH, never through a shell).
  std::string FGpgv = "/usr/bin/gpgv";
  // OpenPGP keyrings (--keyring FILE). Empty: the user's (GNUPGHOME or ~/.gnupg: trustedkeys.kbx,
  // trustedkeys.gpg, pubring.kbx, pubring.gpg) and the distribution's under /usr/share/keyrings.
  std::vector<std::string> FKeyrings;
  // --fingerprint FPR: only a signature by this key (primary or subkey fingerprint) is good.
  std::string FFingerprint;
  // --key FILE: signify and minisign public keys.
  std::vector<std::string> FKeyFiles;
  // --signature FILE: the signature, instead of looking beside the checksum file.
  std::string FSignatureFile;
};

// The keyrings used when none are given, as gpgv would read them: those that exist.
std::vector<std::string> DefaultKeyrings();

// Reads the checksum file AList once and checks what signs it: a signature given in AOptions, else
// one inside it (clearsigned, signify's embedded form), else the first of NAME.minisig, NAME.sig,
// NAME.asc, NAME.gpg, NAME.sign beside it ("-": standard input, read whole, with nothing beside it).
// The file is read whole, as it must be for gpgv and Ed25519 alike. Raises nothing: a checksum file
// that cannot be read gives FReadError; a signature or key file that cannot be read or is in no known
// format gives NotVerified, saying which. Runs gpgv once at most; safe to call from any thread.
TSignatureVerdict VerifyChecksumFile(const std::string& AList, const TSignatureOptions& AOptions = {});
// Whether a checksum file whose first bytes are AHead, named AList, may be signed: a clearsigned
// header or signify's embedded signature in AHead, or a signature beside AList (not "-"). A front
// end that reads streams once asks this first, and reads the file whole only when it may be.
bool MayBeSigned(const std::string& AList, std::string_view AHead);
// The same over ABytes, the checksum file AList as its caller read it (a stream read once: the
// check engine reads it whole only when a signature is to be checked). Signatures beside AList are
// looked for unless it is "-".
TSignatureVerdict VerifyChecksumBytes(const std::string& AList, std::string ABytes,
                                      const TSignatureOptions& AOptions = {});
