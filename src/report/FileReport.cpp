// The file report.
#include "FileReport.h"

#include <sys/stat.h>

#include <string>

#include "rtl/FileStream.h"

namespace {

// What tells that a file changed: its size and its modification time to the nanosecond. Not the
// change time or the link count: a file deleted while it is read is still whole through the open
// descriptor and lists normally.
struct TFileStamp {
  std::int64_t FSize = 0;
  std::int64_t FSeconds = 0;
  std::int64_t FNanoseconds = 0;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(TStream& AStream) {
  TFileStamp stamp;
  stamp.FSize = AStream.Size();
  if (const auto* file = dynamic_cast<const TFileStream*>(&AStream)) {
    struct stat st {};
    if (::fstat(file->Handle(), &st) == 0) {
      stamp.FSeconds = st.st_mtim.tv_sec;
      stamp.FNanoseconds = st.st_mtim.tv_nsec;
    }
  }
  return stamp;
}

std::u16string Ascii(const std::string& AText) { return {AText.begin(), AText.end()}; }

std::u16string Hex(unsigned AValue, int ADigits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(static_cast<std::size_t>(ADigits), u'0');
  for (int i = ADigits - 1; i >= 0; --i, AValue >>= 4) text[static_cast<std::size_t>(i)] = kDigits[AValue & 0xF];
  return text;
}

}  // namespace

TReportPasses AllPasses() {
  TReportPasses passes;
  for (std::size_t i = 0; i < kSlotCount; ++i) passes[i] = ReportAlgorithms()[i].FHash;
  return passes;
}

std::u16string EscapeControlCharacters(std::u16string_view AText) {
  std::u16string result;
  result.reserve(AText.size());
  for (const char16_t c : AText) {
    if (c == u'\t') {
      result += u"\\t";
    } else if (c == u'\n') {
      result += u"\\n";
    } else if (c == u'\r') {
      result += u"\\r";
    } else if (c < 0x20 || c == 0x7F) {
      result += u"\\x" + Hex(c, 2);
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      result += u"\\u" + Hex(c, 4);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

std::vector<std::u16string> RunFileReport(const std::u16string& AFileName, THashValues& VHashValues,
                                          const TReportOptions& AOptions) {
  const std::unique_ptr<TStream> file =
      AOptions.FOpenStream ? AOptions.FOpenStream(AFileName) : std::make_unique<TFileStream>(AFileName);
  const TFileStamp opened = StampOf(*file);

  std::int64_t passes = 0;
  for (const auto& pass : AOptions.FPasses) passes += pass ? 1 : 0;
  TProgressStream stream(*file, opened.FSize * passes, AOptions.FOnProgress, AOptions.FCancel);

  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (!AOptions.FPasses[slot]) continue;
    VHashValues[slot] = AOptions.FPasses[slot](stream);
    // Checked after every pass, so that a file being rewritten fails early rather than after all six.
    if (StampOf(*file) != opened) {
      throw EFileChangedError(u"Cannot hash file \"" + ExpandFileName(AFileName) +
                              u"\". It changed while it was being read");
    }
  }

  std::vector<std::u16string> lines;
  lines.push_back(u"File name: " + EscapeControlCharacters(AFileName));
  lines.push_back(u"File size: " + Ascii(std::to_string(file->Size())) + u" bytes");
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (AOptions.FPasses[slot]) lines.push_back(std::u16string(ReportAlgorithms()[slot].FLabel) + VHashValues[slot]);
  }
  return lines;
}
