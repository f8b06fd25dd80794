// Signed checksum files made by the real tools (gpg, signify-openbsd, minisign), checked by gpgv and
// libsodium: the verdict, and which entries the bytes to check hold, right and tampered.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "sign/Ed25519Signatures.h"
#include "sign/GpgvVerify.h"
#include "sign/SignedChecksumFile.h"
#include "sums/ChecksumParser.h"
#include "support/TestFiles.h"

namespace {

std::string Quoted(const std::string& AText) { return "'" + AText + "'"; }

// The standard output of a command of this test, which must succeed.
std::string Capture(const std::string& ACommand) {
  std::string out;
  FILE* pipe = ::popen((ACommand + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // Appends by the count read, so zero bytes in the output survive; a count of 0 ends the loop.
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, count);
  // pclose gives the command's wait status, 0 only for a normal exit with 0. Anything else fails
  // the test but still returns what was read, so the caller runs on.
  EXPECT_EQ(::pclose(pipe), 0) << ACommand;
  return out;
}

std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// command or check reads it. An existing file is replaced.
void WriteFile(const std::string& APath, const std::string& AText) { std::ofstream(APath, std::ios::binary) << AText; }

// Changes the first occurrence only. An absent AFrom fails the test, since a row meant to be
// tampered would otherwise check the untouched text.
std::string Replaced(std::string AText, const std::string& AFrom, const std::string& ATo) {
  const std::size_t at = AText.find(AFrom);
  EXPECT_NE(at, std::string::npos) << AFrom;
  if (at != std::string::npos) AText.replace(at, AFrom.size(), ATo);
  return AText;
}

// The names of the entries that AText holds, read as the check engine reads a checksum file.
std::vector<std::string> Entries(const std::string& AText) {
  TChecksumParser parser("SUMS");
  parser.HoldUntilSigned();
  std::vector<TSumEntry> entries;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) parser.AddLine(line, entries);
  parser.Finish(entries);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.FName);
  return names;
}

// RFC 4648 base64, with padding.
std::string Base64(const TBytes& ABytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each round turns up to 3 bytes into 24 bits and these into 4 digits of 6 bits.
  for (std::size_t i = 0; i < ABytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, ABytes.size() - i);
    std::uint32_t group = 0;
    // Bytes past the end count as zero bits, so a short last group still fills 24 bits.
    for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < count ? ABytes[i + j] : 0U);
    // A group of count bytes gives count + 1 digits, then padding. The single byte 0x45 makes the
    // group 0x450000, whose first digits are 17 and 16: "RQ==".
    for (std::size_t j = 0; j < 4; ++j) text += j <= count ? kDigits[(group >> (18 - 6 * j)) & 63] : '=';
  }
  return text;
}

bool HaveTools() {
  for (const char* tool : {"/usr/bin/gpg", "/usr/bin/gpgv", "/usr/bin/signify-openbsd", "/usr/bin/minisign"}) {
    if (::access(tool, X_OK) != 0) return false;
  }
  return true;
}

// An OpenPGP key of its own in a GNUPGHOME of its own, made at AMadeAt ("" now), expiring at AExpire.
class TGpgKey {
public:
  TGpgKey(const TTempDir& ADir, const std::string& AName, const std::string& AMadeAt = {},
          const std::string& AExpire = "never")
      : FHome(ADir.File("gnupg-" + AName)), FMadeAt(AMadeAt) {
    // gpg expects a home named with --homedir to exist already, and warns when others have access
    // to it, hence the mode 0700.
    std::filesystem::create_directory(FHome);
    ::chmod(FHome.c_str(), 0700);
    Gpg("--quick-gen-key " + Quoted(AName + " <" + AName + "@example.org>") + " ed25519 sign " + AExpire);
    FKeyring = ADir.File(AName + ".gpg");
    // Exported without -a, so binary: the form in which gpgv reads a keyring.
    Gpg("--export -o " + Quoted(FKeyring));
    // The first "fpr" record belongs to the primary key, so the loop stops there.
    std::istringstream colons(Gpg("--with-colons --list-keys"));
    for (std::string line; std::getline(colons, line);) {
      if (line.starts_with("fpr:")) {
        // The fingerprint follows a run of empty fields: for "fpr:::::::::ABCD:" the search from
        // index 3 skips the colons and leaves "ABCD:", which the next line cuts at its colon to
        // "ABCD".
        FFingerprint = line.substr(line.find_first_not_of(':', 3));
        FFingerprint.resize(FFingerprint.find(':'));
        break;
      }
    }
  }
  // gpg starts an agent for each home, which would outlive the test. The key must be destroyed
  // before its TTempDir, so that the home still exists here; declaring the directory first ensures
  // that.
  ~TGpgKey() { std::system(("gpgconf --homedir " + Quoted(FHome) + " --kill all >/dev/null 2>&1").c_str()); }
  // A copy's destructor would stop the agent of a home that the original still uses.
  TGpgKey(const TGpgKey&) = delete;
  TGpgKey& operator=(const TGpgKey&) = delete;

