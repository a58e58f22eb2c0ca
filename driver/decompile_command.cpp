// The command decompile: the two sources of a compiled scenario, written and
// proved by compiling them back. Exit status:
//   0 written, and the sources compile back to every byte of the input
//     (or written without the proof, --no-check)
//   1 written, but some bytes differ (each difference listed as diff lists it)
//   2 a compiled file that cannot be read or decoded, a source that exists
//     without --force, or a file that cannot be written
//   64 a usage error
// Part of driver/.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "decompile/decompile.h"
#include "driver/cli.h"
#include "driver/decompile_proof.h"
#include "driver/files.h"
#include "driver/inspect_command.h"
#include "driver/json_text.h"
#include "driver/platform.h"
#include "driver/run.h"
#include "inspect/diff.h"
#include "model/coding.h"
#include "model/file_names.h"

namespace compactor {
namespace {

namespace fs = std::filesystem;

struct DecompileOptions {
  std::vector<std::string> inputs;  // one directory, or the compiled files one by one
  std::optional<std::string> scenario, train;
  std::optional<std::string> dir;
  bool force = false;
  bool no_check = false;
  bool json = false;
};

void print_out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The compiled files to read: from a directory, the one table file there
// (or the one the names give), then the track and path files its names give.
struct Inputs {
  std::string table, track;
  std::optional<std::string> path;
};

std::optional<Inputs> inputs_in_dir(const DecompileOptions& o, const std::string& dir, int& status) {
  std::vector<std::string> tables;
  std::error_code ec;
  if (o.scenario && o.train) {
    tables.push_back(platform::join(dir, file_names::table_file({*o.scenario, *o.train})));
  } else {
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (!ends_with(name, ".sim")) continue;
      if (o.scenario && name.rfind(*o.scenario + "_", 0) != 0) continue;
      if (o.train && !ends_with(name, "_" + *o.train + ".sim")) continue;
      tables.push_back(platform::join(dir, name));
    }
    std::sort(tables.begin(), tables.end());
  }
  if (tables.empty()) {
    std::fprintf(stderr, "compactor: no compiled table file (.sim) in %s\n", dir.c_str());
    status = kExitStopped;
    return std::nullopt;
  }
  if (tables.size() > 1) {
    std::fprintf(stderr, "compactor: %zu table files in %s; give --scenario and --train to name one\n",
                 tables.size(), dir.c_str());
    status = kExitUsage;
    return std::nullopt;
  }
  Inputs in;
  in.table = tables.front();
  return in;
}

// Reads one half of a path file in pieces of a megabyte: `next` hands out
// the bytes read so far and not yet used, with at least `n` of them when
// the half holds so many more.
class HalfReader {
 public:
  HalfReader(std::FILE* f, uint64_t bytes) : f_(f), left_(bytes), buffer_(size_t{1} << 20) {}
  // The bytes in hand, at least n unless the half ends first.
  std::pair<const unsigned char*, size_t> next(size_t n) {
    if (have_ - at_ < n && left_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + at_, have_ - at_);
      have_ -= at_;
      at_ = 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - have_, left_));
      const size_t got = std::fread(buffer_.data() + have_, 1, want, f_);
      have_ += got;
      left_ = got == want ? left_ - got : 0;
      if (got != want) short_ = true;
    }
    return {buffer_.data() + at_, have_ - at_};
  }
  void used(size_t n) { at_ += n; }
  bool done() const { return at_ == have_ && left_ == 0 && !short_; }

 private:
  std::FILE* f_;
  uint64_t left_;
  std::vector<unsigned char> buffer_;
  size_t have_ = 0, at_ = 0;
  bool short_ = false;
};

