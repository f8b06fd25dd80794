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

// Whether the stream ends at ASize: a read there delivers nothing.
bool EndsAt(TStream& AStream, std::int64_t ASize) {
  AStream.SetPosition(ASize);
  std::uint8_t probe = 0;
  return AStream.Read(&probe, 1) == 0;
}

}  // namespace

TReportPasses AllPasses() {
  TReportPasses passes;
  for (std::size_t i = 0; i < kSlotCount; ++i) passes[i] = ReportAlgorithms()[i].FHash;
  return passes;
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
    const std::int64_t before = stream.DeliveredCount();
    VHashValues[slot] = AOptions.FPasses[slot](stream);
    // Checked after every pass, so that a file being rewritten fails early rather than after all six.
    if (StampOf(*file) != opened) {
      throw EFileChangedError(u"Cannot hash file \"" + ExpandFileName(AFileName) +
                              u"\". It changed while it was being read");
    }
    // A pass reads the whole file: exactly its size in bytes, and then the file must end.
    if (stream.DeliveredCount() - before != opened.FSize || !EndsAt(*file, opened.FSize)) {
      throw EFileLengthError(u"Cannot hash file \"" + ExpandFileName(AFileName) + u"\". Its size (" +
                             Ascii(std::to_string(opened.FSize)) + u" bytes) is not the length of its content");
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
