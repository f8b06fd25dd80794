// The algorithms of the report in slot order.
#include "ReportAlgorithms.h"

#include <memory>

#include "hash/IdHashCRC.h"
#include "hash/IdHashMessageDigest.h"
#include "hash/IdHashSHA.h"
#include "rtl/Classes.h"

namespace {

// Computes the hex digest of a stream with one function per algorithm and lists these functions in
// a table. Each function only picks the engine class; the template they share makes a new engine
// for the call, rewinds the stream and hashes it, so no engine state passes from one call to the
// next and the stream's position on entry does not matter. The engine is freed even when the
// stream throws.
template <class THash>
std::u16string HashWholeStream(TStream& AStream) {
  const auto hash = std::make_unique<THash>();
  AStream.SetPosition(0);
  return hash->HashStreamAsHex(AStream);
}

}  // namespace

std::u16string HashCRC16(TStream& AStream) { return HashWholeStream<TIdHashCRC16>(AStream); }
std::u16string HashCRC32(TStream& AStream) { return HashWholeStream<TIdHashCRC32>(AStream); }
std::u16string HashMD2(TStream& AStream) { return HashWholeStream<TIdHashMessageDigest2>(AStream); }
std::u16string HashMD4(TStream& AStream) { return HashWholeStream<TIdHashMessageDigest4>(AStream); }
std::u16string HashMD5(TStream& AStream) { return HashWholeStream<TIdHashMessageDigest5>(AStream); }
std::u16string HashSHA1(TStream& AStream) { return HashWholeStream<TIdHashSHA1>(AStream); }
std::u16string HashSHA224(TStream& AStream) { return HashWholeStream<TIdHashSHA224>(AStream); }
std::u16string HashSHA256(TStream& AStream) { return HashWholeStream<TIdHashSHA256>(AStream); }
std::u16string HashSHA384(TStream& AStream) { return HashWholeStream<TIdHashSHA384>(AStream); }
std::u16string HashSHA512(TStream& AStream) { return HashWholeStream<TIdHashSHA512>(AStream); }

const std::array<TReportAlgorithm, kAlgorithmCount>& ReportAlgorithms() {
  // Built on the first call, which C++ makes thread-safe for a local static, and alive until the
  // program ends, so callers may keep the reference.
  static const std::array<TReportAlgorithm, kAlgorithmCount> algorithms = {{
      {u"CRC16: ", "crc16", &HashCRC16, "CRC16", 4},
      {u"CRC32: ", "crc32", &HashCRC32, "CRC32", 8},
      {u"MD2: ", "md2", &HashMD2, "MD2", 32},
      {u"MD4: ", "md4", &HashMD4, "MD4", 32},
      {u"MD5: ", "md5", &HashMD5, "MD5", 32},
      {u"SHA-1: ", "sha1", &HashSHA1, "SHA1", 40},
      {u"SHA-224: ", "sha224", &HashSHA224, "SHA224", 56},
      {u"SHA-256: ", "sha256", &HashSHA256, "SHA256", 64},
      {u"SHA-384: ", "sha384", &HashSHA384, "SHA384", 96},
      {u"SHA-512: ", "sha512", &HashSHA512, "SHA512", 128},
  }};
  return algorithms;
}
