// Checksum files without Qt: one line's format recognised and parsed, lines written in each format,
// digests matched to the algorithms that can have made them. Names are bytes, as Linux keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TSumFormat {
  Gnu,      // "HEX  NAME" or "HEX *NAME", as md5sum and sha1sum write; "HEX NAME", as md5 -r writes
  Bsd,      // "TAG (NAME) = HEX", as cksum --tag and rhash --bsd write (any blanks before the parenthesis),
            // "TAG(NAME)= HEX" as OpenSSL writes; the digest in hex or base64
  Sfv,      // "NAME HEX" with the CRC-32; ";" starts a comment
  Listing,  // a "File name:" block of the report listing: its size and every listed value
  Bare,     // a digest alone, without a name (a pasted value)
  Sidecar,  // a digest alone in "NAME.sha256" (".md5", ...), whose extension names the algorithm: NAME's
};

// A digest to compare with: the slots of ReportAlgorithms() that can have made it, in the order to
// try them, and its hex digits in upper case. More than one slot only for an untagged digest whose
// length several algorithms share.
struct TSumDigest {
  std::vector<std::size_t> FSlots;
  std::string FHex;
  bool operator==(const TSumDigest&) const = default;
};

// What a checksum file asks to check about one file.
struct TSumEntry {
  TSumFormat FFormat = TSumFormat::Gnu;
  std::string FName;                  // unescaped; empty for a bare digest
  std::optional<std::int64_t> FSize;  // a listing's "File size:"
  std::vector<TSumDigest> FDigests;   // all must match; one for every format but the listing
  std::size_t FLine = 0;              // 1-based number of the entry's first line
  // A well-formed line of an algorithm this tool does not compute: that algorithm as written, and
  // no digest. Given only by a parser asked to keep such lines.
  std::string FUnknownAlgorithm;
};

// The slots whose values have AHexLength hex digits, in the order to try them: by their rows'
// FTryOrder (MD5, then MD4, then MD2), unless the name of the checksum file ends in an extension
// one of them lists in FExtensions (".md4"), which then alone is taken.
//
// A row whose length is a parameter (BLAKE2b) also takes the other lengths it can have: alone when
// AVariableHexLength is AHexLength (a check run with -l), or when the file's extension names it
// (".b2"), as b2sum reads the untagged lines it wrote with -l.
std::vector<std::size_t> SlotsForDigestLength(std::size_t AHexLength, std::string_view AListName = {},
                                              std::size_t AVariableHexLength = 0);

// The slot whose BSD tag, command-line name or one of whose further accepted tags is ATag, in any
// case and with dashes left out ("SHA-1", "sha1", "SHA1"), or that a family and length name
// ("SHA2-256", "SHA3-256", "BLAKE2b-512", "BLAKE2b-256" for the row whose length is a parameter);
// none when no row has it.
std::optional<std::size_t> SlotForTag(std::string_view ATag);
// The member of a family of algorithms with ABits bits ("sha2" and "256": SHA-256; "sha3",
// "blake2b"), as cksum -a FAMILY -l BITS names it; none when no row is that.
std::optional<std::size_t> SlotForFamily(std::string_view AFamily, std::string_view ABits);

// ADigest in upper case with blanks and colons left out ("90:01:50 ..." as some sites print it);
// none when anything else than hex digits is left, or nothing.
std::optional<std::string> NormalizedDigest(std::string_view ADigest);

// Names with a backslash, a line feed or a carriage return are written in coreutils' escaped form:
// the line starts with a backslash and those characters are written "\\", "\n" and "\r".
bool NeedsEscape(std::string_view AName);
std::string EscapedName(std::string_view AName);
// The name of an escaped line back; none when it holds another escape or ends in a backslash.
std::optional<std::string> UnescapedName(std::string_view AName);

// The bytes of a hex digest in base64 (RFC 4648, with padding), as cksum --base64 writes them;
// and back: the upper-case hex of a base64 digest of AByteCount bytes, none when it is not one.
std::string Base64OfHex(std::string_view AHex);
std::optional<std::string> HexOfBase64(std::string_view ABase64, std::size_t AByteCount);

