// Walked files hashed side by side in the lanes: the run of walk items a thread is about to hash,
// for each front end that walks files and folders (the writer, --update, --compare). No Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileWalk.h"
#include "LaneBatcher.h"

// The size of a walked file for runs by bytes; -1 for what the lanes do not take (a folder that
// could not be walked, anything but a regular file), which is then read alone.
std::int64_t WalkLaneSize(const TWalkItem& AItem);

// The files of AItems, sized ASizes, hashed side by side with ASlot's algorithm into VRun (emptied
// first); a folder that could not be walked is never opened. Raises nothing: out of memory, VRun
// is left empty and every file is read alone.
void HashWalkRun(TLanedRun<TWalkItem>& VRun, const std::vector<TWalkItem*>& AItems,
                 const std::vector<std::int64_t>& ASizes, std::size_t ASlot,
                 const std::atomic<bool>* ACancel = nullptr);
