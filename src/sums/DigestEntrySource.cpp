// Files compared with one digest.
#include "DigestEntrySource.h"

#include <utility>

TDigestEntrySource::TDigestEntrySource(std::vector<std::string> AFiles, bool ARecursive, TSumDigest ADigest)
    : FWalk(std::move(AFiles), ARecursive), FDigest(std::move(ADigest)) {}

std::optional<TCheckItem> TDigestEntrySource::Next() {
  auto walked = FWalk.Next();
  if (!walked) return std::nullopt;
  TCheckItem item;
  item.FEntry.FFormat = TSumFormat::Bare;
  item.FEntry.FName = walked->FName;
  // Copied rather than moved, since each later call needs the same digest again.
  item.FEntry.FDigests = {FDigest};
  // A running number stands in for a line number: the first entry gets 1, and one that carries an
  // error takes a number too.
  item.FEntry.FLine = ++FCount;
  item.FUnreadable = walked->FError;
  item.FInOrder = IsNamedStream(*walked);
  return item;
}
