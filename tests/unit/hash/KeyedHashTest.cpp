// Keyed hashing: HMAC against the RFC 2202 and RFC 4231 cases and against OpenSSL's HMAC() for every
// algorithm it is defined on, across the key and message lengths around each block; BLAKE2b's keyed
// mode against Python's hashlib and OpenSSL's BLAKE2BMAC. Each through a stream that lends its
// memory and one read in pieces of random size, the engine's two ways of taking input; the openssl
// tool on a file; key files read and refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "hash/IdHashBLAKE2.h"
#include "hash/IdHashHMAC.h"
#include "hash/IdKeyFile.h"
#include "hash/IdPrefixedStream.h"
#include "report/ReportAlgorithms.h"
#include "rtl/Classes.h"
#include "rtl/FileStream.h"
#include "rtl/SysUtils.h"
#include "support/Oracles.h"
#include "support/Paths.h"
#include "support/TestFiles.h"
#include "support/TestStreams.h"
#include "support/Vectors.h"

namespace {

const TKeyedAlgorithm& Row(std::string_view AName) {
  const TKeyedAlgorithm* row = FindKeyedAlgorithm(AName);
  if (row == nullptr) throw std::runtime_error("no keyed hash for " + std::string(AName));
  return *row;
}

// The keyed hash of AData in memory (lent) and read in pieces of 1 to 97 bytes; both must agree.
std::string Keyed(const TKeyedAlgorithm& AAlgorithm, const TBytes& AKey, const TBytes& AData,
                  std::size_t ADigestSize = 0) {
  TPointerStream lent(AData);
  const std::string inMemory = Narrow(KeyedHashAsHex(AAlgorithm, AKey, lent, ADigestSize));
  TChoppyStream choppy(AData, AData.size() * 31 + AKey.size(), 97);
  const std::string inPieces = Narrow(KeyedHashAsHex(AAlgorithm, AKey, choppy, ADigestSize));
  EXPECT_EQ(inMemory, inPieces) << AAlgorithm.FName << ": lent and read differ";
  return inMemory;
}

// The lengths around a block of ABlock bytes: none, one, and one either side of one and two blocks.
std::vector<std::size_t> AroundBlock(std::size_t ABlock) {
  return {0, 1, ABlock - 1, ABlock, ABlock + 1, 2 * ABlock - 1, 2 * ABlock, 2 * ABlock + 1, 1000};
}

std::string OpenSSLName(std::string_view AName) { return ToUpper(std::string(AName)); }

// The first word the command prints, in upper case ("" when it fails).
std::string FirstWord(const std::string& ACommand) {
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (pipe == nullptr) return {};
  std::array<char, 512> line{};
  std::string word;
  if (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) std::istringstream(line.data()) >> word;
  return ::pclose(pipe) == 0 ? ToUpper(word) : std::string();
}

}  // namespace

// hmac_rfc.txt: "ALGO KEYHEX DATAHEX MAC"; a truncated case's MAC is the prefix the RFC prints.
TEST(KeyedHash, RFC2202AndRFC4231Cases) {
  std::ifstream in(DataPath("hmac_rfc.txt"));
  std::set<std::string> algorithms;
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string algorithm, key, data, mac;
    fields >> algorithm >> key >> data >> mac;
    const std::string got = Keyed(Row(algorithm), FromHex(key), FromHex(data));
    EXPECT_EQ(got.substr(0, mac.size()), ToUpper(mac)) << line;
    algorithms.insert(algorithm);
    ++count;
  }
  EXPECT_EQ(count, 2 * 7 + 4 * 7);
  EXPECT_EQ(algorithms, (std::set<std::string>{"md5", "sha1", "sha224", "sha256", "sha384", "sha512"}));
}

