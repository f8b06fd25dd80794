// The algorithms of quorvelhash-cli's -a and -l.
#include "CliAlgorithms.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "CliOptions.h"
#include "report/AlgorithmLookup.h"

std::string AlgorithmNames() {
  std::string names;
  for (const auto& algorithm : ReportAlgorithms()) {
    if (!names.empty()) names += ',';
    names += algorithm.FName;
  }
  return names;
}

// -l BITS of the row whose length is a parameter (BLAKE2b): a multiple of 8 up to its own length.
TDigestKind VariableKind(std::string_view ALength) {
  std::size_t bits = 0;
  const auto [end, error] = std::from_chars(ALength.data(), ALength.data() + ALength.size(), bits);
  const std::optional<std::size_t> variable = VariableLengthSlot();
  const auto kind = variable && error == std::errc() && end == ALength.data() + ALength.size() && bits % 8 == 0
                        ? KindOf(*variable, bits / 4)
                        : std::nullopt;
  if (!kind) {
    throw EUsage{"invalid --length '" + std::string(ALength) + "' (a multiple of 8 from 8 to " +
                 std::to_string(variable ? ReportAlgorithms()[*variable].FHexLength * 4 : 0) + ")"};
  }
  return *kind;
}

namespace {

// One name of -a: a row's name, or a name it is read by as a tag ("sha2-256", cksum's "crc32b"); with
// --length BITS also a family ("sha2", "sha3", "blake2b") with that length, as cksum names them.
TDigestKind ParseAlgorithm(std::string_view AName, std::string_view ALength) {
  const auto unknown = [&] {
    return EUsage{"unknown algorithm '" + std::string(AName) + "' (choose from " + AlgorithmNames() + ")"};
  };
  std::optional<std::size_t> slot = SlotForName(AName);
  if (!slot && !ALength.empty()) {
    slot = SlotForFamily(AName, ALength);
    if (!slot && SlotForTag(AName)) slot = SlotForTag(AName);  // checked against the length below
    if (!slot) {
      throw EUsage{"no algorithm '" + std::string(AName) + "' of " + std::string(ALength) + " bits (choose from " +
                   AlgorithmNames() + ")"};
    }
  }
  if (!slot && (AName.empty() || !SlotForTag(AName))) {
    if (SlotForFamily(AName, "256") || SlotForFamily(AName, "512")) {
      throw EUsage{"algorithm '" + std::string(AName) + "' needs --length (the digest length in bits)"};
    }
    throw unknown();
  }
  if (!slot) slot = SlotForTag(AName);
  if (HasVariableLength(ReportAlgorithms()[*slot]) && !ALength.empty()) return VariableKind(ALength);
  if (!ALength.empty() && std::to_string(ReportAlgorithms()[*slot].FHexLength * 4) != ALength) {
    throw EUsage{"--length " + std::string(ALength) + " does not fit " + std::string(ReportAlgorithms()[*slot].FName)};
  }
  return OwnKind(*slot);
}

}  // namespace

TReportPasses ParseAlgorithms(std::string_view AList, std::string_view ALength) {
  TReportPasses passes;
  std::size_t start = 0;
  while (start <= AList.size()) {
    std::size_t end = AList.find(',', start);
    if (end == std::string_view::npos) end = AList.size();
    const TDigestKind kind = ParseAlgorithm(AList.substr(start, end - start), ALength);
    passes[kind.FSlot] = PassOfKind(kind);
    start = end + 1;
  }
  return passes;
}
