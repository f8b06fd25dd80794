// SM3: the two examples of the standard on every path. OpenSSL at every length around the block
// edges, through streams of every read size, ranges and read errors are checked for every block
// digest alike in DigestTest.cpp.
#include <gtest/gtest.h>

#include <string>

#include "hash/IdHashSM3.h"
#include "support/Paths.h"
#include "support/Vectors.h"

TEST(SM3, TheStandardsExamplesOnEveryPath) {
  std::string abcd16;
  for (int i = 0; i < 16; ++i) abcd16 += "abcd";
  const TVector examples[] = {
      {"abc", Bytes("abc"), "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0"},
      {"16 x abcd", Bytes(abcd16), "DEBE9FF92275B8A138604889C18E5A4D6FDB70E5387E5765293DCBA39C0C5732"},
  };
  for (const auto& path : SupportedPaths("sm3")) {
    const TScopedPath scoped(path);
    for (const auto& v : examples) {
      EXPECT_EQ(Narrow(TIdHashSM3().HashBytesAsHex(v.FInput)), v.FExpected) << v.FSource << " " << path.FName;
    }
  }
}
