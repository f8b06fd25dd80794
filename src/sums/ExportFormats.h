// A file's size and digests as a spreadsheet or a script reads them: CSV (RFC 4180) and JSON Lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One exported file: its name (bytes, as Linux keeps them), its size and its digests in hex, one
// for each column of the export, in the columns' order.
struct TExportRow {
  std::string FName;
  std::int64_t FSize = 0;
  std::vector<std::string> FHexes;
};

// CSV as RFC 4180 has it: the header "name,size,COLUMN..." (the algorithms' -a names), then one
// record a file, each ended by CR LF. A field that holds a comma, a double quote, CR or LF is
// quoted and its quotes doubled. The name's bytes are written as they are (a name that is not
// UTF-8 stays the bytes it is).
std::string CsvHeader(const std::vector<std::string>& AColumns);
std::string CsvRecord(const TExportRow& ARow);
std::string CsvField(std::string_view AText);

// JSON Lines: one object a file, {"name":"...","size":N,"COLUMN":"hex",...}, ended by LF, digests
// in lower case. A name that is not valid UTF-8 is given twice: "name" with each invalid byte
// replaced by U+FFFD (to show), and "name_base64" with its exact bytes in base64 (to open the
// file); a valid name has no "name_base64".
std::string JsonLine(const std::vector<std::string>& AColumns, const TExportRow& ARow);
// AText as a JSON string, quotes included: invalid UTF-8 bytes become U+FFFD.
std::string JsonString(std::string_view AText);
bool IsValidUtf8(std::string_view AText);
// ABytes in base64 (RFC 4648, with padding): the exact bytes of a name in "name_base64".
std::string Base64OfBytes(std::string_view ABytes);