// Keys of 0, 1, B-1, B, B+1 and 200 bytes (longer than every block, so hashed first) with messages
// around one and two blocks, for every HMAC row: SHA-3's B is its rate, as OpenSSL's.
TEST(KeyedHash, EveryHmacAgreesWithOpenSSL) {
  int rows = 0;
  for (const TKeyedAlgorithm& row : KeyedAlgorithms()) {
    if (row.FMode != TKeyedMode::Hmac) continue;
    ++rows;
    const std::size_t b = row.FBlockSize;
    for (const std::size_t keyLength : {std::size_t{0}, std::size_t{1}, b - 1, b, b + 1, std::size_t{200}}) {
      const TBytes key = RandomBytes(keyLength, keyLength + 1);
      for (const std::size_t length : AroundBlock(b)) {
        const TBytes data = RandomBytes(length, length + 7);
        EXPECT_EQ(Keyed(row, key, data), oracle::Hmac(OpenSSLName(row.FName).c_str(), key, data))
            << row.FName << ": key " << keyLength << " bytes, message " << length;
      }
    }
  }
  EXPECT_EQ(rows, 11);
}

// The message is the stream from its position on, and the position ends after it; a stream of no
// known length (a pipe claims the largest size) is read to its end; a failing read passes through.
TEST(KeyedHash, HashesFromThePositionAndPassesReadErrorsOn) {
  const TKeyedAlgorithm& sha256 = Row("sha256");
  const TBytes key = Bytes("key");
  const TBytes data = RandomBytes(300, 3);
  TPointerStream stream(data);
  stream.SetPosition(100);
  EXPECT_EQ(Narrow(KeyedHashAsHex(sha256, key, stream)), oracle::Hmac("SHA256", key, std::span(data).subspan(100)));
  EXPECT_EQ(stream.Position(), 300);

  TChoppyStream pipe(data, 4);
  pipe.ClaimSize(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Narrow(KeyedHashAsHex(sha256, key, pipe)), oracle::Hmac("SHA256", key, data));

  TChoppyStream failing(data, 5);
  failing.FailAfter(150);
  EXPECT_THROW(KeyedHash(sha256, key, failing), EReadError);
}

// The row of each algorithm of the report that has a keyed hash, found by its -a name in any case;
// its digest is the report's length. The others have none.
TEST(KeyedHash, TheTableNamesTheReportsAlgorithms) {
  std::set<std::string_view> keyed;
  for (const TKeyedAlgorithm& row : KeyedAlgorithms()) {
    const auto report = std::find_if(kReportAlgorithms.begin(), kReportAlgorithms.end(),
                                     [&](const TReportAlgorithm& AReport) { return AReport.FName == row.FName; });
    ASSERT_NE(report, kReportAlgorithms.end()) << row.FName;
    EXPECT_EQ(report->FHexLength, 2 * row.FDigestSize) << row.FName;
    EXPECT_EQ(row.FHash != nullptr, row.FMode == TKeyedMode::Hmac) << row.FName;
    TPointerStream empty(std::span<const std::uint8_t>{});
    EXPECT_EQ(KeyedHash(row, {}, empty).size(), row.FDigestSize) << row.FName;
    keyed.insert(row.FName);
  }
  EXPECT_EQ(keyed.size(), 12u);
  EXPECT_EQ(FindKeyedAlgorithm("SHA3-256"), FindKeyedAlgorithm("sha3-256"));
  for (const char* name : {"crc16", "crc32", "md2", "md4", "crc32c", "blake3", "xxh3", "xxh128", "xxh64", "xxh32", ""})
    EXPECT_EQ(FindKeyedAlgorithm(name), nullptr) << name;
}

// blake2b_keyed.txt: "SIZE KEYHEX LENGTH DIGEST" over the bytes i mod 251, from hashlib.blake2b(key=).
TEST(KeyedHash, BLAKE2bKeyedAgreesWithPython) {
  std::ifstream in(DataPath("blake2b_keyed.txt"));
  std::set<std::size_t> sizes;
  std::set<std::size_t> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::size_t size = 0;
    std::size_t length = 0;
    std::string key, digest;
    fields >> size >> key >> length >> digest;
    TBytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i % 251);
    EXPECT_EQ(Keyed(Row("blake2b"), FromHex(key), data, size), ToUpper(digest)) << line.substr(0, 80);
    sizes.insert(size);
    keys.insert(key.size() / 2);
  }
  EXPECT_EQ(sizes.size(), 64u);
  EXPECT_EQ(keys.size(), 64u);
}

