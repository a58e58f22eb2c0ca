// The block pass's walk over the track and its four steps, for any view of
// the track. The compiler runs them on the scenario's track (check/
// block_pass.cpp); the decompiler replays them on a compiled track to learn
// which speed reduction points the pass placed, asking the same questions in
// the same order. A view answers:
//   int last()                      the last cell
//   uint8_t kind(c), int16_t speed(c), bool has_kind(c, k)
//   bool free(c)                    may the pass place a point in cell c
//   void mark(c), void cap(c)       place a point, or lower one to 180
//   void record(code, c, slowdown, signal = -1)   a fault where no room was
//   void treating(i)                the slowdown cell now treated
//   bool stopped()                  the walk ends early when true
// Depends on model/ (the cell kinds).
#pragma once

#include <cstdint>

#include "model/scenario.h"

namespace compactor::block_steps {

// A: a point in front of every signal among the 20 cells before a warning.
template <class Track>
void signals_near_warning(Track& t, int i) {
  for (int k = 1; k <= 20; ++k) {
    const int s = i - k;
    if (s < 3) break;
    if (!t.has_kind(s, kSignal)) continue;
    if (t.free(s - 1)) {
      t.mark(s - 1);
    } else if (t.free(s - 2)) {
      t.mark(s - 2);
    } else if (t.has_kind(s - 1, kReductionPoint)) {
      t.cap(s - 1);
    } else if (t.has_kind(s - 2, kReductionPoint)) {
      t.cap(s - 2);
    } else {
      t.record(11, s, i, s);
    }
  }
}

// B: the near, middle and far windows before a slowdown start.
template <class Track>
void windows_before_start(Track& t, int i) {
  struct Window { int applies_above; int first; };
  static constexpr Window kWindows[] = {{7, 5}, {13, 11}, {20, 18}};
  for (const Window& w : kWindows) {
    if (i <= w.applies_above) continue;
    bool placed = false;
    for (int c = i - w.first; c >= i - w.first - 2; --c) {
      if (t.free(c)) {
        t.mark(c);
        placed = true;
        break;
      }
    }
    if (!placed) t.record(12, i, i);
  }
}

// C: a point every 8 cells along a slow slowdown. Returns the cell where the
// scan stopped: the slowdown's end, or the last cell when no end was met.
template <class Track>
int points_along(Track& t, int i) {
  int n = 0;
  int k = i;
  for (;;) {
    ++k;
    ++n;
    if (n == 8) {
      if (t.free(k)) {
        t.mark(k);
        n = 0;
      } else if (t.free(k - 1)) {
        t.mark(k - 1);
        n = 1;
      } else if (t.free(k + 1)) {
        t.mark(k + 1);
        n = -1;
      } else {
        t.record(13, k, i);
      }
    }
    if (t.has_kind(k, kSlowdownEnd) || k >= t.last()) return k;
  }
}

// The first end cell after i, or the last cell when there is none.
template <class Track>
int slowdown_end_after(const Track& t, int i) {
  int k = i + 1;
  while (k < t.last() && !t.has_kind(k, kSlowdownEnd)) ++k;
  return k;
}

// D: a point in front of the first signal within 13 cells of the end.
template <class Track>
void point_before_next_signal(Track& t, int i, int end) {
  const int stop = end + 12;
  for (int q = end; q <= stop && q <= t.last(); ++q) {
    if (!t.has_kind(q, kSignal)) continue;
    if (q - 1 <= 0) return;
    if (t.free(q - 1)) {
      t.mark(q - 1);
    } else if (t.free(q - 2)) {
      t.mark(q - 2);
    } else {
      t.record(13, end, i, q);
    }
    return;
  }
}

// The walk: cells 1 to the last cell - 2, each warning and each start.
template <class Track>
void walk(Track& t) {
  const int limit = t.last() - 2;
  for (int i = 1; i <= limit && !t.stopped(); ++i) {
    const uint8_t kind = t.kind(i);
    t.treating(i);
    if (kind == kSlowdownWarning) {
      signals_near_warning(t, i);
    } else if (kind == kSlowdownStart) {
      windows_before_start(t, i);
      const int end = t.speed(i) < 110 ? points_along(t, i) : slowdown_end_after(t, i);
      point_before_next_signal(t, i, end);
    }
  }
}

}  // namespace compactor::block_steps
