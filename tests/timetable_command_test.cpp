// compactor timetable as a user runs it, and the running-time warnings in
// check: a leg asked for in 30 s over 7 km, a slowdown whose warning is too
// close for its speed, the same answers from compiled files, and the exit
// statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "tests/harness.h"

namespace compactor::e2e {
namespace {

using nlohmann::json;

std::string station_row(int p, int h, int m, int s, const char* name) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "stazione,%8d, 12,  400,  0, 0, 0, 1, 1, 0, 4, 1, 1, 1, %2d, %2d, %2d, %s\r\n", p, h,
                m, s, name);
  return buf;
}

// A level line of 30 km at 180 km/h; stations A (16:00:00), B 7 km on at
// 16:00:30, C at 16:20:00; a 60 km/h slowdown at 14000 m (its warning 1200 m
// before it), braked mass 80 %.
void write_sources(const Scratch& s, const std::string& b_time = "16, 0, 30") {
  spit(s / "line.txt",
       "[generale]\r\nlunghezza percorso,    30000\r\n"
       "progressiva chilometrica uno,    0,    0,    0\r\nprogressiva chilometrica due,    0,    0,    0\r\n"
       "progressiva chilometrica tre,    0,    0,    0\r\nsfondo uno,    1\r\nsfondo due,    0\r\nsfondo tre,    0\r\n"
       "ripetizione segnali 4 codici,    0,    28000\r\n[curve]\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n");
  std::string b = station_row(8000, 16, 0, 30, "B");
  if (b_time != "16, 0, 30") b.replace(b.find("16,  0, 30"), 10, b_time);
  spit(s / "svc.txt",
       "[generale]\r\nnumero vetture,    12\r\npercentuale massa frenata,    80\r\nsabbia,    60\r\n"
       "orologio,    16              0            0 \r\n[aderenze]\r\naderenza,   0,    100\r\n"
       "[vel_limite]\r\nvelocita,       0,    180\r\n[stazioni]\r\n" +
           station_row(1000, 16, 0, 0, "A") + b + station_row(20000, 16, 20, 0, "C") +
           "[rallentamenti]\r\nrallentamento,  14000,    60,  200, 0,  1,  60\r\n[segnali]\r\n[abbattimenti]\r\n"
           "[codici]\r\n[fine]\r\n");
}

TEST(TimetableCommand, JsonHoldsTheLegsBrakingSamplesAndTrain) {
  Scratch s;
  write_sources(s);
  const Result r = s.run({"timetable", "line.txt", "svc.txt", "--json"});
  ASSERT_EQ(r.status, 1) << r.err << r.out;
  const json j = json::parse(r.out);
  ASSERT_EQ(j["legs"].size(), 2u);
  const json& ab = j["legs"][0];
  for (const char* key : {"from", "to", "from_m", "to_m", "scheduled_s", "fastest_s", "margin_s", "margin_percent",
                          "earliest_arrival", "verdict"}) {
    EXPECT_TRUE(ab.contains(key)) << key;
  }
  EXPECT_EQ(ab["from"], "A");
  EXPECT_EQ(ab["to"], "B");
  EXPECT_EQ(ab["scheduled_s"], 30.0);
  EXPECT_EQ(ab["verdict"], "infeasible");
  EXPECT_GT(ab["fastest_s"].get<double>(), 200);
  EXPECT_LT(ab["margin_s"].get<double>(), 0);
  EXPECT_EQ(j["legs"][1]["from"], "B");
  ASSERT_GE(j["braking"].size(), 1u);
  const json& slow = j["braking"][0];
  for (const char* key : {"kind", "from_m", "to_m", "speed_kmh", "distance_m", "needed_m", "verdict"}) {
    EXPECT_TRUE(slow.contains(key)) << key;
  }
  EXPECT_EQ(slow["kind"], "slowdown");
  EXPECT_EQ(slow["to_m"], 14050);  // the slowdown's start cell
  EXPECT_EQ(slow["distance_m"], 1200);
  EXPECT_EQ(slow["speed_kmh"], 180.0);
  EXPECT_EQ(slow["verdict"], "short");
  EXPECT_GT(slow["needed_m"].get<double>(), 1200);
  // Samples every 50 m from the first stop point to the last, with time.
  const json& samples = j["samples"];
  ASSERT_GT(samples.size(), 300u);
  EXPECT_EQ(samples[0]["m"].get<double>() , ab["from_m"].get<double>());
  EXPECT_EQ(samples[0]["kmh"], 0.0);
  for (size_t i = 1; i < samples.size(); ++i) {
    const double step = samples[i]["m"].get<double>() - samples[i - 1]["m"].get<double>();
    EXPECT_TRUE(step == 50 || step == 0) << i;
    EXPECT_GE(samples[i]["s"].get<double>(), samples[i - 1]["s"].get<double>());
  }
  EXPECT_EQ(j["train"]["coaches"], 12);
  EXPECT_EQ(j["train"]["braked_mass_percent"], 80);
  EXPECT_EQ(j["train"]["power_mw"], 5.54);
}