// Around the 128-byte block with OpenSSL's BLAKE2BMAC, on every path of the compression. A stream
// that claims bytes and delivers none is the empty message, whose only block is the key's.
TEST(KeyedHash, BLAKE2bKeyedAgreesWithOpenSSLOnEveryPath) {
  for (const auto& path : SupportedPaths("blake2b")) {
    const TScopedPath scoped(path);
    for (const std::size_t keyLength : {1, 32, 63, 64}) {
      const TBytes key = RandomBytes(keyLength, keyLength);
      for (const std::size_t size : {1, 20, 64}) {
        for (const std::size_t length : AroundBlock(128)) {
          const TBytes data = RandomBytes(length, length + 1);
          EXPECT_EQ(Keyed(Row("blake2b"), key, data, size), oracle::Blake2bMac(key, data, size))
              << path.FName << ": key " << keyLength << ", digest " << size << ", message " << length;
        }
        TChoppyStream shrunk(TBytes{}, 1);
        shrunk.ClaimSize(10);
        TIdHashBLAKE2b hash(size, key);
        EXPECT_EQ(ToHex(hash.HashStream(shrunk)), oracle::Blake2bMac(key, {}, size));
      }
    }
  }
  // No key is the unkeyed hash, whose digests the BLAKE2b tests hold.
  const TBytes data = Bytes("abc");
  EXPECT_EQ(ToHex(TIdHashBLAKE2b(64, {}).HashBytes(data)), ToHex(TIdHashBLAKE2b(64).HashBytes(data)));
}

// A key BLAKE2b cannot take, and a digest length an algorithm does not have, are refused; the
// message names the limit and never the key.
TEST(KeyedHash, RefusesWhatTheAlgorithmCannotTakeWithoutShowingTheKey) {
  const TBytes secret = Bytes(std::string(65, 'S'));
  const TBytes data = Bytes("abc");
  TPointerStream stream(data);
  const auto expectRefused = [&](const TKeyedAlgorithm& ARow, std::size_t ADigestSize) {
    try {
      KeyedHash(ARow, secret, stream, ADigestSize);
      ADD_FAILURE() << ARow.FName << " took a digest of " << ADigestSize;
    } catch (const EArgumentOutOfRangeException& e) {
      EXPECT_EQ(std::string(e.what()).find("SSS"), std::string::npos) << e.what();
    }
  };
  expectRefused(Row("blake2b"), 0);
  EXPECT_THROW(TIdHashBLAKE2b(64, secret), EArgumentOutOfRangeException);
  const TBytes key(64, 1);
  EXPECT_THROW(KeyedHash(Row("blake2b"), key, stream, 65), EArgumentOutOfRangeException);
  expectRefused(Row("sha256"), 16);
  EXPECT_EQ(KeyedHash(Row("sha256"), secret, stream, 32).size(), 32u);
}

// The openssl tool on a file of 1 MiB and a few bytes, read by the engine from the file: openssl
// dgst -hmac for a few HMACs, openssl mac for keyed BLAKE2b.
TEST(KeyedHash, AgreesWithTheOpenSSLToolOnAFile) {
  const TTempDir dir;
  const std::string file = dir.File("message.bin");
  dir.Write("message.bin", RandomBytes((1 << 20) + 13, 11));
  const TBytes key = Bytes("quorvel-key");
  const auto keyed = [&](std::string_view AName, std::size_t ADigestSize) {
    TFileStream stream(UTF8ToString(file));
    return Narrow(KeyedHashAsHex(Row(AName), key, stream, ADigestSize));
  };
  for (const char* name : {"md5", "sha1", "sha256", "sha512", "sha3-256", "sm3"}) {
    EXPECT_EQ(keyed(name, 0), FirstWord(std::string("openssl dgst -r -") + name + " -hmac quorvel-key '" + file + "'"))
        << name;
  }
  EXPECT_EQ(keyed("blake2b", 40),
            FirstWord("openssl mac -macopt hexkey:" + ToHex(key) + " -macopt size:40 -in '" + file + "' BLAKE2BMAC"));
}