  std::string Gpg(const std::string& AArgs) const {
    // The faked time goes into every command of this key, signing included, not only into its
    // making.
    const std::string faked = FMadeAt.empty() ? "" : " --faked-system-time " + FMadeAt;
    return Capture("gpg --homedir " + Quoted(FHome) + " --batch --passphrase ''" + faked + ' ' + AArgs);
  }
  // AFile signed: "--clearsign" or "--detach-sign" (with "-a": armored), into AOut.
  void Sign(const std::string& AHow, const std::string& AFile, const std::string& AOut) const {
    // With --batch and without --yes gpg refuses to overwrite a file, so each AOut must be a new
    // name.
    Gpg(AHow + " -o " + Quoted(AOut) + ' ' + Quoted(AFile));
  }
  // The key revoked by the certificate gpg made with it, and exported again.
  void Revoke() const {
    // gpg writes this certificate by itself when it makes a key, named after the fingerprint.
    const std::string revocation = FHome + "/openpgp-revocs.d/" + FFingerprint + ".rev";
    // gpg puts a colon before the armor header to prevent an import by accident; the certificate
    // can be imported only once it is gone.
    WriteFile(revocation, Replaced(ReadFile(revocation), ":-----BEGIN", "-----BEGIN"));
    Gpg("--import " + Quoted(revocation));
    // The keyring file exists since the constructor, hence --yes. The new export carries the
    // revocation, which gpgv can learn of only from this file.
    Gpg("--yes --export -o " + Quoted(FKeyring));
  }

  std::string FHome;
  std::string FMadeAt;
  std::string FKeyring;
  std::string FFingerprint;
};

// ALines written as a checksum file lists them: "MD5  NAME" for each name.
std::string Listing(std::initializer_list<const char*> ANames) {
  std::string text;
  // No files of these names are needed: the entries are parsed and their names compared, but
  // nothing is hashed.
  for (const char* name : ANames) text += std::string("900150983cd24fb0d6963f7d28e17f72  ") + name + "\n";
  return text;
}

}  // namespace

