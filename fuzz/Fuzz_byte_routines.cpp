// HexOfBytes and ReadBytes with arbitrary indexes and counts: they either do what a simple model
// says or raise EArgumentOutOfRangeException; they never touch memory outside their buffers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

#include "hash/IdGlobal.h"
#include "hash/IdStreamVCL.h"
#include "rtl/Classes.h"
#include "support/Vectors.h"

namespace {

// Aborting is what the fuzzer records as a crash. Being no exception, it also passes the catch
// blocks of the two checks below, and since it never returns, the code after a failed test may
// rely on the condition tested.
[[noreturn]] void Fail(const char* AWhat) {
  std::fprintf(stderr, "%s\n", AWhat);
  std::abort();
}

// The model: a negative length means up to the end, and an index at or past the end gives an empty
// string. With 10 bytes and index 4, length -1 renders 6 bytes and length 3 renders 3; index 12
// renders none.
void CheckHexOfBytes(const TBytes& ABuffer, std::int64_t ALength, std::int64_t AIndex) {
  try {
    const std::string got = Narrow(HexOfBytes(ABuffer, ALength, AIndex));
    // Has to come before the subtraction below, which would overflow for an index near the lowest
    // 64-bit value.
    if (AIndex < 0) Fail("HexOfBytes accepted a negative index");
    const auto size = static_cast<std::int64_t>(ABuffer.size());
    std::int64_t count = AIndex < size ? size - AIndex : 0;
    if (ALength >= 0) count = std::min(count, ALength);
    const std::string want =
        count > 0 ? ToHex(std::span(ABuffer.data() + AIndex, static_cast<std::size_t>(count))) : std::string();
    if (got != want) Fail("HexOfBytes rendered other bytes");
  } catch (const EArgumentOutOfRangeException&) {
    if (AIndex >= 0) Fail("HexOfBytes refused a valid index");
  }
}

// ABuffer is taken by value, so ReadBytes resizes a copy of its own; a second copy, before, keeps
// the old contents for comparison.
void CheckReadBytes(const TBytes& AData, std::int64_t APosition, TBytes ABuffer, std::int32_t ACount,
                    std::int32_t AOffset) {
  TMemoryStream stream;
  stream.Write(AData.data(), static_cast<std::int64_t>(AData.size()));
  stream.SetPosition(APosition);
  const TBytes before = ABuffer;
  try {
    const std::int32_t got = TIdStreamHelperVCL::ReadBytes(stream, ABuffer, ACount, AOffset);
    // Tested ahead of the early return, so a negative offset must raise even when the count is
    // zero.
    if (AOffset < 0) Fail("ReadBytes accepted a negative offset");
    // The position may lie past the end of the data, which leaves nothing to read, not a negative
    // rest.
    const std::int64_t rest = std::max<std::int64_t>(0, static_cast<std::int64_t>(AData.size()) - APosition);
    const std::int64_t asked = ACount < 0 ? rest : ACount;
    if (asked <= 0) {
      if (got != 0 || ABuffer != before) Fail("ReadBytes read although nothing was asked");
      return;
    }
    const std::int64_t want = std::min(asked, rest);
    if (got != want) Fail("ReadBytes delivered a wrong count");
    // The buffer grows to the offset plus the count asked for, not the count delivered: 10 bytes,
    // offset 8, 20 asked and 5 left give a size of 28. The sum is taken in 64 bits.
    if (static_cast<std::int64_t>(ABuffer.size()) !=
        std::max<std::int64_t>(static_cast<std::int64_t>(before.size()), AOffset + asked)) {
      Fail("ReadBytes sized the buffer wrongly");
    }
    // Without got > 0, a position past the end would form an iterator outside AData.
    if (got > 0 && !std::equal(ABuffer.begin() + AOffset, ABuffer.begin() + AOffset + got, AData.begin() + APosition)) {
      Fail("ReadBytes put other bytes into the buffer");
    }
    // Only old bytes are compared: when the offset lies beyond the old end, the gap between them
    // goes unchecked.
    if (!std::equal(before.begin(),
                    before.begin() + std::min<std::int64_t>(AOffset, static_cast<std::int64_t>(before.size())),
                    ABuffer.begin())) {
      Fail("ReadBytes changed bytes before the offset");
    }
  } catch (const EArgumentOutOfRangeException&) {
    if (AOffset >= 0) Fail("ReadBytes refused a valid offset");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  FuzzedDataProvider input(AData, ASize);
  // The order and ranges of these calls decide how an input is decoded, so changing them gives
  // saved corpus inputs another meaning.
  auto length = input.ConsumeIntegralInRange<std::int64_t>(-3, 600);
  auto index = input.ConsumeIntegralInRange<std::int64_t>(-3, 600);
  const auto position = input.ConsumeIntegralInRange<std::int64_t>(0, 600);
  auto count = input.ConsumeIntegralInRange<std::int32_t>(-3, 600);
  auto offset = input.ConsumeIntegralInRange<std::int32_t>(-3, 600);
  const auto bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 600);
  // Now and then values from the whole range: any index and length for HexOfBytes, which
  // allocates only what it renders; for ReadBytes only negative ones, since a large positive count
  // or offset grows the buffer to their sum by contract.
  switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 1:
      length = input.ConsumeIntegral<std::int64_t>();
      index = input.ConsumeIntegral<std::int64_t>();
      break;
    case 2:
      count = input.ConsumeIntegralInRange<std::int32_t>(std::numeric_limits<std::int32_t>::min(), -1);
      break;
    case 3:
      offset = input.ConsumeIntegralInRange<std::int32_t>(std::numeric_limits<std::int32_t>::min(), -1);
      break;
    default:
      break;
  }
  // Comes last because it takes every byte the choices above have left.
  const TBytes data = input.ConsumeRemainingBytes<std::uint8_t>();

  CheckHexOfBytes(data, length, index);
  TBytes buffer(bufferSize, 0xA5);
  CheckReadBytes(data, position, buffer, count, offset);
  return 0;
}
