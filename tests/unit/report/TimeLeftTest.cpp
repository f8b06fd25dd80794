// The time left of a run: none until there is enough to go by, then the rest at the pace so far.
#include <gtest/gtest.h>

#include "report/TimeLeft.h"

TEST(TimeLeft, FromThePaceSoFarOnceThereIsEnoughToGoBy) {
  EXPECT_FALSE(SecondsLeft(0, 100, 5.0));    // nothing done yet
  EXPECT_FALSE(SecondsLeft(50, 100, 0.5));   // under a second
  EXPECT_FALSE(SecondsLeft(9, 1000, 30.0));  // under a hundredth
  EXPECT_FALSE(SecondsLeft(10, 0, 30.0));    // no total
  EXPECT_DOUBLE_EQ(*SecondsLeft(25, 100, 10.0), 30.0);
  EXPECT_DOUBLE_EQ(*SecondsLeft(100, 100, 10.0), 0.0);
  EXPECT_DOUBLE_EQ(*SecondsLeft(150, 100, 10.0), 0.0);  // a file that grew: never negative
  const struct {
    double FSeconds;
    const char* FText;
  } cases[] = {{0.2, "1 s"}, {59.0, "59 s"}, {60.0, "1 min 0 s"}, {200.5, "3 min 21 s"}, {7500.0, "2 h 5 min"}};
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.FSeconds), c.FText) << c.FSeconds;
}
