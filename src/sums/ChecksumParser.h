// Checksum files read line by line: each line's format recognised and parsed into entries.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChecksumEntry.h"
#include "HashdeepFormat.h"
#include "report/ReportAlgorithms.h"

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
//
// A hashdeep file ("%%%% HASHDEEP-1.0") is read by its header: every line after "%%%% size,md5,
// sha256,filename" is "SIZE,HEX,HEX,NAME", one entry whose size and digests must all match (the
// columns of algorithms this tool does not compute, tiger and whirlpool, are read past).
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
  // From now on an untagged digest of AKind's length is of AKind, the row whose length is a
  // parameter at that length (-c -l BITS); none: as its length says.
  void PreferLength(const std::optional<TDigestKind>& AKind) {
    FLength = AKind;
    FUntaggedSlots.clear();
  }
  // From now on the entries of the first lines are held back until it is known whether a signed
  // message's header follows: when one does they are dropped (lines outside the signed text, with
  // what they counted as improperly formatted or unknown), else they are given in order once
  // kMaxHeldBytes of lines were read or the file ends. A header after that is no frame.
  static constexpr std::size_t kMaxHeldBytes = std::size_t{64} * 1024;
  void HoldUntilSigned() { FHolding = FLineNumber == 0; }
  // The lines added are numbered from AFirst on (they are a part of a file that begins later on
  // one of its lines: the text a signature covers).
  void NumberFrom(std::size_t AFirst) { FLineOffset = AFirst - 1; }
  // The number of the last line added (the first is 1, or NumberFrom's).
  std::size_t LineNumber() const { return FLineNumber + FLineOffset; }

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
  // hashdeep's banner, header and lines: true when ALine was one of them (and is done with).
  bool AddHashdeepLine(std::string_view ALine, std::vector<TSumEntry>& VEntries);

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
  std::optional<TDigestKind> FLength;
  // The slots of untagged digests by length, as this file's name and FLength give them.
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> FUntaggedSlots;
  std::size_t FLineNumber = 0;
  std::size_t FLineOffset = 0;
  std::optional<TSumEntry> FBlock;  // the listing block being read
  bool FBlockBroken = false;
  std::size_t FMalformed = 0;
  std::size_t FUnknown = 0;
  std::map<std::string, std::size_t> FUnknownNames;
  std::optional<THashdeepColumns> FHashdeep;  // the columns of the hashdeep header read last
  std::optional<TRecordedTimes> FRecorded;    // read on the line before, for the entry of the next
};
