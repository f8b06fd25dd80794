// The report of a stream (standard input, a pipe, a FIFO, a character device) that can be read
// only once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileReport.h"

class TFileStream;

// Reads AStream once to its end and hashes it with every pass of APasses: each block read is
// handed to every pass, AConcurrentPasses of them working at once, and dropped once all have had
// it, so that memory holds a few blocks whatever the length. Stores the values in VValues and
// returns the count of bytes read, the stream's size (its listing is ListingOf it). A read error
// passes through as the first pass meets it.
std::int64_t ComputeStreamReport(TFileStream& AStream, const TReportPasses& APasses, int AConcurrentPasses,
                                 TReportValues& VValues);
// The passes of APasses over one reading of AStream from where it stands to its end, each block
// read handed to every pass as ComputeStreamReport hands them: for a file whose several values are
// wanted at the cost of one reading (the candidates of a digest). Returns the bytes read; the
// first failing pass's error (in slot order) passes through.
std::int64_t ComputeSharedReading(TStream& AStream, const TReportPasses& APasses, int AConcurrentPasses,
                                  TReportValues& VValues);
