// --hmac-key-file: keyed hashes as passes of the report.
#include "CliKeyed.h"

#include <string_view>

#include "CliOptions.h"
#include "hash/IdHashHMAC.h"
#include "report/ReportAlgorithms.h"
#include "rtl/SysUtils.h"

namespace {

// The names -a takes that have a keyed hash, for the message that refuses one that has none.
std::string KeyedNames() {
  std::string names;
  for (const TKeyedAlgorithm& keyed : KeyedAlgorithms()) {
    if (!names.empty()) names += ',';
    names += keyed.FName;
  }
  return names;
}

// Looks the slot's algorithm up by name in the keyed table, for KeyedLabel and KeyedTag.
// KeyedPasses refuses an algorithm without a keyed hash with EUsage, so these two are for slots it
// has accepted; any other raises std::invalid_argument.
const TKeyedAlgorithm& KeyedOf(std::size_t ASlot) {
  const TKeyedAlgorithm* keyed = FindKeyedAlgorithm(ReportAlgorithms()[ASlot].FName);
  if (keyed == nullptr) throw std::invalid_argument("KeyedOf: no keyed hash");
  return *keyed;
}

}  // namespace

TReportPasses KeyedPasses(const TReportPasses& APasses, const TSharedKey& AKey,
                          const std::optional<TDigestKind>& ALength) {
  TReportPasses passes;
  for (std::size_t slot = 0; slot < kAlgorithmCount; ++slot) {
    if (!APasses[slot]) continue;
    const TReportAlgorithm& row = ReportAlgorithms()[slot];
    const TKeyedAlgorithm* keyed = FindKeyedAlgorithm(row.FName);
    const std::string name = StringToUTF8(std::u16string(row.FLabel.substr(0, row.FLabel.size() - 2)));
    if (keyed == nullptr) {
      throw EUsage{"HMAC is not defined on " + name + ": --hmac-key-file takes " + KeyedNames()};
    }
    // A FMaxKeySize of 0 means no limit. A key of exactly the limit passes: with 64, 64 bytes are
    // taken and 65 refused.
    if (keyed->FMaxKeySize != 0 && AKey->size() > keyed->FMaxKeySize) {
      throw EUsage{StringToUTF8(std::u16string(keyed->FLabel)) + " takes a key of at most " +
                   std::to_string(keyed->FMaxKeySize) + " bytes: the key file holds more"};
    }
    // Hex digits to bytes, two to one: 64 digits give 32. Slots that -l does not concern get 0.
    const std::size_t digestSize = ALength && ALength->FSlot == slot ? ALength->FHexLength / 2 : 0;
    // The pass holds its own share of the key, so the key outlives this call. It rewinds first
    // because another pass may have read the stream to its end.
    passes[slot] = [keyed, AKey, digestSize](TStream& AStream, const TPassThreads& /*AThreads*/) {
      AStream.SetPosition(0);
      return KeyedHashAsHex(*keyed, AKey->Bytes(), AStream, digestSize);
    };
  }
  return passes;
}

std::u16string KeyedLabel(std::size_t ASlot) { return std::u16string(KeyedOf(ASlot).FLabel) + u": "; }

std::string KeyedTag(std::size_t ASlot, std::size_t AHexLength) {
  const TReportAlgorithm& row = ReportAlgorithms()[ASlot];
  if (KeyedOf(ASlot).FMode == TKeyedMode::BLAKE2b) {
    std::string tag = "KEYED-" + std::string(row.FTag);
    // A hex digit is 4 bits: 64 digits that are not the row's default append "-256".
    if (AHexLength != row.FHexLength) tag += '-' + std::to_string(AHexLength * 4);
    return tag;
  }
  return "HMAC-" + std::string(row.FTag);
}
