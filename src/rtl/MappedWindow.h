// TMappedWindow: a part of a file mapped read-only into memory, whose bus errors are a flag of the
// window instead of the end of the program.
#pragma once

#include <cstdint>
#include <span>

// A touch of a mapped page that the file no longer has (it was truncated) or that its storage
// cannot deliver raises SIGBUS. While a window is mapped, a handler of ours turns such a fault in
// it into zeros from the faulting page to the window's end and marks the window faulted; the
// touch then goes on, on whatever thread it was. The owner asks Faulted() before it takes the
// window's bytes for the file's content, and raises its read error. A bus error anywhere else
// goes to the handler there was before ours, or ends the program as it would have.
class TMappedWindow {
public:
  TMappedWindow() = default;
  ~TMappedWindow() { Unmap(); }
  TMappedWindow(const TMappedWindow&) = delete;
  TMappedWindow& operator=(const TMappedWindow&) = delete;

  // Maps ALength bytes of the open file AHandle from AOffset (a multiple of the page size), in
  // place of what was mapped before; false when the system refuses (a file system that cannot map,
  // no address space left): the caller reads the file instead.
  bool Map(int AHandle, std::int64_t AOffset, std::int64_t ALength);
  void Unmap();

  bool Covers(std::int64_t APosition) const {
    return FData != nullptr && APosition >= FOffset && APosition < FOffset + FLength;
  }
  std::int64_t Offset() const { return FOffset; }
  std::int64_t Length() const { return FLength; }
  // The bytes of the file from APosition (which the window covers) to the window's end.
  std::span<const std::uint8_t> From(std::int64_t APosition) const {
    return {FData + (APosition - FOffset), static_cast<std::size_t>(FOffset + FLength - APosition)};
  }
  // Whether a touch of the window met a bus error since it was mapped.
  bool Faulted() const;

private:
  std::uint8_t* FData = nullptr;
  std::int64_t FOffset = 0;
  std::int64_t FLength = 0;
  int FSlot = -1;  // in the table the handler searches
};