// How a line is written: the marker of a GNU line (" " text, "*" binary, as md5sum -t and -b
// write), NUL at its end instead of a line feed with the name written as it is (md5sum -z), and
// the digest of a BSD line in base64 (cksum --base64).
struct TLineStyle {
  bool FBinary = false;
  bool FZero = false;
  bool FBase64 = false;
};

// Lines as written, each ended by a line feed (or NUL). AHex is the engine's upper-case hex; GNU
// and BSD lines carry it in lower case, as coreutils writes it, SFV in upper case, as RHash
// writes it. A BSD line of a digest shorter than its row's own length (BLAKE2b with -l) is tagged
// with that length in bits, as b2sum --tag -l writes it ("BLAKE2b-256").
std::string GnuLine(std::string_view AHex, std::string_view AName, const TLineStyle& AStyle = {});
std::string BsdLine(std::size_t ASlot, std::string_view AHex, std::string_view AName, const TLineStyle& AStyle = {});
// SFV has no escaped form: a name with a line break cannot be written (none is returned).
std::optional<std::string> SfvLine(std::string_view AHex, std::string_view AName);
std::string SfvHeader(std::string_view AProgram, std::string_view AVersion);
// A name as coreutils quotes it in messages for the shell: as it is when nothing in it needs
// quoting, else in single quotes (double quotes when it holds a single quote and nothing that
// double quotes would expand), control characters and bytes that are not UTF-8 as $'\n' and
// $'\351'.
std::string ShellQuoted(std::string_view AName);
// A name as the check reports it ("NAME: OK"), as md5sum -c does: escaped, with a leading
// backslash, when it holds a line feed, so that the report keeps one line per file.
std::string ReportedName(std::string_view AName);

// Reads a checksum file line by line, in order, and gives the entries it holds. Each line's format
// is recognised on its own; a listing block ends at a blank line, at the next "File name:" or at any
// line that is not part of it. Lines may end in CR LF; a UTF-8 byte-order mark before the first line
// is skipped; blank lines and comments ("#", ";") are passed over.
//
// An OpenPGP cleartext-signed file is read through its frame: the "-----BEGIN PGP SIGNED
// MESSAGE-----" line and its armor headers ("Hash: SHA256") up to the blank line, and the signature
// block from "-----BEGIN PGP SIGNATURE-----" to "-----END PGP SIGNATURE-----", are neither entries
// nor improperly formatted; signed lines that start with a dash come dash-escaped ("- ") and are
// read without the escape. The signature itself is not verified: Signed() says it was there.
// Its entries are those of the signed text alone: the lines after the signature block are not
// read, and neither are those before the header when HoldUntilSigned() was asked for; each line
// outside that is not blank is counted in OutsideCount().
//
// A sidecar, a checksum file named "NAME.EXT" where EXT is the command-line name of an algorithm
// ("ubuntu.iso.sha256"), may hold the digest alone: that line checks NAME in the same folder with
// that algorithm. A digest followed by one or more blanks and a name that ends in NAME checks NAME
// too. Lines in the usual formats are read as everywhere else.
class TChecksumParser {
public:
  // AListName: the checksum file's name; its extension settles untagged 32-digit digests, makes it
  // a sidecar when it names an algorithm, and ".sfv" makes "NAME HEX" the first reading of a line.
  // AZero: lines were ended by NUL (read with -z): names are taken as written, never unescaped.
  explicit TChecksumParser(std::string_view AListName = {}, bool AZero = false);

  // From now on a line of an algorithm this tool does not compute also gives an entry, with
  // FUnknownAlgorithm set (it is counted in UnknownCount() all the same).
  void KeepUnknownLines() { FKeepUnknown = true; }
  // From now on only lines of ASlot's algorithm are entries (cksum -a ALG -c): an untagged digest of
  // its length is taken as it, every other line is improperly formatted.
  void OnlyAlgorithm(std::size_t ASlot) { FOnlySlot = ASlot; }
  // From now on an untagged digest of AHexLength hex digits is of the row whose length is a
  // parameter, at that length (-c -l BITS); 0: as its length says.
  void VariableLength(std::size_t AHexLength) { FVariableHexLength = AHexLength; }
  // From now on the entries of the first lines are held back until it is known whether a signed
  // message's header follows: when one does they are dropped (lines outside the signed text, with
  // what they counted as improperly formatted or unknown), else they are given in order once
  // kMaxHeldBytes of lines were read or the file ends. A header after that is no frame.
  static constexpr std::size_t kMaxHeldBytes = std::size_t{64} * 1024;
  void HoldUntilSigned() { FHolding = FLineNumber == 0; }
  // The number of the last line added (the first is 1).
  std::size_t LineNumber() const { return FLineNumber; }

