// The decompiler against the compiler: sources written by a generator of
// valid scenarios (and the built-in ones) are compiled, decompiled and
// compiled again, and the two compiles must agree byte for byte. The proof
// itself (driver/decompile_proof.h) does the compiling and comparing.
#include "decompile/decompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "driver/decompile_proof.h"
#include "documents/row_table.h"
#include "format/format.h"
#include "inspect/diff.h"
#include "model/decoder.h"
#include "pipeline/compile.h"
#include "sources/line_description.h"
#include "sources/service_description.h"

namespace compactor {
namespace {

struct Compiled {
  CompiledScenario run;
  inspect::ScenarioFiles files;
};

// Compiles the two texts as sources named line.txt and service.txt, passing j and names through.
// When the compile is fatal, files stays default-constructed, so callers must check run.fatal (or
// clean()) before handing files to round_trip.
Compiled compile_texts(const std::string& line, const std::string& service, int32_t j, const Names& names = {}) {
  Sources sources;
  sources.line = SourceText{"line.txt", line};
  sources.service = SourceText{"service.txt", service};
  Compiled c{compile_scenario(j, names, sources), {}};
  if (!c.run.fatal) {
    c.files.track = c.run.scenario.track;
    c.files.table = c.run.scenario.table;
    if (j != 0) c.files.path = c.run.scenario.path;
  }
  return c;
}

// Decompiles `files` and compiles the result back: the differences, or a
// text naming the first one with the sources, for the failure message.
std::string round_trip(const inspect::ScenarioFiles& files, const Names& names,
                       decompile::DecompiledSources* written = nullptr) {
  // track and table are dereferenced unchecked, so files must come from a compile that was not
  // fatal; the path is passed as a pointer, or null when absent.
  const decompile::DecompiledSources sources =
      decompile::decompile(*files.track, *files.table, files.path ? &*files.path : nullptr);
  // The sources are copied out before the proof runs, so callers can search or re-format the
  // rendered text even when the round trip passes.
  if (written) *written = sources;
  const std::vector<inspect::Difference> d = prove_decompiled(files, names, sources);
  if (d.empty()) return "";
  return inspect::diff_text(d) + "\n--- line description\n" + decompile::render(sources.line) +
         "--- service description\n" + decompile::render(sources.service);
}

// ------------------------------------------------------------ the generator

// Valid sources of every kind of row, positions off the 50 m grid, curves
// of every class, stations of every type, slowdowns with and without
// approach cells, tunnels long enough for signals to stand in them, rows of
// the service description in shuffled order (stations kept in theirs).
class Generator {
 public:
  // The seed fixes every pick, so one seed always gives the same sources on a given standard
  // library; this is what lets a failing seed be replayed.
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Filled by make(), each as rendered row tables ending in CR LF.
  std::string line, service;

