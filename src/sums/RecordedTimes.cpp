// A file's size and modification time recorded beside its checksum.
#include "RecordedTimes.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// ParseRecordedTimes matches these two literally, so they must stay the same as the text in
// RecordedTimesLine's format.
constexpr std::string_view kSize = "# size ";
constexpr std::string_view kTime = " mtime ";

// The whole of AText as a number of at most AMaxDigits digits.
std::optional<std::int64_t> Number(std::string_view AText, std::size_t AMaxDigits = 19) {
  // Nineteen digits can still exceed 64 bits (9999999999999999999 does); from_chars then reports
  // an error, which is checked below.
  if (AText.empty() || AText.size() > AMaxDigits) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  // The end must be reached, so "12a" is refused rather than read as 12; from_chars takes a minus
  // sign, hence the test for a negative value.
  if (error != std::errc() || end != AText.data() + AText.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::string RecordedTimesLine(const TRecordedTimes& ATimes) {
  const auto seconds = static_cast<std::time_t>(ATimes.FSeconds);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  // A record with a 19-digit size and a four-digit year takes 7 + 19 + 7 + 30 + 1 = 64 characters
  // and the closing null.
  char text[96];
  std::snprintf(text, sizeof text, "# size %lld mtime %04d-%02d-%02dT%02d:%02d:%02d.%09lldZ\n",
                static_cast<long long>(ATimes.FSize), utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec, static_cast<long long>(ATimes.FNanoseconds));
  return text;
}

std::optional<TRecordedTimes> ParseRecordedTimes(std::string_view ALine) {
  if (!ALine.starts_with(kSize)) return std::nullopt;
  ALine.remove_prefix(kSize.size());
  const std::size_t at = ALine.find(kTime);
  if (at == std::string_view::npos) return std::nullopt;
  TRecordedTimes times;
  const auto size = Number(ALine.substr(0, at));
  // The stamp is all the rest of the line, so even one character after the Z, such as a carriage
  // return, makes it 31 long and the line no record.
  const std::string_view stamp = ALine.substr(at + kTime.size());
  // YYYY-MM-DDTHH:MM:SS.NNNNNNNNNZ
  if (!size || stamp.size() != 30 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != ':' ||
      stamp[16] != ':' || stamp[19] != '.' || stamp[29] != 'Z') {
    return std::nullopt;
  }
  const auto year = Number(stamp.substr(0, 4));
  const auto month = Number(stamp.substr(5, 2));
  const auto day = Number(stamp.substr(8, 2));
  const auto hour = Number(stamp.substr(11, 2));
  const auto minute = Number(stamp.substr(14, 2));
  const auto second = Number(stamp.substr(17, 2));
  // The fraction has exactly nine digits, so it is the count of nanoseconds as it stands:
  // "000000005" gives 5.
  const auto nanoseconds = Number(stamp.substr(20, 9));
  if (!year || !month || !day || !hour || !minute || !second || !nanoseconds) return std::nullopt;
  std::tm utc{};
  // A std::tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11;
  // RecordedTimesLine adds the same amounts back.
  utc.tm_year = static_cast<int>(*year - 1900);
  utc.tm_mon = static_cast<int>(*month - 1);
  utc.tm_mday = static_cast<int>(*day);
  utc.tm_hour = static_cast<int>(*hour);
  utc.tm_min = static_cast<int>(*minute);
  utc.tm_sec = static_cast<int>(*second);
  times.FSize = *size;
  // The inverse of gmtime_r: mktime would take the fields as local time and shift the result by
  // the zone's offset.
  times.FSeconds = static_cast<std::int64_t>(::timegm(&utc));
  times.FNanoseconds = *nanoseconds;
  return times;
}

std::optional<TRecordedTimes> FileTimes(const std::string& APath) {
  struct stat st {};
  // Follows a symbolic link, so the size and time are those of the file it points to.
  if (::stat(APath.c_str(), &st) != 0) return std::nullopt;
  return TRecordedTimes{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}
