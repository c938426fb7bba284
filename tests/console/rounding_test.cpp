// The viewer's own roundings against the maths library's, on the values
// where they could part: ties, values a hair either side of a whole number
// or a tie, negative fractions, and the edges of the doubles' whole range.
#include "console/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

void ExpectSameAsLibrary(double x) {
  const double down = console::RoundDown(x);
  const double nearest = console::RoundNearestEven(x);
  EXPECT_EQ(std::floor(x), down) << x;
  EXPECT_EQ(std::signbit(std::floor(x)), std::signbit(down)) << x;
  EXPECT_EQ(std::nearbyint(x), nearest) << x;
  EXPECT_EQ(std::signbit(std::nearbyint(x)), std::signbit(nearest)) << x;
}

TEST(RoundingTest, MatchesFloorAndNearbyintOnTheEdges) {
  const double edges[] = {0.0,
                          -0.0,
                          0.5,
                          1.5,
                          2.5,
                          -0.5,
                          -1.5,
                          -2.5,
                          0.49999999999999994,
                          0.3,
                          -0.3,
                          1e-300,
                          -1e-300,
                          6.0,
                          -6.0,
                          5.9999999999999991,
                          4503599627370495.5,
                          -4503599627370495.5,
                          4503599627370496.0,
                          9007199254740993.0,
                          -9007199254740993.0,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min()};
  for (const double x : edges) {
    ExpectSameAsLibrary(x);
    ExpectSameAsLibrary(std::nextafter(x, 1e308));
    ExpectSameAsLibrary(std::nextafter(x, -1e308));
  }
}

TEST(RoundingTest, MatchesFloorAndNearbyintOnTheViewersFractions) {
  // Rows, columns and cells come from quotients of small whole numbers in
  // single precision (thumb rows, progress cells, centred indents).
  for (int numerator = -600; numerator <= 600; ++numerator) {
    for (int divisor = 1; divisor <= 64; ++divisor) {
      ExpectSameAsLibrary(
          static_cast<double>(static_cast<float>(numerator) / static_cast<float>(divisor)));
      ExpectSameAsLibrary(static_cast<double>(numerator) / divisor);
    }
  }
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  for (int draw = 0; draw < 100000; ++draw) ExpectSameAsLibrary(wide(random));
}

}  // namespace