// Every way of signing, each file right and then tampered: one row each, its verdict and the
// entries of the bytes it gives to check.
TEST(SignedChecksumFile, VerdictsAndSignedEntriesOfSignedAndTamperedFiles) {
  if (!HaveTools()) GTEST_SKIP() << "gpg, gpgv, signify-openbsd or minisign is not installed";
  TTempDir dir;
  const auto at = [&](const std::string& AName) { return dir.File(AName); };
  // The signed text holds a line that starts with a dash: gpg writes it dash-escaped ("- -").
  const std::string inner = Listing({"a", "b"}) + "- signed by the release team\n";
  WriteFile(at("inner"), inner);
  WriteFile(at("other"), Listing({"x"}));

  const TGpgKey alice(dir, "alice");
  const TGpgKey mallory(dir, "mallory");
  // The verdict comes without the faked time, so the key has long expired by then.
  const TGpgKey old(dir, "old", "20200101T000000", "1d");  // expired the day after
  const TGpgKey revoked(dir, "revoked");
  alice.Sign("--clearsign", at("inner"), at("alice.clear"));
  alice.Sign("--detach-sign", at("inner"), at("alice.sign"));
  alice.Sign("--detach-sign -a", at("inner"), at("alice.asc"));
  alice.Sign("--detach-sign", at("other"), at("other.sign"));
  mallory.Sign("--clearsign", at("inner"), at("mallory.clear"));
  // Signed under the key's faked clock, while it was still valid; with the real time gpg would
  // refuse to sign.
  old.Sign("--clearsign", at("inner"), at("old.clear"));
  revoked.Sign("--clearsign", at("inner"), at("revoked.clear"));
  // Must follow the signing, because gpg does not sign with a revoked key.
  revoked.Revoke();
  const std::string clear = ReadFile(at("alice.clear"));
  // Makes sure that gpg did escape the dash line, which the row altering that line depends on.
  ASSERT_NE(clear.find("\n- - signed by"), std::string::npos);

  const std::string signify = "/usr/bin/signify-openbsd";
  // -n makes the key without a passphrase, so nothing prompts; -W does the same for minisign
  // below.
  Capture(signify + " -G -n -p " + Quoted(at("s.pub")) + " -s " + Quoted(at("s.sec")));
  Capture(signify + " -G -n -p " + Quoted(at("s2.pub")) + " -s " + Quoted(at("s2.sec")));
  Capture(signify + " -S -s " + Quoted(at("s.sec")) + " -m " + Quoted(at("inner")) + " -x " + Quoted(at("s.sig")));
  // -e puts the message into the signature file itself, so this one file serves as both list and
  // signature.
  Capture(signify + " -S -e -s " + Quoted(at("s.sec")) + " -m " + Quoted(at("inner")) + " -x " +
          Quoted(at("embedded.sig")));
  const std::string minisign = "/usr/bin/minisign";
  Capture(minisign + " -G -W -p " + Quoted(at("m.pub")) + " -s " + Quoted(at("m.sec")));
  Capture(minisign + " -G -W -p " + Quoted(at("m2.pub")) + " -s " + Quoted(at("m2.sec")));
  Capture(minisign + " -S -s " + Quoted(at("m.sec")) + " -t 'release 1.0' -m " + Quoted(at("inner")) + " -x " +
          Quoted(at("m.minisig")));
  // -l signs the message itself and not its hash. The two assertions below make sure that the
  // minisign rows really cover both forms.
  Capture(minisign + " -S -l -s " + Quoted(at("m.sec")) + " -m " + Quoted(at("inner")) + " -x " +
          Quoted(at("legacy.minisig")));
  const std::string minisig = ReadFile(at("m.minisig"));
  ASSERT_TRUE(ParseSignature(minisig) && ParseSignature(minisig)->FPrehashed);  // minisign's default
  ASSERT_FALSE(ParseSignature(ReadFile(at("legacy.minisig")))->FPrehashed);

  TSignatureOptions aliceRing;
  aliceRing.FKeyrings = {alice.FKeyring};
  TSignatureOptions pinned = aliceRing;
  pinned.FFingerprint = alice.FFingerprint;
  // The keyring holds alice's key while mallory's fingerprint is pinned: the signature is valid,
  // yet the verdict has to be Bad.
  TSignatureOptions pinnedOther = aliceRing;
  pinnedOther.FFingerprint = mallory.FFingerprint;
  TSignatureOptions oldRing;
  oldRing.FKeyrings = {old.FKeyring};
  TSignatureOptions revokedRing;
  revokedRing.FKeyrings = {revoked.FKeyring};
  TSignatureOptions noGpgv = aliceRing;
  noGpgv.FGpgv = at("nowhere/gpgv");
  TSignatureOptions signifyKey;
  // The wrong key comes first, so a good verdict also shows that the search goes on to the next
  // file.
  signifyKey.FKeyFiles = {at("s2.pub"), at("s.pub")};
  TSignatureOptions signifyOther;
  signifyOther.FKeyFiles = {at("s2.pub")};
  TSignatureOptions minisignKey;
  minisignKey.FKeyFiles = {at("m.pub")};
  TSignatureOptions minisignOther;
  minisignOther.FKeyFiles = {at("m2.pub")};
  // A valid key followed by one more line: the file as a whole must be turned down, not read up to
  // the key.
  WriteFile(at("junk.pub"), ReadFile(at("m.pub")) + "junk\n");
  TSignatureOptions junkKey;
  junkKey.FKeyFiles = {at("junk.pub")};

  using S = TSignatureStatus;
  const std::vector<std::string> signedEntries = {"a", "b"};
  const std::string evil = Listing({"evil"});
  const std::string second = ReadFile(at("mallory.clear"));
  std::size_t blanks = 0;  // its blank lines: after its header and inside its signature block
  // Counts each newline that directly follows another. "a\n\nb\n" has 3 newlines and 1 such pair,
  // which leaves 2 lines with text; the row with the second message expects its outside lines
  // counted this way.
  for (std::size_t i = 1; i < second.size(); ++i) blanks += second[i] == '\n' && second[i - 1] == '\n' ? 1U : 0U;
  const std::string aliceId = "alice <alice@example.org> (" + alice.FFingerprint + ")";
  struct TCase {
    std::string FWhat;
    std::string FList;                           // the checksum file SUMS
    // The extension includes its dot and is appended to the list's whole name: ".sign" becomes
    // "SUMS.sign".
    std::map<std::string, std::string> FBeside;  // files beside it, by extension
    TSignatureOptions FOptions;
    S FStatus;
    // Empty for Bad, ExpiredKey and RevokedKey, which give nothing to check; NotVerified and None
    // still give the entries.
    std::vector<std::string> FEntries;  // of the bytes given to check
    std::string FText = {};             // the verdict's words, when the row names them
    std::size_t FOutside = 0;
  };
  // The position of a row names its folder, and rows 0, 21 and 23 are checked again by number
  // after the loop. Add new rows at the end, or adjust those numbers.
  const std::vector<TCase> cases = {
      {"clearsigned", clear, {}, aliceRing, S::Good, signedEntries, "Signature: good, by " + aliceId},
      {"clearsigned, pinned", clear, {}, pinned, S::Good, signedEntries},
      {"a changed digest inside the signed text",
       Replaced(clear, "90015098", "90015099"),
       {},
       aliceRing,
       S::Bad,
       {},
       "Signature: BAD"},
      {"a line added after the signature", clear + evil, {}, aliceRing, S::Good, signedEntries, {}, 1},
      {"a line added before the header", evil + clear, {}, aliceRing, S::Good, signedEntries, {}, 1},
      {"a dash-escaped line altered",
       Replaced(clear, "- - signed by the", "- - signed by a"),
       {},
       aliceRing,
       S::Bad,
       {}},
      // gpgv stops at the end of the first message: the second one is outside the signed text.
      {"a second signed message after it",
       clear + second,
       {},
       aliceRing,
       S::Good,
       signedEntries,
       {},
       static_cast<std::size_t>(std::count(second.begin(), second.end(), '\n')) - blanks},
      {"signed by a key not in the keyrings",
       ReadFile(at("mallory.clear")),
       {},
       aliceRing,
       S::NotVerified,
       signedEntries,
       "Signature: not verified (no key for " + mallory.FFingerprint + ")"},
      {"signed, but not by the pinned key", clear, {}, pinnedOther, S::Bad, {}},
      {"an expired key", ReadFile(at("old.clear")), {}, oldRing, S::ExpiredKey, {}},
      {"a revoked key",
       ReadFile(at("revoked.clear")),
       {},
       revokedRing,
       S::RevokedKey,
       {},
       "Signature: revoked key, by revoked <revoked@example.org> (" + revoked.FFingerprint + ")"},
      {"gpgv missing",
       clear,
       {},
       noGpgv,
       S::NotVerified,
       signedEntries,
       "Signature: not verified (no gpgv at " + at("nowhere/gpgv") + ", the Debian package gpgv)"},
      {"a detached signature (.sign)",
       inner,
       {{".sign", ReadFile(at("alice.sign"))}},
       aliceRing,
       S::Good,
       signedEntries,
       "Signature: good, by " + aliceId},
      {"an armored detached signature (.asc)",
       inner,
       {{".asc", ReadFile(at("alice.asc"))}},
       aliceRing,
       S::Good,
       signedEntries},
      {"a detached signature of another file", inner, {{".gpg", ReadFile(at("other.sign"))}}, aliceRing, S::Bad, {}},
      {"a changed digest under a detached signature",
       Replaced(inner, "90015098", "90015099"),
       {{".sign", ReadFile(at("alice.sign"))}},
       aliceRing,
       S::Bad,
       {}},
      {"a signature in no known format",
       inner,
       {{".sig", "this is no signature\n"}},
       aliceRing,
       S::NotVerified,
       signedEntries},
      {"nothing signs it", inner, {}, aliceRing, S::None, signedEntries, "Signature: none"},
      {"signify", inner, {{".sig", ReadFile(at("s.sig"))}}, signifyKey, S::Good, signedEntries},
      {"signify, a line added", inner + evil, {{".sig", ReadFile(at("s.sig"))}}, signifyKey, S::Bad, {}},
      {"signify, another key", inner, {{".sig", ReadFile(at("s.sig"))}}, signifyOther, S::NotVerified, signedEntries},
      {"signify's embedded form", ReadFile(at("embedded.sig")), {}, signifyKey, S::Good, signedEntries},
      {"signify's embedded form, a line added", ReadFile(at("embedded.sig")) + evil, {}, signifyKey, S::Bad, {}},
      {"minisign, prehashed", inner, {{".minisig", minisig}}, minisignKey, S::Good, signedEntries},
      {"minisign, legacy", inner, {{".minisig", ReadFile(at("legacy.minisig"))}}, minisignKey, S::Good, signedEntries},
      {"minisign, a changed digest",
       Replaced(inner, "90015098", "90015099"),
       {{".minisig", minisig}},
       minisignKey,
       S::Bad,
       {}},
      {"minisign, its trusted comment altered",
       inner,
       {{".minisig", Replaced(minisig, "release 1.0", "release 9.9")}},
       minisignKey,
       S::Bad,
       {},
       "Signature: BAD (its trusted comment was changed)"},
      {"minisign, another key", inner, {{".minisig", minisig}}, minisignOther, S::NotVerified, signedEntries},
      {"minisign, a key file with more than a key",
       inner,
       {{".minisig", minisig}},
       junkKey,
       S::NotVerified,
       signedEntries,
       "Signature: not verified (" + at("junk.pub") + " is no signify or minisign public key)"},
  };
  std::size_t row = 0;
  for (const auto& c : cases) {
    // A folder for each row keeps the signature files of one row from lying beside the list of
    // another.
    const std::string folder = dir.File("row" + std::to_string(row++));
    std::filesystem::create_directory(folder);
    const std::string list = folder + "/SUMS";
    WriteFile(list, c.FList);
    for (const auto& [extension, text] : c.FBeside) WriteFile(list + extension, text);
    const TSignatureVerdict verdict = VerifyChecksumFile(list, c.FOptions);
    EXPECT_EQ(verdict.FStatus, c.FStatus) << c.FWhat << ": " << verdict.Text();
    // Parses the text the verdict hands over, not the file, so a line outside the signed text that
    // slipped in would show up as an entry such as "evil".
    EXPECT_EQ(Entries(verdict.FText), c.FEntries) << c.FWhat;
    EXPECT_EQ(verdict.FOutside, c.FOutside) << c.FWhat;
    if (!c.FText.empty()) {
      EXPECT_EQ(verdict.Text(), c.FText) << c.FWhat;
    }
    EXPECT_EQ(verdict.ChecksNothing(), verdict.FText.empty()) << c.FWhat;
  }
  // What a good signature gives to check is what it covers, byte for byte.
  EXPECT_EQ(VerifyChecksumFile(dir.File("row0/SUMS"), aliceRing).FText, inner);
  // Row 21 is signify's embedded form: the signature's own lines must be gone from the text.
  EXPECT_EQ(VerifyChecksumFile(dir.File("row21/SUMS"), signifyKey).FText, inner);
  const TSignatureVerdict trusted = VerifyChecksumFile(dir.File("row23/SUMS"), minisignKey);
  EXPECT_EQ(trusted.FTrustedComment, "release 1.0");
  // The comment line in minisign's public key file ends with the key id. sed prints what follows
  // the fixed words, and its newline stays in the captured output, hence the one added to FKeyId.
  EXPECT_EQ(trusted.FKeyId + "\n", Capture("sed -n 's/.*minisign public key //p' " + Quoted(at("m.pub"))));
  // A signature named explicitly, and a checksum file that cannot be read.
  TSignatureOptions named = aliceRing;
  // No signature lies beside this SUMS under its own name, so only the explicit path can lead to a
  // good verdict.
  named.FSignatureFile = at("alice.sign");
  WriteFile(at("SUMS"), inner);
  EXPECT_EQ(VerifyChecksumFile(at("SUMS"), named).FStatus, S::Good);
  const TSignatureVerdict unreadable = VerifyChecksumFile(at("none"), aliceRing);
  EXPECT_NE(unreadable.FReadError.find("No such file or directory"), std::string::npos) << unreadable.FReadError;
  EXPECT_TRUE(unreadable.ChecksNothing());
}

