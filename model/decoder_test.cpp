// The decoder: the way back from the writers' bytes, and what it says about
// bytes the writers never write.
#include "model/decoder.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "model/coding.h"
#include "model/compiled_files.h"

namespace compactor {
namespace {

// A small path as the compiler leaves it: the origin, `next` - 2 computed
// points on a turn, the rest empty.
Path small_path(int32_t end, int32_t next, bool origin) {
  // Each path holds points 0 to `end` in both halves; points 0 and 1 are the origin.
  Path p;
  p.end = end;
  p.next = next;
  p.allocated = true;
  p.origin_set = origin;
  // There is one slot per point, so end 9 gives ten points in each half.
  p.x.assign(static_cast<size_t>(end) + 1, 0.0);
  p.y.assign(static_cast<size_t>(end) + 1, 0.0);
  // In a path with its origin, point 1 of y holds 1; the damaged cases below show the decoder
  // refusing a y half whose point 1 holds anything else.
  if (origin) p.y[1] = 1.0;
  // Computed points run from 2 to `next` - 1, capped at `end`: next 8 with end 9 fills points 2 to
  // 7 and leaves 8 and 9 at zero, and next 10 fills up to 9.
  for (int32_t i = 2; i < next && i <= end; ++i) {
    // Each computed coordinate differs from those of the other points, so a point the decoder
    // swapped or shifted would change the path.
    p.x[static_cast<size_t>(i)] = 0.001 * i * i - 1e-300;
    p.y[static_cast<size_t>(i)] = i - 0.1;
  }
  return p;
}

Table small_table() {
  Table t{};
  // Entry 1 carries values at the edges of their ranges (-32768, 32767, 255, 200, a negative
  // long), so sign and width must survive the round trip.
  t[1].kind = 3;
  t[1].long1 = 1000;
  t[1].long2 = 1400;
  t[1].long3 = -1;
  t[1].flag = 255;
  t[1].text = "Lavena";
  t[1].int1 = -32768;
  t[1].int5 = 32767;
  t[1].byte4 = 200;
  t[1].long4 = 58380;
  t[80].text = "(Km 208+500)";
  t[85].text = "Lavena_Codrano2";
  t[85].int1 = 610;
  // These are exactly four bytes, the last outside ASCII; entry 86 is the table's last, since the
  // damage messages below count 87 entries.
  t[86].text = std::string("ES \xe8", 4);
  return t;
}

TrackCells small_track() {
  TrackCells cells(4);
  // Cell 1 sets every field, including the signed -2; cells 0 and 2 stay as constructed.
  cells[1] = TrackCell{1, 5121, -2, 11, 8, 255, 81, 1, 23, 89, 100};
  cells[3].kind = 200;  // no kind the compiler makes, but a byte the writer writes
  return cells;
}

// Each file kind must decode to the model it came from and re-encode to the same bytes, so neither
// direction can drop or rewrite a field.
TEST(DecoderTest, WhatTheWritersWriteDecodesToTheModelAndBack) {
  const TrackCells cells = small_track();
  const std::string track = encode_track_file(cells);
  const Decoded<TrackCells> t = decode_track_file(track);
  ASSERT_TRUE(t.ok()) << t.error.what;
  EXPECT_EQ(*t.value, cells);
  EXPECT_EQ(encode_track_file(*t.value), track);

  const Table table = small_table();
  const std::string sim = encode_table_file(table);
  const Decoded<Table> s = decode_table_file(sim);
  ASSERT_TRUE(s.ok()) << s.error.what;
  EXPECT_EQ(*s.value, table);
  EXPECT_EQ(encode_table_file(*s.value), sim);

  struct Case {
    const char* name;
    Path path;
  };
  Path odd = small_path(9, 6, true);
  // Point 4 lies among the computed points 2 to 5, so this -0 must come back as -0; same_path
  // compares bits, so a +0 would fail.
  odd.y[4] = -0.0;
  const Case paths[] = {
      {"computed to the end", small_path(9, 10, true)},
      {"the compiler's shape", small_path(9, 8, true)},
      {"nothing computed", small_path(9, 2, true)},
      {"no origin", small_path(9, 2, false)},
      {"no origin, computed points", small_path(9, 5, false)},
      {"two points", small_path(1, 2, true)},
      {"-0", odd},
  };
  for (const Case& c : paths) {
    const std::string bytes = encode_path_file(c.path);
    const Decoded<Path> p = decode_path_file(bytes);
    ASSERT_TRUE(p.ok()) << c.name << ": " << p.error.what << " at byte " << p.error.offset;
    EXPECT_TRUE(same_path(*p.value, c.path)) << c.name;
    EXPECT_EQ(encode_path_file(*p.value), bytes) << c.name;
  }
}

// The compiler computes every point from finite numbers: a NaN or an
// infinity is damage, named with its point, wherever it stands.
TEST(DecoderTest, ACoordinateThatIsNotFiniteIsDamage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    bool in_x;
    size_t point;
    double value;
    const char* what;
  } cases[] = {
      {true, 3, nan, "a NaN at point 3 of x"},
      {false, 5, inf, "an infinite real at point 5 of y"},
      {true, 2, -inf, "an infinite real at point 2 of x"},
  };
  for (const auto& c : cases) {
    // Points 2 to 5 are computed here, so each damaged point (3, 5 and 2) lies inside the computed
    // run.
    Path p = small_path(9, 6, true);
    (c.in_x ? p.x : p.y)[c.point] = c.value;
    // The encoder writes the non-finite value as given; the decoder is what refuses it, naming the
    // half and the point.
    const Decoded<Path> d = decode_path_file(encode_path_file(p));
    ASSERT_FALSE(d.ok()) << c.what;
    EXPECT_EQ(d.error.what, c.what);
  }
}

TEST(DecoderTest, SamePathComparesBitsAndTheComputedPoints) {
  const Path a = small_path(9, 8, true);
  Path b = a;
  EXPECT_TRUE(same_path(a, b));
  // x[4] is about 0.016, not zero, so negating it changes the value.
  b.x[4] = -b.x[4];
  EXPECT_FALSE(same_path(a, b));
  b = a;
  // Point 7 keeps its coordinates; only the computed count differs, and that alone must make the
  // paths differ.
  b.next = 7;
  EXPECT_FALSE(same_path(a, b));
  Path z = small_path(9, 8, true), m = z;
  m.x[3] = -0.0;
  z.x[3] = 0.0;
  // -0.0 == 0.0 holds for doubles, so this shows that the comparison is by bits, not by value.
  EXPECT_FALSE(same_path(z, m));
}

// These helpers build path files by hand; each point starts with a 16-bit tag.
std::string u16(uint16_t v) {
  std::string s(2, '\0');
  coding::put_u16(s.data(), v);
  return s;
}
std::string real(double v) {
  std::string s(10, '\0');
  // A real is tag 5 followed by 8 bytes of double, 10 bytes in all; put_u16 returns the byte after
  // the tag, and put_f64 writes there.
  coding::put_f64(coding::put_u16(s.data(), 5), v);
  return s;
}
// Tag 0 alone is an empty point, 2 bytes.
const std::string kEmpty = u16(0);
// Tag 2 followed by a 16-bit value is an integer point, 4 bytes; the two origin points make 8.
std::string integer(int16_t v) { return u16(2) + u16(static_cast<uint16_t>(v)); }
std::string x_origin() { return integer(0) + integer(0); }
std::string y_origin() { return integer(0) + integer(1); }

struct Damaged {
  const char* name;
  std::string bytes;
  std::string what;
  // The byte at which the decoder reports the fault.
  size_t offset;
};

TEST(DecoderTest, DamagedTrackFilesSayWhatAndWhere) {
  // Two cells make 30 bytes at 15 a cell; cutting to 22 leaves one whole cell and 7 bytes, so the
  // fault sits at 15, where the cut cell begins.
  const std::string two = encode_track_file(TrackCells(2));
  const Damaged cases[] = {
      {"empty", "", "empty file", 0},
      {"one byte", "x", "a size of 1 bytes, not a multiple of 15: the last cell is cut short", 0},
      {"a cell and a half", two.substr(0, 22),
       "a size of 22 bytes, not a multiple of 15: the last cell is cut short", 15},
  };
  for (const Damaged& c : cases) {
    const Decoded<TrackCells> d = decode_track_file(c.bytes);
    ASSERT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error.what, c.what) << c.name;
    EXPECT_EQ(d.error.offset, c.offset) << c.name;
  }
}

