// The progress of a report follows the clock: each pass's bytes weigh its algorithm's cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/FileReport.h"
#include "report/PassCost.h"
#include "support/TestFiles.h"

TEST(PassCost, EveryMeasuredNameIsARowAndMD2WeighsMostOfTheListing) {
  for (const TPassCost& cost : kPassCosts) {
    EXPECT_TRUE(std::any_of(ReportAlgorithms().begin(), ReportAlgorithms().end(),
                            [&cost](const TReportAlgorithm& ARow) { return ARow.FName == cost.FName; }))
        << cost.FName;
    EXPECT_GT(cost.FMegabytesPerSecond, 0) << cost.FName;
  }
  // MD2 takes more time than the other five of the listing together, by far.
  std::int64_t others = 0;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) others += slot == 2 ? 0 : PassCost(slot);
  EXPECT_GT(PassCost(2), 10 * others);
}

TEST(PassCost, TheProgressAtEachPassesStartIsItsShareOfTheTimeNotOfTheBytes) {
  const TTempDir dir;
  const std::string path = dir.Write("data.bin", TBytes(300000, 7));
  // CRC-32, then MD2, then SHA-1: by bytes a third at each start, by time almost nothing before MD2
  // and almost everything after it.
  std::vector<std::int64_t> atStart;
  std::int64_t done = 0;
  std::int64_t total = 0;
  TReportOptions options;
  options.FPasses = {};
  for (const std::size_t slot : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    options.FPasses[slot] = [&, slot](TStream& AStream, const TPassThreads& AThreads) {
      atStart.push_back(done);
      return ReportAlgorithms()[slot].FPass(AStream, AThreads);
    };
  }
  options.FOnProgress = [&](std::int64_t ADone, std::int64_t ATotal) { done = ADone, total = ATotal; };
  TReportValues values;
  RunFileReport(UTF8ToString(path), values, options);
  ASSERT_EQ(atStart.size(), 3U);
  EXPECT_EQ(total, 3 * 300000);
  EXPECT_EQ(done, total);
  const std::int64_t costs = PassCost(1) + PassCost(2) + PassCost(5);
  EXPECT_EQ(atStart[0], 0);
  EXPECT_NEAR(static_cast<double>(atStart[1]) / static_cast<double>(total),
              static_cast<double>(PassCost(1)) / static_cast<double>(costs), 1e-3);
  EXPECT_NEAR(static_cast<double>(atStart[2]) / static_cast<double>(total),
              static_cast<double>(PassCost(1) + PassCost(2)) / static_cast<double>(costs), 1e-3);
  EXPECT_LT(atStart[1] * 50, total);
  EXPECT_GT(atStart[2], total * 9 / 10);
}