// A key file's bytes exactly, a final line feed included, from a file or a pipe (read in pieces,
// past its first buffer).
TEST(KeyFile, ReadsTheBytesOfAFileOrAPipe) {
  const TTempDir dir;
  const TBytes key = Bytes("secret\n");
  const TSecretBytes read = ReadKeyFile(UTF8ToString(dir.Write("key", key)));
  EXPECT_EQ(TBytes(read.Bytes().begin(), read.Bytes().end()), key);

  const TBytes longKey = RandomBytes(10000, 9);
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  std::thread writer([&] {
    EXPECT_EQ(::write(ends[1], longKey.data(), longKey.size()), static_cast<ssize_t>(longKey.size()));
    ::close(ends[1]);
  });
  const TSecretBytes fromPipe = ReadKeyFile(UTF8ToString("/proc/self/fd/" + std::to_string(ends[0])));
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(TBytes(fromPipe.Bytes().begin(), fromPipe.Bytes().end()), longKey);
}

// Each file that holds no key is refused with its own error, naming the file and never its bytes.
TEST(KeyFile, RefusesWhatHoldsNoKey) {
  const TTempDir dir;
  dir.Write("empty", {});
  dir.Write("large", TBytes(static_cast<std::size_t>(kMaxKeyFileSize) + 1, 'S'));
  dir.Write("limit", TBytes(static_cast<std::size_t>(kMaxKeyFileSize), 'S'));
  EXPECT_EQ(ReadKeyFile(UTF8ToString(dir.File("limit"))).size(), static_cast<std::size_t>(kMaxKeyFileSize));
  dir.Write("unreadable", Bytes("SSSS"));
  ::chmod(dir.File("unreadable").c_str(), 0);

  // The file, whether it cannot be opened (EFOpenError) or holds no key (EKeyFileError), and a
  // part of the message.
  struct TCase {
    std::string FFile;
    bool FOpenError;
    std::string FMessage;
  };
  std::vector<TCase> cases = {
      {dir.File("missing"), true, "No such file or directory"}, {dir.Path(), true, "Is a directory"},
      {"/dev/zero", true, "not a regular file or a pipe"},      {dir.File("empty"), false, "is empty"},
      {dir.File("large"), false, "larger than 1 MiB"},
  };
  if (::geteuid() != 0) cases.push_back({dir.File("unreadable"), true, "Permission denied"});  // root reads it
  for (const TCase& c : cases) {
    try {
      ReadKeyFile(UTF8ToString(c.FFile));
      ADD_FAILURE() << c.FFile << " was read";
    } catch (const Exception& e) {
      const std::string message = e.what();
      EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, c.FOpenError) << message;
      EXPECT_EQ(dynamic_cast<const EKeyFileError*>(&e) != nullptr, !c.FOpenError) << message;
      EXPECT_NE(message.find(c.FMessage), std::string::npos) << message;
      EXPECT_NE(message.find(c.FFile), std::string::npos) << message;
      EXPECT_EQ(message.find("SS"), std::string::npos) << message;
    }
  }
}

// The prefix and the rest read, lent and sought across their boundary as one stream.
TEST(PrefixedStream, ReadsThePrefixThenTheRest) {
  const TBytes prefix = Bytes("0123");
  for (const bool lend : {false, true}) {
    TChoppyStream restStream(Bytes("xx456789"), 2, 3, lend);
    restStream.SetPosition(2);
    TPrefixedStream stream(prefix, restStream);
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.CanLend(), lend);
    std::string text;
    const auto take = [&] {
      text.clear();
      for (;;) {
        std::array<char, 5> buffer{};
        if (lend) {
          const auto view = stream.Lend(5);
          if (view.empty()) break;
          text.append(view.begin(), view.end());
        } else {
          const std::int64_t got = stream.Read(buffer.data(), 5);
          if (got == 0) break;
          text.append(buffer.data(), static_cast<std::size_t>(got));
        }
      }
    };
    take();
    EXPECT_EQ(text, "0123456789");
    stream.SetPosition(2);
    take();
    EXPECT_EQ(text, "23456789");
    stream.SetPosition(6);
    take();
    EXPECT_EQ(text, "6789");
  }
}