// A path file read in pieces straight into the model's arrays, without its
// bytes held whole (a compiled path file is tens of megabytes): only the form
// the compiler writes, two halves of one size, each the integers of points 0
// and 1, then the reals, then empty points to its end, both with the same
// points. Nothing for anything else, which then goes to the decoder.
std::optional<Path> read_path_in_pieces(const std::string& file) {
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec || size < 16 || size % 2 != 0) return std::nullopt;
  const uint64_t half = size / 2;
  const uint64_t most = (half - 8) / 2 + 2;  // points when all but the two integers are empty
  const auto u16 = [](const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); };
  Path path;
  size_t computed[2] = {0, 0}, points[2] = {0, 0};
  for (int h = 0; h < 2; ++h) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    struct Closer {
      std::FILE* f;
      ~Closer() { std::fclose(f); }
    } closer{f};
    if (h == 1 && std::fseek(f, static_cast<long>(half), SEEK_SET) != 0) return std::nullopt;
    HalfReader in(f, half);
    PathValues& v = h == 0 ? path.x : path.y;
    {
      const auto [p, n] = in.next(8);
      if (n < 8 || u16(p) != 2 || u16(p + 2) != 0 || u16(p + 4) != 2 || u16(p + 6) != (h == 1 ? 1 : 0)) {
        return std::nullopt;
      }
      in.used(8);
    }
    // Reals up to the first empty point, then empties to the end.
    v.reserve(static_cast<size_t>(most));
    v.push_back(0.0);
    v.push_back(h == 1 ? 1.0 : 0.0);
    size_t empties = 0;
    for (;;) {
      const auto [p, n] = in.next(10);
      if (n == 0) break;
      size_t i = 0;
      if (empties == 0) {
        for (; i + 10 <= n && u16(p + i) == 5; i += 10) {
          v.push_back(coding::get_f64(reinterpret_cast<const char*>(p + i + 2)));
        }
        if (i + 2 <= n && u16(p + i) == 5) {
          if (i == 0) return std::nullopt;  // a real cut short by the end of the half
          in.used(i);
          continue;
        }
      }
      for (; i + 2 <= n && u16(p + i) == 0; i += 2) ++empties;
      in.used(i);
      if (i < n) {
        if (n - i < 2 && in.next(2).second < 2) return std::nullopt;
        if (i == 0) return std::nullopt;  // neither a real nor an empty point
      }
    }
    if (!in.done()) return std::nullopt;
    computed[h] = v.size();
    points[h] = v.size() + empties;
    v.resize(points[h], 0.0);
  }
  if (computed[0] != computed[1] || points[0] != points[1] || points[0] < 2) return std::nullopt;
  path.end = static_cast<int32_t>(points[0] - 1);
  path.next = static_cast<int32_t>(computed[0]);
  path.allocated = true;
  path.origin_set = true;
  return path;
}

int run_decompile(const DecompileOptions& o) {
  inspect::ScenarioFiles input;
  Inputs in;
  std::error_code ec;
  bool from_dir = false;
  std::string dir_in;
  if (o.inputs.size() == 1 && fs::is_directory(o.inputs.front(), ec)) {
    from_dir = true;
    dir_in = o.inputs.front();
    int status = kExitClean;
    std::optional<Inputs> found = inputs_in_dir(o, dir_in, status);
    if (!found) return status;
    in = *found;
  } else {
    bool table = false, track = false;
    for (const std::string& f : o.inputs) {
      const std::optional<FileKind> kind = kind_from_name(f);
      if (!kind) {
        std::fprintf(stderr,
                     "compactor: %s: its name tells no kind of compiled file (_linea.dat, .sim, .dat), "
                     "and it is no directory\n",
                     f.c_str());
        return kExitUsage;
      }
      if (*kind == FileKind::kTable) in.table = f, table = true;
      if (*kind == FileKind::kTrack) in.track = f, track = true;
      if (*kind == FileKind::kPath) in.path = f;
    }
    if (!table || !track) {
      std::fprintf(stderr, "compactor: decompile needs a table file (.sim) and a track file (.dat)\n");
      return kExitUsage;
    }
  }
  if (!load_compiled_file(in.table, FileKind::kTable, input)) return kExitStopped;
  Names names = decompile::names_in(*input.table);
  if (o.scenario) names.scenario = *o.scenario;
  if (o.train) names.train = *o.train;
  if (from_dir) {
    if (!is_valid_name(names.scenario) || !is_valid_name(names.train)) {
      std::fprintf(stderr, "compactor: %s: the names in the table cannot name files; give --scenario and --train\n",
                   in.table.c_str());
      return kExitUsage;
    }
    in.track = platform::join(dir_in, file_names::track_file(names));
    const std::string path = platform::join(dir_in, file_names::path_file(names));
    if (fs::exists(path, ec)) in.path = path;
  }
  if (!load_compiled_file(in.track, FileKind::kTrack, input)) return kExitStopped;
  if (in.path) {
    input.path = read_path_in_pieces(*in.path);
    if (!input.path && !load_compiled_file(*in.path, FileKind::kPath, input)) return kExitStopped;
  }
  if (!is_valid_name(names.scenario) || !is_valid_name(names.train)) {
    std::fprintf(stderr, "compactor: the names in %s cannot name files; give --scenario and --train\n",
                 in.table.c_str());
    return kExitUsage;
  }

  const decompile::DecompiledSources sources =
      decompile::decompile(*input.track, *input.table, input.path ? &*input.path : nullptr);
  const std::string out_dir = o.dir.value_or(".");
  const std::string line_file = platform::join(out_dir, file_names::line_source(names));
  const std::string service_file = platform::join(out_dir, file_names::service_source(names));
  if (!o.force) {
    for (const std::string* f : {&line_file, &service_file}) {
      if (file_exists(*f)) {
        std::fprintf(stderr, "compactor: %s exists; give --force to replace it\n", f->c_str());
        return kExitStopped;
      }
    }
  }
  try {
    if (o.dir) fs::create_directories(*o.dir, ec);  // a failure shows when the file is written
    for (const auto& [file, lines] : {std::pair{&line_file, &sources.line}, std::pair{&service_file, &sources.service}}) {
      const std::string bytes = decompile::render(*lines);
      replace_file(*file, [&bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); });
    }
  } catch (const FileError& e) {
    std::fprintf(stderr, "compactor: %s\n", e.what());
    return kExitStopped;
  }

  std::vector<inspect::Difference> differences;
  if (!o.no_check) differences = prove_decompiled(input, names, sources);
  const std::string files = input.path ? "path, table and track" : "table and track";
  if (o.json) {
    nlohmann::ordered_json j;
    j["written"] = {line_file, service_file};
    j["scenario"] = names.scenario;
    j["train"] = names.train;
    j["checked"] = !o.no_check;
    j["differences"] = inspect::diff_json(differences)["differences"];
    print_out(dump_spaced(j) + "\n");
  } else if (o.no_check) {
    print_out("wrote " + line_file + " and " + service_file + " (not compiled back: --no-check)\n");
  } else if (differences.empty()) {
    print_out("wrote " + line_file + " and " + service_file + "; compiled back, every byte of the " + files +
              " files agrees\n");
  } else {
    print_out(inspect::diff_text(differences));
    std::fprintf(stderr,
                 "compactor: wrote %s and %s, the closest sources found; compiled back, they differ from the "
                 "input in %zu places (listed above)\n",
                 line_file.c_str(), service_file.c_str(), differences.size());
  }
  std::fflush(stdout);
  return differences.empty() ? kExitClean : kExitFaults;
}

}  // namespace

