/*
 * Places speed reduction points on a scenario's track by running the shared block walk over a
 * Track view that keeps every read and write within cells 0 to last_cell. The view turns each
 * placement into a cell write at speed 180 and, when asked, logs every placed or capped point with
 * the slowdown cell being treated. Each case with no room becomes a diagnostic plus the scenario's
 * error code and position, and optionally a finding that points at that diagnostic.
 * stamp_reserved_fields separately writes fixed values into table entry 85 and track cell 1, but
 * only while they are still zero.
 */
#include "check/block_pass.h"

#include "check/block_pass_steps.h"
#include "check/competition_codes.h"

namespace compactor {
namespace {

constexpr int16_t kMarkSpeed = 180;

// The pass's view of the track: cells beyond the last one are never free and
// never a signal, and nothing is read or written outside the track.
class Track {
 public:
  Track(Scenario& s, std::vector<Diagnostic>& diagnostics, std::vector<BlockFinding>* findings,
        std::vector<BlockPassPoint>* points)
      : s_(s), diagnostics_(diagnostics), last_(s.last_cell), findings_(findings), points_(points) {}

  // The slowdown cell (warning or start) being treated.
  void treating(int c) { slowdown_ = c; }
  // Always false, so with this view the walk visits every cell up to last - 2.
  bool stopped() const { return false; }

  int last() const { return last_; }
  bool inside(int64_t c) const { return c >= 0 && c <= last_; }
  // A cell outside the track reads as plain, so a look before cell 0 or past the end never finds a
  // signal.
  uint8_t kind(int64_t c) const { return inside(c) ? cell(c).kind : static_cast<uint8_t>(kPlain); }
  bool free(int64_t c) const { return inside(c) && is_free(cell(c)); }
  bool has_kind(int64_t c, uint8_t k) const { return inside(c) && cell(c).kind == k; }

  void mark(int64_t c) {
    cell(c).kind = kReductionPoint;
    cell(c).paramA = kMarkSpeed;
    note(c, false);
  }
  void cap(int64_t c) {
    cell(c).paramA = minimo(kMarkSpeed, cell(c).paramA);
    note(c, true);
  }
  int16_t speed(int64_t c) const { return cell(c).paramA; }

  void record(int32_t code, int64_t c, int slowdown_cell, int signal_cell = -1) {
    // The size is taken before the push below, so the finding holds the index of the diagnostic
    // this call adds.
    if (findings_) findings_->push_back({diagnostics_.size(), slowdown_cell, signal_cell});
    // Cells are 50 m long, so cell 12 is reported at position 600.
    const int32_t position = static_cast<int32_t>(c * 50);
    s_.error_code = code;
    s_.error_position = position;
    Diagnostic d;
    d.code = code;
    d.position = position;
    d.message = error_message(code);
    diagnostics_.push_back(std::move(d));
  }

 private:
  TrackCell& cell(int64_t c) const { return s_.track[static_cast<size_t>(c)]; }
  void note(int64_t c, bool capped) {
    if (points_ != nullptr) points_->push_back({static_cast<int32_t>(c), slowdown_, capped});
  }
  Scenario& s_;
  std::vector<Diagnostic>& diagnostics_;
  int last_;
  std::vector<BlockFinding>* findings_;
  std::vector<BlockPassPoint>* points_;
  int slowdown_ = 0;
};

}  // namespace

void block_pass(Scenario& s, std::vector<Diagnostic>& diagnostics, std::vector<BlockFinding>* findings,
                std::vector<BlockPassPoint>* points) {
  // Without an allocated track there are no cells to walk.
  if (!s.track_allocated) return;
  Track t(s, diagnostics, findings, points);
  block_steps::walk(t);
}

std::optional<int> stamp_reserved_fields(Scenario& s) {
  TableEntry& line = s.table[85];
  TrackCell& first = s.track.at(1);
  if (line.int1 != 0 || first.paramA != 0) return 1250;
  line.int1 = 610;
  first.paramA = 5121;
  // This check runs after the first pair has been written, so a 1251 return leaves line.int1 and
  // first.paramA already stamped.
  if (line.long4 != 0 || first.paramB != 0) return 1251;
  line.long4 = codice_gara_st(s);
  first.paramB = static_cast<int16_t>(codice_gara_og(s));
  return std::nullopt;
}

}  // namespace compactor
