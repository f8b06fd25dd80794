// --compare A B.
#include "CliCompare.h"

#include "CliOutput.h"
#include "report/AlgorithmLookup.h"
#include "sums/FolderCompare.h"

// Compares two operands with one algorithm, the last slot set by -a, or none passed when -a was
// not given; errors are printed before the lines, and the result supplies the exit status.
int CompareOperands(const TCliOptions& AOptions) {
  std::optional<std::size_t> slot;
  if (AOptions.FAlgorithmsGiven) {
    for (std::size_t s = 0; s < kAlgorithmCount; ++s) {
      if (AOptions.FPasses[s]) slot = s;
    }
  }
  const TCompareResult result = CompareTrees(AOptions.FFiles[0], AOptions.FFiles[1], slot, AOptions.FJobs);
  for (const auto& error : result.FErrors) PrintError(error);
  for (const auto& line : result.FLines) Output(line + '\n');
  FinishOutput("the comparison");
  return result.ExitStatus();
}
