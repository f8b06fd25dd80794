// The Files window's rows as text.
#include "FileListText.h"

#include <span>

#include "ChecksumWrite.h"
#include "report/FileReport.h"
#include "rtl/SysUtils.h"

// Writes the hashed files as text in the order of AFiles, each adding its own lines to one string.
// Values are taken as listed and nothing is hashed here, so in the two checksum forms a file
// without values adds nothing.
std::string ListText(const std::vector<TListedFile>& AFiles, TListText AText, std::size_t AGnuSlot) {
  std::string text;
  for (const TListedFile& file : AFiles) {
    switch (AText) {
      case TListText::Gnu:
        for (const auto& [slot, hex] : file.FValues) {
          if (slot == AGnuSlot) text += GnuLine(hex, file.FName);
        }
        break;
      case TListText::Bsd:
        for (const auto& [slot, hex] : file.FValues) text += BsdLine(slot, hex, file.FName);
        break;
      case TListText::Listing: {
        // The listing of the main window, made by the report's own function in slot order.
        TReportPasses passes{};
        TReportValues values;
        for (const auto& [slot, hex] : file.FValues) {
          passes[slot] = ReportAlgorithms()[slot].FPass;
          values[slot] = UTF8ToString(hex);
        }
        // Sets blocks apart with an empty line, with none before the first.
        if (!text.empty()) text += '\n';
        for (const std::u16string& line : ListingOf(UTF8ToString(file.FName), file.FSize, passes, values)) {
          text += StringToUTF8(line) + '\n';
        }
        break;
      }
    }
  }
  return text;
}
