// Every algorithm of the registration (kReportAlgorithms) as the tests check it: its engine, the
// step that engine runs on, and a result computed without the engine. The differential fuzz target,
// the fault-injection test and the digest tests all iterate this one table.
//
// Adding an algorithm: after its row in kReportAlgorithms, one row in kOracles (AlgorithmOracles.cpp).
// OracleTableGaps() names a registered algorithm without one, and the test that reads it fails.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hash/IdHash.h"
#include "report/ReportAlgorithms.h"

struct TCheckedAlgorithm {
  const TReportAlgorithm* FRow;  // its registration: -a name (FName), tag, digest length
  std::string_view FStep;        // the dispatcher its engine's step goes through (AllDispatchers)
  std::unique_ptr<TIdHash> (*FCreate)();
  // The upper-case hex HashStreamAsHex gives, from OpenSSL, zlib, ISA-L, libxxhash or a plain
  // implementation written from the standard: never from the engine.
  std::string (*FExpected)(std::span<const std::uint8_t> AData);

  std::string_view Name() const { return FRow->FName; }
  // A name GoogleTest accepts for a case: the tag with '_' for '-' ("SHA3_256", "BLAKE2b").
  std::string TestName() const;
};

// GoogleTest prints a case of a parameterised test by its -a name.
void PrintTo(const TCheckedAlgorithm& AAlgorithm, std::ostream* AOut);

// The algorithms of kReportAlgorithms, in its order, each with its row of kOracles; a registered
// algorithm that has none is left out (OracleTableGaps).
const std::vector<TCheckedAlgorithm>& CheckedAlgorithms();
// What keeps the table above from matching the registration: a registered algorithm without a row
// of kOracles, a row of kOracles that names no registered algorithm, a step that no dispatcher has.
// Empty when they match.
std::vector<std::string> OracleTableGaps();
