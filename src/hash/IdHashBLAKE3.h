// BLAKE3 in its hash mode with the 256-bit output: 1 KiB chunks, each compressed block by block,
// joined pairwise by parent nodes into a binary tree whose left subtrees are full.
#pragma once

#include <cstdint>

#include "IdHash.h"
#include "rtl/ThreadBudget.h"

class TIdHashBLAKE3 : public TIdHashNativeAndIntF {
public:
  TIdHashBLAKE3();
  static bool IsIntfAvailable() { return false; }
  static bool IsAvailable() { return IsIntfAvailable(); }

  // How many threads (the caller's among them) may share the chunks of one large input; 1 by
  // default, and anything below 1 counts as 1. At most one a processor the process may run on;
  // given all of them (and no budget), two to seven processors get two threads each, up to eight.
  // The digest does not depend on it.
  void SetThreadCount(int ACount) { FThreadCount = ACount < 1 ? 1 : ACount; }
  int ThreadCount() const { return FThreadCount; }
  // With a budget (none by default; it must outlive the hashing), the threads beyond the caller's
  // are borrowed from it batch by batch, as many as it has free up to the thread count.
  void SetThreadBudget(TThreadBudget* ABudget) { FBudget = ABudget; }

protected:
  std::u16string RenderHex(const TByteBuffer& AHash) const override;
  TByteBuffer ComputeNative(TStream& AStream, std::int64_t ASize) override;

private:
  int FThreadCount = 1;
  TThreadBudget* FBudget = nullptr;
  // Reads of a stream that does not lend its memory land here, many chunks at a time.
  TByteBuffer FBuffer;
};
