// --hmac-key-file: the chosen algorithms' keyed hashes (HMAC, BLAKE2b's keyed mode) as passes of
// the report, so that files, folders, streams and -j run them as they run the plain ones.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "hash/IdSecureClear.h"
#include "report/FileReport.h"

// The key, shared by the passes of every file and cleared when the last of them is released.
using TSharedKey = std::shared_ptr<const TSecretBytes>;

// The keyed passes in place of APasses: the same slots, each the keyed hash of its algorithm with
// AKey (BLAKE2b at ALength's digest length when -l gave one). Raises EUsage, naming the algorithm,
// for one that has no keyed hash (CRC, MD2, MD4, BLAKE3, xxHash) and for a key longer than an
// algorithm takes (BLAKE2b: 64 bytes); no message shows the key.
TReportPasses KeyedPasses(const TReportPasses& APasses, const TSharedKey& AKey,
                          const std::optional<TDigestKind>& ALength);
// The listing's label of ASlot's keyed hash, colon and blank included: "HMAC-SHA-256: ".
std::u16string KeyedLabel(std::size_t ASlot);
// The tag of ASlot's keyed hash in BSD lines: "HMAC-SHA256", "KEYED-BLAKE2b-256" (AHexLength other
// than the row's own). No plain algorithm reads it, so that -c never takes a keyed value for a
// plain digest.
std::string KeyedTag(std::size_t ASlot, std::size_t AHexLength);