// RFC 8032's vectors, each written as a signify key and signature over a file that holds the
// message: good, and BAD with any one bit of the signature or the message changed.
TEST(SignedChecksumFile, VerifiesTheEd25519VectorsOfRfc8032) {
  // Each line holds key, message and signature in hex, separated by blanks.
  std::ifstream in(DataPath("ed25519.vec"));
  TTempDir dir;
  std::size_t vectors = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, message, signature;
    fields >> key >> message >> signature;
    // An empty field would vanish between blanks and shift the signature into its place, so "-"
    // stands for the empty message.
    if (message == "-") message.clear();
    const auto base64 = [](const std::string& AHex) { return Base64(FromHex(AHex)); };
    const std::string number = "0102030405060708";
    // signify's key data is "Ed" (45 64), an 8-byte key number and the 32-byte key: 42 bytes, or
    // 56 base64 digits. The signature file below has the same layout with 64 bytes at the end, and
    // must carry the same number to be matched with this key.
    WriteFile(dir.File("key.pub"), "untrusted comment: RFC 8032\n" + base64("4564" + number + key) + "\n");
    const TBytes bytes = FromHex(message);
    // Built from the byte range, so zero bytes are kept, and no newline is added: the file must
    // hold exactly the signed message.
    WriteFile(dir.File("SUMS"), std::string(bytes.begin(), bytes.end()));
    TSignatureOptions options;
    options.FKeyFiles = {dir.File("key.pub")};
    // Writes only the signature file; the message checked is whatever SUMS holds at the time of
    // the call.
    const auto verify = [&](const std::string& ASignature) {
      WriteFile(dir.File("SUMS.sig"), "untrusted comment: RFC 8032\n" + base64("4564" + number + ASignature) + "\n");
      return VerifyChecksumFile(dir.File("SUMS"), options).FStatus;
    };
    EXPECT_EQ(verify(signature), TSignatureStatus::Good) << line;
    std::string flipped = signature;
    // Digit 10 is the upper half of byte 5 of the signature. '0' becomes '1' and any other digit
    // '0', so the result differs from the original in every case.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    EXPECT_EQ(verify(flipped), TSignatureStatus::Bad) << line;
    // An added byte works for the empty message too, which has no bit to change.
    WriteFile(dir.File("SUMS"), std::string(bytes.begin(), bytes.end()) + "x");
    EXPECT_EQ(verify(signature), TSignatureStatus::Bad) << line;
    ++vectors;
  }
  // Without this count a missing or empty vector file would pass, as the loop would check nothing.
  EXPECT_EQ(vectors, 3U);
}

