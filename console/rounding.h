// The two roundings by which the viewer turns a fraction into a row, a
// column or a cell: down (floor), and to the nearest with ties to even
// (nearbyint in the default rounding mode). They are written here, exact
// for every double, so that the viewer does not load the maths library for
// two functions.
#pragma once

namespace console {

// From 2^52 up every double is whole; below it, adding and taking away 2^52
// leaves x rounded to a whole number by the processor's own rounding, which
// is to the nearest, ties to even.
inline constexpr double kWholeFrom = 4503599627370496.0;

// The largest whole number not above `x`; `x` itself when zero, whole or
// NaN.
constexpr double RoundDown(double x) {
  if (x == 0 || !(x > -kWholeFrom && x < kWholeFrom)) return x;
  const auto whole = static_cast<double>(static_cast<long long>(x));
  return whole > x ? whole - 1 : whole;
}

// The whole number nearest `x`, the even one of two as near; `x` itself
// when zero, whole or NaN.
constexpr double RoundNearestEven(double x) {
  if (x == 0 || !(x > -kWholeFrom && x < kWholeFrom)) return x;
  const double rounded = x >= 0 ? (x + kWholeFrom) - kWholeFrom : (x - kWholeFrom) + kWholeFrom;
  // Keeps the sign of a negative fraction that rounds to zero, as nearbyint.
  return rounded == 0 && x < 0 ? -0.0 : rounded;
}

}  // namespace console