  // Every value comes from one stream of picks in a fixed order, so inserting, removing or
  // reordering any pick changes the output of every later row for every seed. The replayed seeds
  // in GeneratedSeedsThatOnceFailed would then no longer make their cases.
  void make() {
    length_ = pick(4000, 40000);
    // The last cell that positions may reach lies 7000 m past the route's end, 50 m per cell.
    // Example: length 4000 gives (4000 + 7000 + 25) / 50 = 220, so position() picks up to 10880
    // and fill() stops at 10900.
    last_cell_ = (length_ + 7000 + 25) / 50;
    std::vector<std::string> l, s;
    l.push_back("[generale]");
    l.push_back("lunghezza percorso, " + n(length_));
    // A multiple of 50: whole kilometres from 0 to 400, plus 0 to 950 m.
    const int km = pick(0, 400) * 1000 + 50 * pick(0, 19);
    l.push_back("progressiva chilometrica uno, 0, " + n(km) + ", " + n(pick(0, 1)));
    // One time in three, the second and third rows get values; the third starts in 10050..20000,
    // always after the second's 50..10000.
    if (chance(3)) {
      l.push_back("progressiva chilometrica due, " + n(50 * pick(1, 200)) + ", " + n(50 * pick(0, 9000)) + ", 0");
      l.push_back("progressiva chilometrica tre, " + n(50 * pick(201, 400)) + ", " + n(50 * pick(0, 9000)) + ", 1");
    } else {
      l.push_back("progressiva chilometrica due, 0, 0, 0");
      l.push_back("progressiva chilometrica tre, 0, 0, 0");
    }
    l.push_back("sfondo uno, " + n(pick(0, 5)));
    l.push_back("sfondo due, " + n(pick(0, 5)));
    l.push_back("sfondo tre, " + n(pick(0, 5)));
    // The last value is 0 one time in four, else a multiple of 50 from 550 up to the route's
    // length.
    l.push_back(std::string("ripetizione segnali ") + (chance(2) ? "4" : "9") + " codici, " + n(50 * pick(0, 10)) +
                ", " + (chance(4) ? "0" : n(50 * pick(11, length_ / 50))));
    l.push_back("[curve]");
    // Each curve starts at least 1 m after the previous one ends, because p also advances by len,
    // so curves never overlap; none starts in the last 1000 m.
    for (int p = pick(0, 2000); p < length_ - 1000; p += pick(1, 3000)) {
      const int len = pick(1, 900);
      l.push_back(std::string("curva") + (chance(2) ? "s" : "d") + n(pick(1, 6)) + ", " + n(p) + ", " + n(len));
      p += len;
    }
    l.push_back("[pendenze]");
    fill(l, "pendenza", -30, 30, 1);
    l.push_back("[montagne]");
    // A tunnel may start before 0. One time in three, the next one starts 300 m before to 200 m
    // after this one's end, so tunnels overlap, touch or leave short gaps.
    for (int p = pick(-100, 3000); p < length_; p += pick(100, 6000)) {
      const int end = p + pick(40, 3000);
      const int types[] = {0, 1, 2, 3, 5, 10, 11, 12, 13, 21, 9};
      l.push_back("montagna, " + n(p) + ", " + n(end) + ", " + n(types[pick(0, 10)]));
      p = end + (chance(3) ? pick(-300, 200) : 0);
    }
    l.push_back("[cartelli]");
    // Up to six rows. The second group of four repeats the first three times in four (chance(4) is
    // true one time in four); otherwise it takes independent values, with a state of up to 3.
    for (int i = pick(0, 6); i > 0; --i) {
      const int a = pick(30, 180), b = pick(30, 180), c = pick(30, 180);
      const bool same = chance(4) != true;
      const int st = pick(0, 2);
      l.push_back("indicatori_vmax, " + n(position()) + ", " + n(a) + ", " + n(b) + ", " + n(c) + ", " + n(st) +
                  ", " + n(same ? a : pick(0, 200)) + ", " + n(same ? b : pick(0, 200)) + ", " +
                  n(same ? c : pick(0, 200)) + ", " + n(same ? st : pick(0, 3)));
    }
    l.push_back("[indicazioni]");
    // Half of the rows carry a kilometre text, half a name holding a byte above 0x7F, which
    // exercises single-byte text through the round trip.
    for (int i = pick(0, 3); i > 0; --i) {
      l.push_back("cartello_indicatore, " + n(position()) + ", " +
                  (chance(2) ? "(Km " + n(pick(0, 400)) + "+" + n(pick(100, 999)) + ")" : std::string("Citt\xE0 alta")));
    }
    l.push_back("[fine]");

    s.push_back("[generale]");
    s.push_back("numero vetture, " + n(pick(1, 14)));
    s.push_back("percentuale massa frenata, " + n(pick(60, 160)));
    s.push_back("sabbia, " + n(pick(0, 100)));
    s.push_back("orologio, " + n(pick(0, 23)) + " " + n(pick(0, 59)) + " " + n(pick(0, 59)));
    s.push_back("[aderenze]");
    fill(s, "aderenza", 40, 100, 1);
    s.push_back("[vel_limite]");
    fill(s, "velocita", 30, 200, 5);
    std::vector<std::string> features;
    std::vector<std::string> stations;
    // Stations start at a multiple of 50 m up to 500 m and are laid out in ascending positions.
    int p = pick(0, 10) * 50;
    // At most six stations, and none starts within 900 m of the last cell; a skipped station still
    // uses up one of the count.
    for (int k = pick(0, 6); k > 0 && p + 900 < 50 * last_cell_; --k) {
      const int types[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 12, 24, 25, 28, 31};
      const int type = types[pick(0, 13)];
      const int len = 100 * pick(1, 8);
      const int v6 = pick(0, 1);
      int start = type <= 8 && type >= 5 ? p - len : p - len / 2;
      (void)start;
      // The end depends on the type: types 5 and 6 end 150 m on, 7 and 8 a full length on, the
      // rest half a length on, plus 50 m when v6 is 1.
      const int end = type == 5 || type == 6 ? p + 150 : type == 7 || type == 8 ? p + len : p + len / 2 + (v6 ? 50 : 0);
      // A station of a type below 25 that would end at or before 200 m is not written; the
      // position moves 500 m on instead. Example: p = 0, type 12, len 100 gives end = 50, so it is
      // skipped.
      if (type < 25 && end <= 200) {
        p += 500;
        continue;
      }
      stations.push_back("stazione, " + n(p) + ", " + n(type) + ", " + n(len) + ", " + n(pick(0, 3)) + ", " +
                         n(pick(0, 2)) + ", " + n(v6) + ", " + n(pick(0, 5)) + ", " + n(pick(0, 5)) + ", " +
                         n(pick(0, 9)) + ", " + n(pick(0, 9)) + ", " + n(pick(0, 3)) + ", " + n(pick(0, 3)) + ", " +
                         n(pick(0, 2)) + ", " + n(pick(0, 23)) + ", " + n(pick(0, 59)) + ", " + n(pick(0, 59)) +
                         ", " + (chance(2) ? "NOME " + n(k) : std::string("Citt\xE0")));
      // The next station starts at least 400 m past this one's end, plus a further length (types 7
      // and 8) or half a length, plus 0 to 3000 m.
      p = end + 400 + 50 * pick(0, 60) + (type == 7 || type == 8 ? len : len / 2);
    }
    for (int k = pick(0, 3); k > 0; --k) {
      // One slowdown in five lies at 200..1500 m, the rest above 1500 m up to 2000 m before the
      // route's end.
      const int x = chance(5) ? pick(200, 1500) : pick(1501, std::max(1502, length_ - 2000));
      const int v = 10 * pick(3, 15);
      // The last value is 0 half the time, else 10 below the speed.
      features.push_back("rallentamento, " + n(x) + ", " + n(v) + ", " + n(pick(30, 1500)) + ", " + n(pick(0, 2)) +
                         ", " + n(pick(0, 1)) + ", " + n(chance(2) ? 0 : v - 10));
    }
    // Up to 14 signal rows, each with a value from the short list tempos.
    for (int k = pick(0, 14); k > 0; --k) {
      const int tempos[] = {0, 1, 60, 100, 101, 150, 255};
      features.push_back("segnale, " + n(position()) + ", " + n(pick(0, 2)) + ", " + n(pick(0, 9)) + ", " +
                         n(pick(0, 9)) + ", " + n(pick(0, 9)) + ", " + n(pick(0, 3)) + ", " + n(pick(0, 2)) + ", " +
                         n(pick(0, 9)) + ", " + n(pick(0, 9)) + ", " + n(pick(0, 9)) + ", " + n(tempos[pick(0, 6)]));
    }
    for (int k = pick(0, 3); k > 0; --k) {
      // The values include 0 and a negative one, besides ordinary ones.
      const int values[] = {0, -5, 60, 180, 200};
      features.push_back("abbattimento, " + n(position()) + ", " + n(values[pick(0, 4)]));
    }
    // The signals, slowdowns and points are shuffled out of position order; the stations go in
    // afterwards so that their order survives.
    std::shuffle(features.begin(), features.end(), rng_);
    // The stations keep their order; each goes in at a random place.
    size_t at = 0;
    for (const std::string& st : stations) {
      // pick is inclusive at both ends, so a station may also be appended. at never decreases and
      // moves past each insert, so the stations stay in order. Example: three features and
      // stations A, B: A lands at 1, at becomes 2, and B picks from 2..4.
      at = static_cast<size_t>(pick(static_cast<int>(at), static_cast<int>(features.size())));
      features.insert(features.begin() + static_cast<std::ptrdiff_t>(at), st);
      ++at;
    }
    s.push_back("[stazioni]");
    for (const std::string& f : features) s.push_back(f);
    s.push_back("[fine]");
    // render_rows stops at the end marker, which these tables never hold, and ends each row with
    // CR LF.
    line = render_rows(l);
    service = render_rows(s);
  }

