/*
 * Turns a train model file into a `TrainModel` and builds the `Train` that the calculation
 * integrates. `read_train_model` matches each "key, value" line against the table from
 * `train_model_items` and writes the value through the item's member pointer. A line is written
 * only once its key, number and inclusive range all pass. `make_train` then derives the
 * whole-train mass, length, rotating factor, traction and resistance coefficients from a model and
 * a coach count.
 */
#include "runtime/train_model.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace compactor::runtime {

const std::vector<TrainModelItem>& train_model_items() {
  // Built once on first use. Its order is the order of the keys listed in an unknown-key fault.
  static const std::vector<TrainModelItem> items = {
      {"locomotive mass", "--locomotive-mass", "t", "mass of the locomotive", &TrainModel::locomotive_mass_t, 1, 1000},
      {"locomotive length", "--locomotive-length", "m", "length of the locomotive", &TrainModel::locomotive_length_m, 1, 100},
      {"coach mass", "--coach-mass", "t", "mass of one coach", &TrainModel::coach_mass_t, 1, 200},
      {"coach length", "--coach-length", "m", "length of one coach", &TrainModel::coach_length_m, 1, 100},
      {"power", "--power", "MW", "power at the wheel", &TrainModel::power_mw, 0.1, 50},
      {"max effort", "--max-effort", "kN", "largest tractive effort", &TrainModel::max_effort_kn, 1, 2000},
      {"max speed", "--max-speed", "km/h", "largest speed of the train", &TrainModel::max_speed_kmh, 5, 400},
      {"deceleration", "--deceleration", "m/s2", "service braking for the running time", &TrainModel::service_deceleration_mps2, 0.05, 3},
      {"dwell", "--dwell", "s", "shortest stop at a timed station", &TrainModel::min_dwell_s, 0, 3600},
      {"margin", "--margin", "%", "margin asked for, of the fastest running time", &TrainModel::margin_percent, 0, 100},
  };
  return items;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> read_train_model(std::string_view text, TrainModel& model) {
  std::vector<std::string> faults;
  int line_number = 0;
  // A last line without '\n' is still read, and a trailing '\n' adds no empty line. `line_number`
  // counts skipped and faulty lines too, so faults point to the file's own lines.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::string at = "line " + std::to_string(line_number) + ": ";
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
      faults.push_back(at + "\"" + std::string(line) + "\" is not \"key, value\"");
      continue;
    }
    // Only the key is lowercased, so "Locomotive Mass" matches. A key given twice keeps the later
    // valid value.
    const std::string key = lower(trim(line.substr(0, comma)));
    const std::string value(trim(line.substr(comma + 1)));
    const auto& items = train_model_items();
    const auto item = std::find_if(items.begin(), items.end(), [&](const TrainModelItem& i) { return key == i.key; });
    if (item == items.end()) {
      std::string known;
      for (const TrainModelItem& i : items) known += (known.empty() ? "" : ", ") + std::string(i.key);
      faults.push_back(at + "unknown key \"" + key + "\" (keys: " + known + ")");
      continue;
    }
    char* stop = nullptr;
    const double v = std::strtod(value.c_str(), &stop);
    // `*stop != '\0'` rejects trailing text such as "85 t". `isfinite` rejects the "inf" and "nan"
    // that `strtod` accepts.
    if (value.empty() || *stop != '\0' || !std::isfinite(v)) {
      faults.push_back(at + "\"" + value + "\" is not a number");
      continue;
    }
    // A value out of range leaves the model's earlier value in place.
    if (v < item->min || v > item->max) {
      char range[96];
      std::snprintf(range, sizeof range, "%g to %g", item->min, item->max);
      faults.push_back(at + item->key + " " + value + " lies outside " + range + " " + item->unit);
      continue;
    }
    model.*(item->value) = v;
  }
  return faults;
}

double Train::effort_n(double v_mps) const {
  // Constant force up to the speed P / F, constant power above it; with the defaults 5.54e6 / 3e5
  // gives about 18.5 m/s (66 km/h). At v = 0 this branch returns the full effort, so `power_w /
  // v_mps` never divides by zero.
  if (v_mps * max_effort_n <= power_w) return max_effort_n;
  return power_w / v_mps;
}

Train make_train(const TrainModel& m, int coaches) {
  Train t;
  // A negative coach count becomes 0, leaving the locomotive alone with a rotating factor of 1.09.
  t.coaches = std::max(0, coaches);
  const double n = t.coaches;
  const double loco_kg = m.locomotive_mass_t * 1000.0;
  const double coaches_kg = n * m.coach_mass_t * 1000.0;
  t.mass_kg = loco_kg + coaches_kg;
  t.length_m = m.locomotive_length_m + n * m.coach_length_m;
  // Defaults with 12 coaches: (1.09 × 85000 + 1.06 × 600000) / 685000 ≈ 1.064.
  t.rotating_factor = (1.09 * loco_kg + 1.06 * coaches_kg) / t.mass_kg;
  t.max_effort_n = m.max_effort_kn * 1000.0;
  t.power_w = m.power_mw * 1e6;
  t.max_speed_mps = m.max_speed_kmh / 3.6;
  // Locomotive: m g 2.5 per mille + 5000 N ((V + 15)/100)^2; coaches: their
  // weight times (2.0 + 0.715 V/100 + 3.64 ((V + 15)/100)^2) per mille; V in
  // km/h, 15 km/h of head wind. Expanded in v = V / 3.6 m/s.
  const double k = 3.6 / 100.0;   // (V/100) per m/s
  const double w = 15.0 / 100.0;  // head wind in hundreds of km/h
  const double coach_weight_n = coaches_kg * kGravity_mps2 / 1000.0;
  // (w + k v)^2 = w^2 + 2 w k v + k^2 v^2
  t.r0 = loco_kg * kGravity_mps2 * 2.5 / 1000.0 + 5000.0 * w * w + coach_weight_n * (2.0 + 3.64 * w * w);
  // The 2wk cross terms plus the coaches' linear 0.715 k term.
  t.r1 = 5000.0 * 2.0 * w * k + coach_weight_n * (0.715 * k + 3.64 * 2.0 * w * k);
  // With the defaults the locomotive alone adds 5000 × 0.036² ≈ 6.48 N per (m/s)².
  t.r2 = 5000.0 * k * k + coach_weight_n * 3.64 * k * k;
  return t;
}

}  // namespace compactor::runtime