// gpgv's status lines as gpgv 2.2 writes them, for what a real run cannot easily make: a file
// signed by two keys of which one is missing (Ubuntu's SHA256SUMS.gpg), a key id pinned.
TEST(GpgvStatus, AGoodSignatureBesideAMissingKeyIsGood) {
  // The key id in GOODSIG is the last 16 digits of the fingerprint in VALIDSIG, the line that
  // supplies the full 40.
  const std::string good =
      "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 9DDA1C71C3235A91 A <a@example.org>\n"
      "[GNUPG:] VALIDSIG 372EA591A0EDDE9187EE60859DDA1C71C3235A91 2026-12-19 1797692452 0 4 0 22 8 00 "
      "372EA591A0EDDE9187EE60859DDA1C71C3235A91\n";
  const std::string missing =
      "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 843938DF228D22F7 1 8 00 1797692452 9 "
      "843938DF228D22F7B3742BC0D94AA3F0EFE21092\n[GNUPG:] NO_PUBKEY 843938DF228D22F7\n";
  // The missing key comes first, so a verdict settled by the first signature alone would fail
  // here.
  EXPECT_EQ(VerdictOfGpgvStatus(missing + good).FStatus, TSignatureStatus::Good);
  // NO_PUBKEY carries just the 16-digit id; the 40 digits expected here stand at the end of the
  // ERRSIG line.
  EXPECT_EQ(VerdictOfGpgvStatus(missing).Text(),
            "Signature: not verified (no key for 843938DF228D22F7B3742BC0D94AA3F0EFE21092)");
  // A pinned key may be a key id, in lower case and with spaces: this one matches the last 16
  // digits of the signer's fingerprint.
  EXPECT_EQ(VerdictOfGpgvStatus(good, "9dda 1c71 c323 5a91").FStatus, TSignatureStatus::Good);
  // The signature is good but made by a key other than the pinned one, hence Bad and not
  // NotVerified.
  EXPECT_EQ(VerdictOfGpgvStatus(good, "843938DF228D22F7").FStatus, TSignatureStatus::Bad);
  // No signature was found in the data, which proves nothing against the file: NotVerified, not
  // Bad.
  EXPECT_EQ(VerdictOfGpgvStatus("[GNUPG:] NODATA 1\n").FStatus, TSignatureStatus::NotVerified);
  std::string expired = good;
  // Only the 7 characters of GOODSIG change. VALIDSIG stays, so the text can still name the full
  // fingerprint.
  expired.replace(expired.find("GOODSIG"), 7, "EXPSIG");
  EXPECT_EQ(VerdictOfGpgvStatus(expired).Text(),
            "Signature: expired signature, by A <a@example.org> (372EA591A0EDDE9187EE60859DDA1C71C3235A91)");
}