TEST(TimetableCommand, TableCsvCompiledFilesAndExitStatuses) {
  Scratch s;
  write_sources(s);
  const Result table = s.run({"timetable", "line.txt", "svc.txt"});
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.out.find("INFEASIBLE"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("SHORT"), std::string::npos) << table.out;
  const Result csv = s.run({"timetable", "line.txt", "svc.txt", "--csv"});
  EXPECT_EQ(csv.out.rfind("from,to,from_m,to_m,", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("\nkind,from_m,to_m,speed_kmh,"), std::string::npos);
  EXPECT_NE(csv.out.find("\nm,kmh,s\n"), std::string::npos);

  // From compiled files the same legs.
  fs::create_directory(s / "out");
  ASSERT_EQ(s.run({"compile", "line.txt", "svc.txt", "--dir", "out"}).status, 0);
  const Result from_files = s.run({"timetable", "--compiled", "out", "--json"});
  EXPECT_EQ(from_files.status, 1) << from_files.err;
  const Result from_sources = s.run({"timetable", "line.txt", "svc.txt", "--json"});
  EXPECT_EQ(json::parse(from_files.out)["legs"], json::parse(from_sources.out)["legs"]);

  // A timetable that can be kept, with a gentler slowdown: 0.
  write_sources(s, "16,  8,  0");
  std::string svc = slurp(s / "svc.txt");
  svc.replace(svc.find("14000,    60"), 12, "14000,   150");
  spit(s / "svc.txt", svc);
  const Result ok = s.run({"timetable", "line.txt", "svc.txt"});
  EXPECT_EQ(ok.status, 0) << ok.out;

  // Train model values from a file and from options; options win.
  spit(s / "train.txt", "; a heavier train\r\ndwell, 600\r\ncoach mass, 60\r\n");
  const json model = json::parse(s.run({"timetable", "line.txt", "svc.txt", "--json", "--train-model", "train.txt",
                                        "--coach-mass", "55"}).out);
  EXPECT_EQ(model["train"]["dwell_s"], 600.0);
  EXPECT_EQ(model["train"]["coach_mass_t"], 55.0);
  EXPECT_EQ(model["legs"][1]["scheduled_departure"], "16:18:00");

  struct Usage {
    std::vector<std::string> args;
    int status;
  };
  const Usage cases[] = {
      {{"timetable"}, 64},
      {{"timetable", "line.txt"}, 64},
      {{"timetable", "line.txt", "svc.txt", "--dwell", "soon"}, 64},
      {{"timetable", "line.txt", "svc.txt", "--margin", "-1"}, 64},
      {{"timetable", "line.txt", "svc.txt", "--json", "--csv"}, 64},
      {{"timetable", "--compiled", "out", "line.txt"}, 64},
      {{"timetable", "line.txt", "svc.txt", "--train-model", "svc.txt"}, 64},
      {{"timetable", "line.txt", "missing.txt"}, 2},
      {{"timetable", "--compiled", "nowhere"}, 2},
      {{"timetable", "svc.txt", "line.txt"}, 2},
  };
  for (const Usage& u : cases) {
    std::string shown;
    for (const std::string& a : u.args) shown += a + " ";
    EXPECT_EQ(s.run(u.args).status, u.status) << shown;
  }
}

TEST(TimetableCommand, CheckWarnsAtTheTimeAndAtTheSlowdown) {
  Scratch s;
  write_sources(s);
  const Result r = s.run({"check", "line.txt", "svc.txt", "--json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;  // warnings alone do not fail the check
  const json j = json::parse(r.out);
  const json* infeasible = nullptr;
  const json* braking = nullptr;
  for (const json& w : j["warnings"]) {
    if (w["name"] == "timetable-infeasible") infeasible = &w;
    if (w["name"] == "braking-distance") braking = &w;
  }
  ASSERT_NE(infeasible, nullptr) << r.out;
  EXPECT_EQ((*infeasible)["file"], "svc.txt");
  EXPECT_EQ((*infeasible)["line"], 12);  // the row of B
  const std::string b_row = "stazione,    8000, 12,  400,  0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16,  0, 30, B";
  EXPECT_EQ((*infeasible)["column"], static_cast<int>(b_row.find("16,")) + 1);
  EXPECT_NE((*infeasible)["message"].get<std::string>().find("fastest arrival is 16:0"), std::string::npos);
  ASSERT_NE(braking, nullptr) << r.out;
  EXPECT_EQ((*braking)["line"], 15);  // the slowdown row
  EXPECT_NE((*braking)["message"].get<std::string>().find("1200 m"), std::string::npos);

  // Under -Werror they fail it; turned off they are gone.
  EXPECT_EQ(s.run({"check", "line.txt", "svc.txt", "-Werror"}).status, 1);
  const Result off = s.run({"check", "line.txt", "svc.txt", "--json", "-Wno-timetable-infeasible",
                            "-Wno-braking-distance"});
  EXPECT_EQ(json::parse(off.out)["warnings"].size(), 0u) << off.out;
  // timetable-margin comes with -Wall: with B at 16:08:00 the leg to C can
  // be run, with a margin below the 3 % asked for.
  write_sources(s, "16,  8,  0");
  const json timed = json::parse(s.run({"timetable", "line.txt", "svc.txt", "--json"}).out);
  const std::string earliest = timed["legs"][1]["earliest_arrival"];
  // Due 5 s after its earliest arrival: a margin of 5 s, under 3 % of a
  // leg of several minutes.
  const int due = std::stoi(earliest.substr(3, 2)) * 60 + std::stoi(earliest.substr(6, 2)) + 5;
  std::string svc = slurp(s / "svc.txt");
  char c_time[16];
  std::snprintf(c_time, sizeof c_time, "16, %2d, %2d", due / 60, due % 60);
  svc.replace(svc.find("16, 20,  0"), 10, c_time);
  spit(s / "svc.txt", svc);
  auto names = [&](const std::vector<std::string>& flags) {
    std::vector<std::string> args = {"check", "line.txt", "svc.txt", "--json"};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<std::string> out;
    const json report = json::parse(s.run(args).out);
    for (const json& w : report["warnings"]) out.push_back(w["name"]);
    return out;
  };
  const std::vector<std::string> by_default = names({});
  EXPECT_EQ(std::count(by_default.begin(), by_default.end(), "timetable-margin"), 0);
  const std::vector<std::string> all = names({"-Wall"});
  EXPECT_EQ(std::count(all.begin(), all.end(), "timetable-margin"), 1) << c_time;
}

}  // namespace
}  // namespace compactor::e2e