  // One line, without its line feed (a trailing CR is dropped here). Entries it completes are
  // appended to VEntries in the order of their lines. ATooLong: the line was cut short by a reader
  // that keeps lines bounded; it is counted as improperly formatted.
  void AddLine(std::string_view ALine, std::vector<TSumEntry>& VEntries, bool ATooLong = false);
  // The end of the file: a listing block still open is completed.
  void Finish(std::vector<TSumEntry>& VEntries);

  // Lines that are none of the formats (a listing block that is not whole counts once).
  std::size_t MalformedCount() const { return FMalformed; }
  // Well-formed lines that name an algorithm this program does not compute, by that name as
  // written (BLAKE2b, SHA256, ...); at most kMaxUnknownNames names are kept, all lines are counted.
  static constexpr std::size_t kMaxUnknownNames = 8;
  std::size_t UnknownCount() const { return FUnknown; }
  const std::map<std::string, std::size_t>& UnknownAlgorithms() const { return FUnknownNames; }
  // An OpenPGP signature frame was read (and its signature not verified).
  bool Signed() const { return FSigned; }
  // Lines that are not blank outside the signed message of a signed file: not read.
  std::size_t OutsideCount() const { return FOutside; }

private:
  void CloseBlock(std::vector<TSumEntry>& VEntries);
  void AddUnknown(std::string_view AName);
  bool AddListingLine(std::string_view ALine);
  // Lines of the OpenPGP frame: true when ALine was one (and is done with); it may strip a dash escape.
  bool AddFrameLine(std::string_view& VLine, std::vector<TSumEntry>& VEntries, bool ATooLong);
  void AddOneLine(std::string_view ALine, std::vector<TSumEntry>& VEntries, bool ATooLong);
  std::optional<TSumEntry> ReadSidecarLine(std::string_view ALine) const;

  enum class TFrame { None, Header, Body, Signature, After };

  std::string FListName;
  std::optional<std::size_t> FSidecarSlot;  // the algorithm a sidecar's extension names
  std::string FSidecarName;                 // the file a sidecar is beside: its name without the extension
  bool FKeepUnknown = false;
  TFrame FFrame = TFrame::None;
  bool FSigned = false;
  std::size_t FOutside = 0;
  bool FHolding = false;         // entries of the lines before a header held back (HoldUntilSigned)
  std::vector<TSumEntry> FHeld;  // those entries
  std::size_t FHeldBytes = 0;
  std::size_t FHeldLines = 0;  // the lines held that are not blank
  bool FFrameTooLate = false;  // held entries were given: no header begins a frame any more
  bool FSfvFirst = false;
  bool FZero = false;
  std::optional<bool> FReversed;  // the untagged lines are md5 -r's "HEX NAME" (settled by the first)
  std::optional<std::size_t> FOnlySlot;
  std::size_t FVariableHexLength = 0;
  std::size_t FLineNumber = 0;
  std::optional<TSumEntry> FBlock;  // the listing block being read
  bool FBlockBroken = false;
  std::size_t FMalformed = 0;
  std::size_t FUnknown = 0;
  std::map<std::string, std::size_t> FUnknownNames;
};

// One pasted checksum line in any of the formats above, the lines of a listing, or a bare digest
// (blanks and colons ignored; a listing line such as "MD5: 9001..." gives its one algorithm): the
// first entry it holds, or none. AListName plays the part of the checksum file's name.
std::optional<TSumEntry> ParseChecksumText(std::string_view AText, std::string_view AListName = {});
