// The algorithms of the table found by what names them: a digest's length, a tag, a command-line
// name, a family and length, a listing label, a checksum file's extension; and the names they are
// shown by. The one place that looks a row up by a name or makes a name of a row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportAlgorithms.h"

// "MD5", "SHA-1", "SHA3-256": the listing's label without its colon, the algorithm's name in
// messages and windows.
constexpr std::u16string_view DisplayName(const TReportAlgorithm& ARow) {
  return ARow.FLabel.substr(0, ARow.FLabel.find(u':'));
}
constexpr std::u16string_view DisplayName(std::size_t ASlot) { return DisplayName(ReportAlgorithms()[ASlot]); }
// The same in UTF-8 (labels are ASCII).
std::string DisplayNameUtf8(std::size_t ASlot);

// "A, B or C" with ALast "or", "A, B and C" with "and"; with "," every item follows a comma. For
// lists of names in messages (UTF-16) and in the help (UTF-8).
std::string Enumerated(const std::vector<std::string>& AItems, std::string_view ALast);
std::u16string Enumerated(const std::vector<std::u16string>& AItems, std::u16string_view ALast);

// The slot whose -a name is AName, exactly as the table writes it ("sha256"); none when no row has it.
std::optional<std::size_t> SlotForName(std::string_view AName);
// The row whose digest length is a parameter (BLAKE2b), the one -l BITS alone names; none when no
// row has one.
std::optional<std::size_t> VariableLengthSlot();
// Whether AExtension (without its dot, in any case) is one of the checksum-file extensions that
// name ARow ("md5", "b2").
bool NamedByExtension(const TReportAlgorithm& ARow, std::string_view AExtension);
// Whether the checksum file AListName (a path) is named for ARow alone by one of its FListNames:
// its whole name ("MD5SUMS") or its extension ("coreutils.md5sums"), in any case.
bool NamedByListName(const TReportAlgorithm& ARow, std::string_view AListName);

// The slots whose values have AHexLength hex digits, in the order to try them: by their rows'
// FTryOrder (MD5, then MD4, then MD2), unless the name of the checksum file ends in an extension
// one of them lists in FExtensions (".md4") or is one of its FListNames ("MD5SUMS"), which then
// alone is taken.
//
// A row whose length is a parameter (BLAKE2b) also takes the other lengths it can have: alone when
// APreferred has AHexLength (a check run with -l), or when the file's extension names it (".b2"),
// as b2sum reads the untagged lines it wrote with -l.
std::vector<std::size_t> SlotsForDigestLength(std::size_t AHexLength, std::string_view AListName = {},
                                              const std::optional<TDigestKind>& APreferred = {});

// The slot whose BSD tag, command-line name or one of whose further accepted tags is ATag, in any
// case and with dashes left out ("SHA-1", "sha1", "SHA1"), or that a family and length name
// ("SHA2-256", "SHA3-256", "BLAKE2b-512", "BLAKE2b-256" for the row whose length is a parameter);
// none when no row has it.
std::optional<std::size_t> SlotForTag(std::string_view ATag);
// The member of a family of algorithms with ABits bits ("sha2" and "256": SHA-256; "sha3",
// "blake2b"), as cksum -a FAMILY -l BITS names it; none when no row is that.
std::optional<std::size_t> SlotForFamily(std::string_view AFamily, std::string_view ABits);
// A listing line "LABEL: HEX": the slot whose label it carries, or none.
std::optional<std::size_t> SlotForLabel(std::string_view ALine);