 private:
  static std::string n(int64_t v) { return std::to_string(v); }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // True with probability 1/one_in: chance(2) is a coin toss, chance(8) one in eight.
  bool chance(int one_in) { return pick(1, one_in) == 1; }
  // A position of a point feature: anywhere off the grid, after the stamps' cell.
  int position() { return pick(120, 50 * last_cell_ - 120); }

  // Fill rows in ascending positions: now and then two in one cell, a row
  // at 0, a value that does not change, rows at the last allowed position.
  void fill(std::vector<std::string>& out, const char* key, int lo, int hi, int step) {
    // Half the tables start with a row at 0.
    int p = chance(2) ? 0 : pick(1, 3000);
    // The last allowed position, 100 m before the last cell's start.
    const int limit = 50 * last_cell_ - 100;
    while (p <= limit) {
      // The value is rounded down to a multiple of step, then one time in six raised by 1, which
      // puts it off the step or one past hi. Example with step 5: 37 becomes 35, then 36.
      out.push_back(std::string(key) + ", " + n(p) + ", " + n(step * (pick(lo, hi) / step) + (chance(6) ? 1 : 0)));
      // One time in eight, a second row up to 20 m later, often in the same 50 m cell.
      if (chance(8)) out.push_back(std::string(key) + ", " + n(p + pick(0, 20)) + ", " + n(pick(lo, hi)));
      // The next row comes 1 to 9000 m on, so many rows can fall past the limit and end the loop
      // early.
      p += pick(1, 9000);
    }
    if (chance(5)) {
      // One time in five, one to four more rows all at the limit, after any earlier row there.
      for (int k = pick(1, 4); k > 0; --k) out.push_back(std::string(key) + ", " + n(limit) + ", " + n(pick(lo, hi)));
    }
  }