TEST(DecoderTest, DamagedTableFilesSayWhatAndWhere) {
  // Each entry is 34 bytes plus its text: a 14-byte head, a 2-byte text count, the text and an
  // 18-byte tail. Entry 86 holds 4 text bytes, so it is 38 bytes. Cutting 34 bytes cuts its head,
  // reported at the entry's start, size - 38; cutting 3 cuts only its tail, reported at size - 18.
  const std::string good = encode_table_file(small_table());
  // Entry 1 starts at byte 34; its text count at 48.
  std::string long_count = good;
  // Entry 1's count now claims 60000 bytes, far more than the file holds, and the fault is
  // reported at the count itself.
  coding::put_u16(long_count.data() + 48, 60000);
  // A track file of 4961 cells is 74415 bytes; read as a table, its bytes make 87 entries of 34
  // bytes, 2958 in all, and 71457 are left over.
  const Damaged cases[] = {
      {"empty", "", "empty file", 0},
      {"one entry short", good.substr(0, good.size() - 34),
       "entry 86 is cut short by the end of the file (86 of 87 entries whole)", good.size() - 38},
      {"cut inside the last entry's tail", good.substr(0, good.size() - 3),
       "entry 86 is cut short by the end of the file (86 of 87 entries whole)", good.size() - 18},
      {"a text count past the end", long_count,
       "the text of entry 1, 60000 bytes, runs past the end of the file", 48},
      {"bytes left over", good + "xyz", "3 bytes left over after the 87 entries", good.size()},
      {"a track file", encode_track_file(TrackCells(4961)), "71457 bytes left over after the 87 entries",
       2958},
  };
  for (const Damaged& c : cases) {
    const Decoded<Table> d = decode_table_file(c.bytes);
    ASSERT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error.what, c.what) << c.name;
    EXPECT_EQ(d.error.offset, c.offset) << c.name;
  }
}

