// A named file opened and hashed.
#include "FileValues.h"

#include <algorithm>
#include <memory>

#include "DigestMatch.h"
#include "report/StreamReport.h"
#include "rtl/SysUtils.h"

THashedValues HashFileValues(const std::string& AName, const THashRequest& ARequest, TReportValues& VValues) {
  const std::u16string name = UTF8ToString(AName);
  std::unique_ptr<TFileStream> stream =
      AName == "-" && (ARequest.FKinds & fkStream) != 0
          ? TFileStream::StandardInput()
          : std::make_unique<TFileStream>(name, ARequest.FKinds | fkStatusCheckedAfter);
  THashedValues hashed;
  if (stream->IsStream()) {
    hashed.FStream = true;
    hashed.FSize = ComputeStreamReport(
        *stream, !ARequest.FStreamKinds.empty() ? PassesFor(ARequest.FStreamKinds) : ARequest.FPasses,
        ARequest.FConcurrentPasses, VValues);
    return hashed;
  }
  // Each member named: the default passes (all of the window's) are not made only to be replaced.
  TReportOptions options{.FPasses = ARequest.FPasses,
                         .FOnProgress = ARequest.FOnProgress,
                         .FCancel = ARequest.FCancel,
                         .FOpenStream = {},
                         .FConcurrentPasses = ARequest.FConcurrentPasses,
                         .FSharedThreads = ARequest.FSharedThreads,
                         .FOneReading = ARequest.FOneReading,
                         .FBeside = ARequest.FBeside};
  // Opened once: the report takes the stream already open.
  options.FOpenStream = [&stream](const std::u16string&) -> std::unique_ptr<TStream> { return std::move(stream); };
  hashed.FSize = ComputeFileReport(name, VValues, options);
  return hashed;
}
