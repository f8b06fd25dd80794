// TMappedWindow: a mapped part of a file, and the bus-error handler that keeps its faults from
// ending the program.
#include "MappedWindow.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>

namespace {

// The windows mapped now, searched by the handler. A window that finds no free slot is not
// mapped: its file is read instead.
struct TSlot {
  std::atomic<std::uintptr_t> FStart{0};  // 0 while no window is there for the handler to see
  std::atomic<std::uintptr_t> FEnd{0};    // the window's end, rounded up to a whole page
  std::atomic<bool> FTaken{false};
  std::atomic<bool> FFaulted{false};
};
constexpr std::size_t kSlots = 1024;
TSlot gSlots[kSlots];

std::uintptr_t gPageSize = 4096;
struct sigaction gPrevious {};

// Only what is safe in a signal handler: atomics, mmap and the previous handler.
void OnBusError(int ASignal, siginfo_t* AInfo, void* AContext) {
  const auto address = reinterpret_cast<std::uintptr_t>(AInfo->si_addr);
  if (AInfo->si_code > 0) {  // a fault of this thread, not a signal another process sent
    for (TSlot& slot : gSlots) {
      const std::uintptr_t start = slot.FStart.load(std::memory_order_acquire);
      if (start == 0 || address < start || address >= slot.FEnd.load(std::memory_order_relaxed)) continue;
      // Zeros in place of the pages the file cannot give, so that the touch (and every later one)
      // goes on; the window's owner sees the flag before it uses a byte of it.
      const std::uintptr_t page = address & ~(gPageSize - 1);
      const std::uintptr_t end = slot.FEnd.load(std::memory_order_relaxed);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the faulting page, known only as an address
      if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED) {
        break;
      }
      slot.FFaulted.store(true, std::memory_order_release);
      return;
    }
  }
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(ASignal, AInfo, AContext);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(ASignal);
    return;
  }
  // The default action: a fault repeats once this returns, a signal that was sent is sent again.
  ::signal(ASignal, SIG_DFL);
  if (AInfo->si_code <= 0) ::raise(ASignal);
}

bool InstallHandler() {
  gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGBUS, &action, &gPrevious) == 0;
}

}  // namespace

bool TMappedWindow::Map(int AHandle, std::int64_t AOffset, std::int64_t ALength) {
  Unmap();
  static const bool installed = InstallHandler();
  if (!installed || ALength <= 0) return false;
  for (std::size_t i = 0; i < kSlots && FSlot < 0; ++i) {
    if (!gSlots[i].FTaken.exchange(true, std::memory_order_acquire)) FSlot = static_cast<int>(i);
  }
  if (FSlot < 0) return false;
  void* const data = ::mmap(nullptr, static_cast<std::size_t>(ALength), PROT_READ, MAP_SHARED, AHandle, AOffset);
  TSlot& slot = gSlots[FSlot];
  if (data == MAP_FAILED) {
    slot.FTaken.store(false, std::memory_order_release);
    FSlot = -1;
    return false;
  }
  FData = static_cast<std::uint8_t*>(data);
  FOffset = AOffset;
  FLength = ALength;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  slot.FFaulted.store(false, std::memory_order_relaxed);
  slot.FEnd.store((start + static_cast<std::uintptr_t>(ALength) + gPageSize - 1) & ~(gPageSize - 1),
                  std::memory_order_relaxed);
  slot.FStart.store(start, std::memory_order_release);
  return true;
}

void TMappedWindow::Unmap() {
  if (FData == nullptr) return;
  TSlot& slot = gSlots[FSlot];
  slot.FStart.store(0, std::memory_order_release);  // before the pages go, so no fault is taken for ours
  ::munmap(FData, static_cast<std::size_t>(FLength));
  slot.FTaken.store(false, std::memory_order_release);
  FData = nullptr;
  FOffset = 0;
  FLength = 0;
  FSlot = -1;
}

bool TMappedWindow::Faulted() const {
  return FData != nullptr && gSlots[FSlot].FFaulted.load(std::memory_order_acquire);
}
