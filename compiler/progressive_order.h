// The order the compiler gives the line's three kilometre progressives
// (table entries 81 to 83): by start position, the latest first, when any
// start is set; otherwise the one with a kilometre value first. Ties between
// starts leave all three zero. The compiler applies it; the decompiler asks
// it which order of rows gives a table back. Pure.
// Depends on nothing of the project.
#pragma once

#include <array>
#include <cstdint>

namespace compactor {

struct Progressive {
  int64_t start, km, flag;
  bool operator==(const Progressive&) const = default;
};

// T, D and U are the rows "tre", "due" and "uno" as read.
inline std::array<Progressive, 3> order_progressives(const Progressive& T, const Progressive& D,
                                                      const Progressive& U) {
  const Progressive zero{0, 0, 0};
  std::array<Progressive, 3> r{zero, zero, zero};
  if (T.start + D.start + U.start != 0) {
    if (T.start > D.start && T.start > U.start) {
      r = D.start > U.start ? std::array{T, D, U} : std::array{T, U, D};
    } else if (D.start > T.start && D.start > U.start) {
      r = T.start > U.start ? std::array{D, T, U} : std::array{D, U, T};
    } else if (U.start > T.start && U.start > D.start) {
      r = T.start > D.start ? std::array{U, T, D} : std::array{U, D, T};
    }
  } else {
    if (T.km > 0) r = {T, D, U};
    if (D.km > 0) r = {D, T, U};
    if (U.km > 0) r = {U, D, T};
  }
  return r;
}

}  // namespace compactor