  // The only source of randomness; both shuffle and every pick draw from it.
  std::mt19937 rng_;
  int length_ = 0;
  int last_cell_ = 0;
};

// A compile the decompiler must give back: no fault of the sources (the
// block pass's own diagnostics are allowed: they change no byte's meaning).
bool clean(const Compiled& c) {
  if (c.run.fatal) return false;
  // Any diagnostic with another code makes the scenario unusable for the round trip.
  return std::all_of(c.run.diagnostics.begin(), c.run.diagnostics.end(),
                     [](const Diagnostic& d) { return d.code == 11 || d.code == 12 || d.code == 13; });
}

// The generator's scenario of `seed` compiled, decompiled and compiled
// back: "" when the bytes agree or the generated sources have a fault
// (`kept` says which), else the differences with both pairs of sources.
std::string generated_round_trip(uint32_t seed, bool& kept, int32_t& j) {
  Generator g(seed);
  g.make();
  // Every fifth seed compiles with j == 0, so those scenarios carry no path file.
  j = seed % 5 == 0 ? 0 : 1;
  const Compiled first = compile_texts(g.line, g.service, j);
  kept = clean(first);
  // A faulty scenario also returns "", so callers must read kept to tell a skipped seed from a
  // passed one.
  if (!kept) return "";
  const std::string broken = round_trip(first.files, {});
  if (broken.empty()) return "";
  // The failure text names the seed, so a failing case can be replayed by adding it to the list
  // below.
  return "seed " + std::to_string(seed) + "\n" + broken + "--- generated line\n" + g.line +
         "--- generated service\n" + g.service;
}

TEST(DecompileRoundTrip, GeneratedScenariosCompileBackToTheSameBytes) {
  int tried = 0, kept = 0, with_path = 0;
  // The loop stops after 1000 clean scenarios or 6000 seeds tried, whichever comes first;
  // ASSERT_EQ ends the test at the first mismatch.
  for (uint32_t seed = 1; kept < 1000 && tried < 6000; ++seed, ++tried) {
    bool clean_sources = false;
    int32_t j = 0;
    const std::string broken = generated_round_trip(seed, clean_sources, j);
    if (!clean_sources) continue;
    ++kept;
    with_path += j;
    ASSERT_EQ(broken, "");
  }
  // Fails when more than 5000 of the 6000 seeds make faulty sources.
  EXPECT_GE(kept, 1000) << "the generator's sources compile with faults too often";
}

// Seeds beyond the range above that once gave other bytes.
TEST(DecompileRoundTrip, GeneratedSeedsThatOnceFailed) {
  // Each seed is replayed in full. The second check catches a generator change that turns one of
  // these cases into faulty sources, which would otherwise pass silently as "".
  for (const uint32_t seed : {84273u, 110624u, 175637u, 281818u, 320641u, 650113u, 725199u, 974006u, 1167260u,
                              1169949u, 1468885u, 2091789u}) {
    bool clean_sources = false;
    int32_t j = 0;
    EXPECT_EQ(generated_round_trip(seed, clean_sources, j), "");
    EXPECT_TRUE(clean_sources) << "seed " << seed << ": the generator no longer makes this case";
  }
}

// A longer run on demand: COMPACTOR_ROUND_TRIP_SEEDS=FROM-TO runs every seed
// of that range (without it the test does nothing).
TEST(DecompileRoundTrip, SeedsOnDemand) {
  const char* range = std::getenv("COMPACTOR_ROUND_TRIP_SEEDS");
  if (range == nullptr) return;  // not asked for: the suite runs nothing skipped
  unsigned long from = 0, to = 0;
  // The range is two decimal numbers joined by a dash, both inclusive, for example 1-500000.
  ASSERT_EQ(std::sscanf(range, "%lu-%lu", &from, &to), 2) << range;
  int failed = 0;
  unsigned long kept = 0;
  // Stops after 20 failing seeds, so a broken build does not flood the log.
  for (unsigned long seed = from; seed <= to && failed < 20; ++seed) {
    bool clean_sources = false;
    int32_t j = 0;
    const std::string broken = generated_round_trip(static_cast<uint32_t>(seed), clean_sources, j);
    if (!broken.empty()) ++failed;
    kept += clean_sources ? 1 : 0;
    EXPECT_EQ(broken, "");
  }
  std::printf("seeds %lu to %lu: %lu compiled without a fault and were decompiled\n", from, to, kept);
}

TEST(DecompileRoundTrip, BuiltInScenario) {
  // The built-in sources compile with j == 1, so a path file is included.
  const Compiled c = compile_texts(render_rows(line_description_rows()), render_rows(service_description_rows()), 1);
  ASSERT_TRUE(clean(c));
  decompile::DecompiledSources written;
  EXPECT_EQ(round_trip(c.files, {}, &written), "");
  // The layout is fmt's: formatting changes nothing.
  for (const auto* lines : {&written.line, &written.service}) {
    const std::string text = decompile::render(*lines);
    EXPECT_EQ(format::format_source(text), text);
  }
  // And the sources compile without a fault.
  const Compiled back = compile_texts(decompile::render(written.line), decompile::render(written.service), 1);
  // Stricter than clean(): even the diagnostics clean() allows must not appear here.
  EXPECT_TRUE(back.run.diagnostics.empty());
}

// Cases whose bytes need a row off the plain rules.
TEST(DecompileRoundTrip, RowsTheBytesNeed) {
  // Rows end in CR LF as in the files; head fixes a 3000 m route, and svc gives the service
  // description only its first section header.
  const std::string head = "[generale]\r\nlunghezza percorso, 3000\r\n[righe]\r\n";
  const std::string svc = "[generale]\r\n";
  const struct {
    const char* what;
    std::string line, service;
    // An empty expect skips the text search; only the round trip is then checked.
    const char* expect;  // a line of the decompiled sources
  } cases[] = {
      {"gradient rows that fill the last cells",
       head + "pendenza, 9900, 5\r\npendenza, 9900, 7\r\npendenza, 9900, -3\r\n", "",
       "-- rows at one position: each pushes the fill one cell further into the last cells"},
      {"a signal under a station point", head,
       svc + "segnale, 1550, 2, 4, 1, 1, 0, 2, 2, 1, 1, 60\r\nstazione, 1500, 12, 300, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16, "
       "13, 0, NOME\r\n",
       "-- a station point below takes this signal's cell and keeps its other values"},
      {"a signal whose approach codes a station overwrites", head,
       svc + "segnale, 1450, 1, 4, 1, 1, 0, 2, 2, 1, 1, 0\r\nstazione, 1500, 12, 300, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16, "
       "13, 0, NOME\r\n",
       "-- before the next station: its approach codes give way to the station's"},
      {"two tunnels 100 m apart of different types", head + "montagna, 500, 900, 1\r\nmontagna, 1000, 1500, 2\r\n", "",
       ""},
      {"overlapping tunnels with markers", head + "montagna, 500, 1900, 11\r\nmontagna, 1000, 2500, 12\r\n", "",
       ""},
      {"a slowdown's start under the first of two clean station points, its end after both", head,
       svc + "rallentamento, 750, 50, 1300, 0, 0, 0\r\nstazione, 500, 24, 700, 1, 0, 0, 3, 4, 1, 7, 1, 1, 0, 17, 42, "
       "55, NOME\r\nstazione, 1650, 7, 100, 0, 0, 1, 2, 4, 3, 4, 3, 1, 2, 10, 1, 21, NOME\r\n",
       ""},
      {"a slowdown of which station points took the warning and the one cell of start and end", head,
       svc + "rallentamento, 4930, 110, 45, 0, 1, 100\r\nstazione, 3550, 7, 300, 2, 1, 0, 2, 4, 7, 6, 2, 1, 0, 23, 54, "
       "12, NOME\r\nstazione, 4650, 24, 700, 1, 2, 1, 3, 4, 5, 5, 3, 2, 2, 18, 6, 56, NOME\r\n",
       "-- before the station whose point takes one of its cells"},
      {"a tunnel from the line's start whose last marker the next, overlapping one keeps",
       head + "montagna, 50, 3050, 21\r\nmontagna, 2900, 4000, 21\r\n", "", ""},
      {"a tunnel from the line's start over another's marker, off its own markers' places",
       head + "montagna, 1100, 1300, 11\r\nmontagna, 0, -250, 0\r\nmontagna, 0, 1350, 11\r\n", "",
       "-- an empty tunnel: the next one must not start within 150 m of the one before"},
      {"a slowdown just above 1500 m", head, svc + "rallentamento, 1510, 60, 200, 0, 1, 0\r\n",
       "-- at 1501 m: from 1500 m down a slowdown has no warning"},
      {"signals out of order", head,
       svc + "segnale, 2000, 1, 4, 1, 1, 0, 2, 2, 1, 1, 0\r\nsegnale, 1900, 0, 4, 1, 1, 0, 1, 2, 1, 1, 0\r\n",
       "-- out of position order: the approach codes of the later row win"},
      {"an author's 180 point where a slow slowdown's scan looks, the pass's beside it; "
       "the next slowdown's window shows which is which",
       head, svc + "rallentamento, 3150, 60, 1450, 0, 0, 0\r\nrallentamento, 4500, 70, 600, 0, 0, 0\r\n"
       "abbattimento, 3600, 180\r\n",
       "abbattimento,  3600,  180"},
      {"three author's 180 points side by side where a slow slowdown's scan looks: the pass finds no room and places "
       "no more points along it",
       head, svc + "rallentamento, 3150, 60, 1450, 0, 0, 0\r\nabbattimento, 3550, 180\r\nabbattimento, 3600, 180\r\n"
       "abbattimento, 3650, 180\r\n",
       "abbattimento,  3650,  180"},
      {"a slowdown from 1500 m down has no warning: the clean station point 24 cells before its start keeps the "
       "board it took",
       "[generale]\r\nlunghezza percorso, 3000\r\n[indicazioni]\r\ncartello_indicatore, 150, NOME\r\n",
       svc + "rallentamento, 1367, 80, 775, 0, 0, 0\r\nstazione, 100, 6, 800, 0, 0, 0, 2, 5, 1, 1, 0, 3, 1, 13, 33, "
       "48, NOME\r\n",
       "-- this board stood where a station point now stands"},
      {"a slowdown shorter than a cell, no values B and C, a clean station point after it that took a board",
       "[generale]\r\nlunghezza percorso, 3000\r\n[indicazioni]\r\ncartello_indicatore, 2550, NOME\r\n",
       svc + "rallentamento, 2000, 70, 20, 0, 0, 0\r\nstazione, 2500, 12, 300, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16, 13, "
       "0, NOME\r\n",
       "-- this board stood where a station point now stands"},
      {"a slowdown shorter than a cell whose one cell a station point takes", head,
       svc + "rallentamento, 1779, 70, 39, 0, 0, 0\r\nstazione, 1700, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16, "
       "13, 0, NOME\r\n",
       "-- before the station whose point takes one of its cells"},
  };
  for (const auto& c : cases) {
    const Compiled first = compile_texts(c.line, c.service, 1);
    ASSERT_TRUE(clean(first)) << c.what;
    decompile::DecompiledSources written;
    EXPECT_EQ(round_trip(first.files, {}, &written), "") << c.what;
    // The search runs over both rendered sources joined, so the expected line may stand in either.
    if (*c.expect) {
      const std::string all = decompile::render(written.line) + decompile::render(written.service);
      EXPECT_NE(all.find(c.expect), std::string::npos) << c.what << "\n" << all;
    }
  }
}

TEST(DecompileRoundTrip, WithoutAPathThereAreNoCurveRows) {
  const std::string line = "[generale]\r\nlunghezza percorso, 3000\r\n[curve]\r\ncurvas3, 900, 1000\r\n";
  // The service text is empty, and the compile is not checked with clean() first.
  const Compiled c = compile_texts(line, "", 0);
  decompile::DecompiledSources written;
  EXPECT_EQ(round_trip(c.files, {}, &written), "");
  // rfind with position 0 matches only at the start, so this asserts that no row begins with
  // "curva".
  for (const std::string& l : written.line) EXPECT_EQ(l.rfind("curva", 0), std::string::npos) << l;
}

TEST(DecompileRoundTrip, ADamagedCellIsListed) {
  const Compiled c = compile_texts(render_rows(line_description_rows()), render_rows(service_description_rows()), 1);
  // A copy, so c.files keeps the compile's own bytes as the reference the damaged files are proved
  // against.
  inspect::ScenarioFiles damaged = c.files;
  (*damaged.track)[100].kind = 9;  // a kind no row writes
  const std::vector<inspect::Difference> d = prove_decompiled(
      damaged, {}, decompile::decompile(*damaged.track, *damaged.table, &*damaged.path));
  ASSERT_FALSE(d.empty());
  EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](const inspect::Difference& x) {
    return x.kind == inspect::Difference::Kind::kCell && x.index == 100 && x.field == "kind";
  })) << inspect::diff_text(d);
}

}  // namespace
}  // namespace compactor
