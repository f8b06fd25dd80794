// SHA-512 on AVX-512 VL and BMI2. As on AVX2, the message schedule is formed four blocks at a time
// (one block per 64-bit lane) during the rounds of the four blocks before, and the rounds run in
// plain 64-bit code with rorx. AVX-512's 32 vector registers let the 16 words the next words are
// formed from stay in registers, so that only W(t) + K(t) is stored; under these flags the
// compiler forms the schedule's rotations and three-way xors with vprorq and vpternlogq. A word
// of the schedule takes about 14 vector instructions instead of 25: 1 to 6 % faster than the AVX2
// step on an AMD EPYC, where the vector work and the rounds share the front end.
// Compiled with -mavx2 -mbmi -mbmi2 -mavx512f -mavx512vl; run only where the processor has them.
#include "IdHashSHA2Schedule4.h"

namespace sha_avx512 {
namespace {

using sha2_schedule4::kBlock;
using sha2_schedule4::kLanes;

// W(t) + K(t) of four blocks, round by round: FWK[t][lane].
struct alignas(32) TScheduleWK4 {
  std::uint64_t FWK[80][kLanes];
};

// The chaining state and the two schedules (the rounds read one while the other is formed), in a
// block aligned to a page of 4 KiB. Where these fall within a page set the speed on the AMD EPYC,
// in a way the instructions do not show: with the state in the caller's object and the schedules
// where the frame put them, the same instructions ran at 0.98x OpenSSL in the release build and at
// 0.87x with -fstack-protector-strong, which moves the frame by 32 bytes. In this block they ran
// at 0.98-1.0x at every offset of the schedules tried (0 to 3,840 bytes).
struct alignas(4096) TWork {
  T8x8UInt64Record FState;
  TScheduleWK4 FSchedules[2];
};

// A lane of a stored schedule that forms, every fifth round, one word of the next four blocks'
// schedule: 16 words a block, from the window of the 16 words before them. Word 16 + 16 * lane + u
// takes the place of word u - 16 in the window's slot u: the first of the lane's words is a
// multiple of 16, so every slot is known when this is compiled and the window stays in registers.
struct TWindowSchedule {
  const std::uint64_t* FLane;
  __m256i (&FWindow)[16];
  std::uint64_t (*FNextWK)[kLanes];  // the next schedule from the lane's first word on
  const std::uint64_t* FK;           // K from the lane's first word on

  template <unsigned T>
  [[gnu::always_inline]] std::uint64_t At() const {
    if constexpr (T % 5 == 0) {
      constexpr unsigned u = T / 5;
      sha2_schedule4::NextWord<u + 16>(FWindow);
      sha2_schedule4::StoreWithK(FWindow[u], FK[u], FNextWK[u]);
    }
    return FLane[T * kLanes];
  }
};

// Whole groups of four blocks, AGroups of them (one at least). Out of line: a message of one to
// three blocks does not pay for the page-aligned frame. Aligned to 64 bytes, so that where the
// loop's instructions fall within the processor's 64-byte fetch windows depends on this code
// alone: on the AMD EPYC the same object code ran at 0.99x OpenSSL or at 0.87x as the linker
// placed it (at 0.99x in all three builds once aligned), which made the speed change with code
// elsewhere in the program.
[[gnu::noinline, gnu::aligned(64)]] void FourBlockGroups(T8x8UInt64Record& VState, const std::uint8_t* ABlocks,
                                                         std::size_t AGroups) {
  using sha2_rounds::TSHA512Traits;
  TWork work;
  work.FState = VState;
  T8x8UInt64Record& state = work.FState;
  TScheduleWK4(&schedules)[2] = work.FSchedules;
  const std::uint8_t* end = ABlocks + kBlock * kLanes * AGroups;
  sha2_schedule4::Schedule4(ABlocks, schedules[0]);
  for (std::size_t group = 0; group < AGroups; ++group) {
    const std::uint8_t* p = ABlocks + kBlock * kLanes * group;
    for (std::size_t line = 0; line < kLanes * kBlock; line += 64) FetchAhead(p + line, end);
    const TScheduleWK4& current = schedules[group & 1];
    if (group + 1 < AGroups) {
      // The next four blocks' words 0 to 15, stored with K and kept in the window; the rest of their
      // schedule is formed during these four blocks' rounds.
      TScheduleWK4& next = schedules[(group + 1) & 1];
      __m256i window[16];
      sha2_schedule4::LoadWords(p + kLanes * kBlock, window);
      for (std::size_t t = 0; t < 16; ++t) sha2_schedule4::StoreWithK(window[t], kSHA512K[t], next.FWK[t]);
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        const std::size_t first = 16 + 16 * lane;
        TWindowSchedule windowed{&current.FWK[0][lane], window, &next.FWK[first], kSHA512K.data() + first};
        sha2_rounds::CompressBlock<TSHA512Traits>(state, windowed);
      }
    } else {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        sha2_schedule4::TStoredSchedule stored{&current.FWK[0][lane]};
        sha2_rounds::CompressBlock<TSHA512Traits>(state, stored);
      }
    }
  }
  VState = state;
}

}  // namespace

void SHA512Blocks(T8x8UInt64Record& VState, const std::uint8_t* ABlocks, std::size_t ACount) {
  const std::size_t groups = ACount / kLanes;
  if (groups > 0) FourBlockGroups(VState, ABlocks, groups);
  // The last one to three blocks go to the AVX2 file's step, which takes them one at a time: here,
  // with 32 vector registers, g++ keeps the round constants in them and moves each back to a general
  // register in its round, an instruction more a round for nothing.
  const std::size_t block = kLanes * groups;
  if (block < ACount) sha_avx2::SHA512Blocks(VState, ABlocks + kBlock * block, ACount - block);
}

}  // namespace sha_avx512