TEST(DecoderTest, DamagedPathFilesSayWhatAndWhere) {
  // A good half: the origin (8 bytes), two reals (20), two empties (4).
  const std::string x = x_origin() + real(0.5) + real(1.0) + kEmpty + kEmpty;
  const std::string y = y_origin() + real(2.0) + real(3.0) + kEmpty + kEmpty;
  // The whole file, 64 bytes, must decode, so each fault below comes from its damage alone.
  // Offsets count from 0: y begins at 32, and its third point at 32 + 8 + 10 = 50.
  ASSERT_TRUE(decode_path_file(x + y).ok());
  // An integer after x's origin starts the y half: in "an integer after the origin", the 7 at byte
  // 8 becomes y's point 0. In "computed counts differ", both halves hold six points, but y's reals
  // stop after one, at byte 50.
  const Damaged cases[] = {
      {"empty", "", "empty file", 0},
      {"odd size", x + y + "z", "a tag is cut short by the end of the file", 64},
      {"unknown tag", x + y_origin() + real(2.0) + u16(8) + std::string(8, '\0') + kEmpty + kEmpty,
       "unknown tag 8 at point 3 of y", 32 + 18},
      {"x one empty point longer", x + kEmpty + y.substr(0, y.size() - 2),
       "the two halves differ in length: x holds 7 points, y 5", 34},
      {"x one real longer", x_origin() + real(0.5) + real(1.0) + real(1.5) + kEmpty + kEmpty + y,
       "the two halves differ in length: x holds 7 points, y 6", 42},
      {"y one real shorter", (x + y).substr(0, 60) + kEmpty,
       "the two halves differ in length: x holds 6 points, y 5", 32},
      {"last tag cut short", (x + y).substr(0, 63), "a tag is cut short by the end of the file", 62},
      {"a real cut short", x + y_origin() + real(2.0) + real(3.0).substr(0, 6),
       "a real is cut short by the end of the file", 32 + 18},
      {"fewer than two points", kEmpty, "the x half holds fewer than two points", 2},
      {"no y half", x_origin() + real(0.5),
       "the two halves differ in length: x's 3 points and the 0 empty points after them make no "
       "two halves of the same length",
       18},
      {"empty points for one half and a half", kEmpty + kEmpty + kEmpty + kEmpty + kEmpty,
       "the two halves differ in length: x's 2 points and the 3 empty points after them make no "
       "two halves of the same length",
       4},
      {"a real at point 0", real(1.0) + kEmpty + kEmpty + kEmpty + kEmpty + kEmpty + kEmpty + kEmpty,
       "a real at point 0 of x, where a 16-bit integer or nothing belongs", 0},
      {"y's point 1 is not 1", x + x, "point 1 of y holds 0, not 1", 32 + 4},
      {"an integer after the origin", x_origin() + integer(7) + real(1.0) + kEmpty + kEmpty + y,
       "point 0 of y holds 7, not 0", 8},
      {"an integer among the empty points of y", x + y_origin() + real(2.0) + real(3.0) + integer(0),
       "a 16-bit integer at point 4 of y, where only points 0 and 1 hold one", 60},
      {"a real after an empty point", x_origin() + real(0.5) + kEmpty + real(1.0) + kEmpty + y,
       "a real at point 4 of x after the empty point 3", 20},
      {"half an origin", integer(0) + kEmpty + kEmpty + real(0.5) + real(1.0) + kEmpty + kEmpty +
                             std::string(2, '\0') + y,
       "point 1 of x is empty, point 0 holds an integer", 4},
      {"halves computing different counts", x + y_origin() + real(2.0) + kEmpty + kEmpty + kEmpty + kEmpty,
       "the two halves differ in length: x holds 6 points, y 7", 32},
      {"origins differ", x + kEmpty + kEmpty + real(2.0) + real(3.0) + kEmpty + kEmpty,
       "points 0 and 1 of x are integers, of y empty", 32},
      {"computed counts differ", x + y_origin() + real(2.0) + kEmpty + kEmpty + kEmpty,
       "the halves differ: x computes 2 points, y 1", 32 + 8 + 10},
  };
  for (const Damaged& c : cases) {
    const Decoded<Path> d = decode_path_file(c.bytes);
    ASSERT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error.what, c.what) << c.name;
    EXPECT_EQ(d.error.offset, c.offset) << c.name;
  }
}

}  // namespace
}  // namespace compactor
