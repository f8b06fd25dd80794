// Whether the digests of a checksum entry belong to a file: one answer for checking checksum files,
// for comparing files with one expected digest and for comparing a pasted checksum with a report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChecksumEntry.h"
#include "report/FileReport.h"

// What is known of one file: its values by slot (an empty value is not known yet) and its size
// (none: not known, and then a listed size is not compared). A value's kind is its slot and its
// length: a row whose length is a parameter may hold a value of another length than its own.
struct TFileValues {
  TReportValues FValues;
  std::optional<std::int64_t> FSize;
};

// The passes that compute AKinds' values, each in its slot.
TReportPasses PassesFor(const std::vector<TDigestKind>& AKinds);

// Works out the values of AKinds (none of them known yet) in one reading of the file, stores each
// in its slot of VKnown and sets VKnown.FSize. It raises what opening and hashing the file raise
// (EAbort on cancel); the matcher lets that pass.
using TComputeValues = std::function<void(const std::vector<TDigestKind>& AKinds, TFileValues& VKnown)>;

struct TDigestMatch {
  bool FMatch = false;
  // On a match: for each digest of the entry, the slot whose value it equals.
  std::vector<std::size_t> FSlots;
  // On no match: the index in the entry of the first digest that matched no value (none when the
  // listed size differed first).
  std::optional<std::size_t> FMismatch;
  bool FSizeDiffers = false;
};

// Compares AEntry's digests with the file's values. Values that VKnown holds are taken as they are
// (a finished report); only those missing are computed, through ACompute (none: a missing value
// simply does not match). A digest that several algorithms may have made is tried in its slots'
// order: the first missing one computed alone, so that an MD5 file is read once (ACompute may
// compute others at that reading too), and on a mismatch every other one still missing at one
// more reading (MD2, thirty times slower, only for a file of at
// most 1 KiB unless it is the digest's one algorithm). An entry of several digests (a listing
// block) has every missing value computed in one reading, and matches when all of them do and its
// size, if listed and known, is the file's. A digest is only ever compared with a value of its own
// length: one of a row whose length is a parameter (a BLAKE2b-256 digest) has its slot's value of
// another length computed anew at its own.
// AFirst: the candidate to try first when it is one of a single digest's (the one the lines before
// in the same checksum file matched: a list is written by one tool); the others follow in their
// order. What matches, and so the verdict, is the same whichever is tried first.
TDigestMatch MatchDigests(const TSumEntry& AEntry, TFileValues& VKnown, const TComputeValues& ACompute = {},
                          std::optional<std::size_t> AFirst = std::nullopt);
