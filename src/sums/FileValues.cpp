// A named file opened and hashed.
#include "FileValues.h"

#include <algorithm>
#include <memory>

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
    const bool own = std::any_of(ARequest.FStreamPasses.begin(), ARequest.FStreamPasses.end(),
                                 [](const THashPass& APass) { return bool(APass); });
    hashed.FStream = true;
    hashed.FSize = ComputeStreamReport(*stream, own ? ARequest.FStreamPasses : ARequest.FPasses,
                                       ARequest.FConcurrentPasses, VValues);
    return hashed;
  }
  TReportOptions options;
  options.FPasses = ARequest.FPasses;
  options.FConcurrentPasses = ARequest.FConcurrentPasses;
  options.FSharedThreads = ARequest.FSharedThreads;
  options.FCancel = ARequest.FCancel;
  options.FOnProgress = ARequest.FOnProgress;
  options.FOneReading = ARequest.FOneReading;
  options.FBeside = ARequest.FBeside;
  // Opened once: the report takes the stream already open.
  options.FOpenStream = [&stream](const std::u16string&) -> std::unique_ptr<TStream> { return std::move(stream); };
  hashed.FSize = ComputeFileReport(name, VValues, options);
  return hashed;
}