void add_decompile_command(CLI::App& app, Action& action) {
  auto o = std::make_shared<DecompileOptions>();
  CLI::App* c = add_command(
      app, "decompile",
      {"compactor decompile DIR [--scenario NAME] [--train NAME] [--dir OUT] [--force]\n"
       "                          [--no-check] [--json]\n"
       "       compactor decompile TABLE TRACK [PATH] [--dir OUT] ...",
       "Writes the two sources of a compiled scenario and proves them by compiling them back.\n"
       "The compiled files are those in DIR (its one table file, or the one that --scenario\n"
       "and --train name, with the track and path files of the same names) or the files\n"
       "named one by one; without a path file the line description holds no curves. The\n"
       "names come from the table file unless given. SCENARIO_linea.txt and\n"
       "SCENARIO_TRAIN-.txt go into OUT (default: the current directory), each replaced\n"
       "atomically, never over an existing file without --force. The sources are then\n"
       "compiled in memory and compared with the input byte for byte: status 0 when every\n"
       "byte agrees; 1 when some cannot be given by any source (a damaged or hand-edited\n"
       "file), each difference listed as diff lists it; 2 when a compiled file cannot be\n"
       "read. Comments, the original layout and row order, positions inside a cell and\n"
       "values the simulator ignores cannot be recovered.",
       "  compactor decompile out --dir sources            # the scenario compiled into out/\n"
       "  compactor decompile a.sim a.dat a_linea.dat --force\n"
       "  compactor decompile out --no-check --json"});
  c->add_option("INPUT", o->inputs, "a directory of compiled files, or the compiled files")
      ->required()
      ->expected(1, 3)
      ->type_name("");
  const auto name_check = [](const std::string& option) {
    return [option](const std::string& name) {
      return is_valid_name(name) ? std::string() : option + " \"" + name + "\" cannot name a file";
    };
  };
  c->add_option_function<std::string>("--scenario", [o](const std::string& v) { o->scenario = v; },
                                      "the scenario name (default: the one in the table file)")
      ->type_name("NAME")
      ->check(name_check("--scenario"));
  c->add_option_function<std::string>("--train", [o](const std::string& v) { o->train = v; },
                                      "the train name (default: the one in the table file)")
      ->type_name("NAME")
      ->check(name_check("--train"));
  add_dir_option(c, o->dir, "where the sources go (default: the current directory)");
  c->add_flag("--force", o->force, "replace sources that exist");
  c->add_flag("--no-check", o->no_check, "write the sources without compiling them back");
  c->add_flag("--json", o->json, "one JSON object: written, scenario, train, checked, differences");
  c->callback([o, &action] { action = [o] { return run_decompile(*o); }; });
}

}  // namespace compactor
