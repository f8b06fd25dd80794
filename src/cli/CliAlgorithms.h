// The algorithms of quorvelhash-cli's -a and -l: names read into passes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "report/FileReport.h"

// Every -a name of the table in its order, separated by commas ("crc16,crc32,...").
std::string AlgorithmNames();
// -l BITS of the row whose length is a parameter (BLAKE2b), as a digest kind; raises EUsage when it
// is none of its lengths.
TDigestKind VariableKind(std::string_view ALength);
// The passes of -a LIST with -l ALength ("" when not given); raises EUsage.
TReportPasses ParseAlgorithms(std::string_view AList, std::string_view ALength);
