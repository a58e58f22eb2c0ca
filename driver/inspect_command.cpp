// The commands inspect and diff.
#include "driver/inspect_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "check/competition_codes.h"
#include "driver/cli.h"
#include "driver/files.h"
#include "driver/json_text.h"
#include "driver/path_json_writer.h"
#include "driver/platform.h"
#include "driver/run.h"
#include "inspect/diff.h"
#include "model/compiled_files.h"
#include "model/decoder.h"
#include "model/file_names.h"

namespace compactor {
namespace {

namespace fs = std::filesystem;

// Checks the size first, so the subtraction for the start position cannot wrap when the tail is
// longer than the string.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The return after the switch covers values outside the three enumerators.
const char* kind_word(FileKind k) {
  switch (k) {
    case FileKind::kTrack: return "track";
    case FileKind::kTable: return "table";
    case FileKind::kPath: return "path";
  }
  return "";
}

// fwrite copies the bytes as they are, so the text is written whole and is never read as a format
// string.
void print_out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Standard output for writers that hand over large chunks.
class StdoutSink : public ByteSink {
 public:
  void write(const char* data, size_t size) override { std::fwrite(data, 1, size, stdout); }
};

// Offset 0 is also what read_compiled passes when the file could not be read at all, before any
// byte was decoded.
void not_compiled(const std::string& file, FileKind kind, const std::string& what, size_t offset) {
  std::fprintf(stderr, "%s: not a compiled %s file: %s at byte %zu\n", file.c_str(), kind_word(kind),
               what.c_str(), offset);
}

// The file's bytes, or nothing after saying why they cannot be had.
std::optional<FileBytes> read_compiled(const std::string& file, FileKind kind) {
  try {
    // Each kind has its own limit, and the FileTooLarge reason reads "larger than N bytes, the
    // largest track file the compiler writes" or the same for table and path.
    const size_t largest = kind == FileKind::kTrack   ? kLargestTrackFile
                           : kind == FileKind::kTable ? kLargestTableFile
                                                      : kLargestPathFile;
    return read_file_bytes(file, largest,
                           std::string("the largest ") + kind_word(kind) + " file the compiler writes");
  } catch (const FileTooLarge& e) {
    // Refused for its size before a byte was decoded: no byte to point at.
    const std::string size = e.size() ? "a size of " + std::to_string(*e.size()) + " bytes, " : "";
    std::fprintf(stderr, "%s: not a compiled %s file: %s%s\n", file.c_str(), kind_word(kind), size.c_str(),
                 e.reason().c_str());
    return std::nullopt;
  } catch (const FileError& e) {
    std::string why = e.reason();
    // Rewords the reason so the line reads "...: not a compiled path file: a directory at byte 0".
    if (why == "is a directory") why = "a directory";
    not_compiled(file, kind, why, 0);
    return std::nullopt;
  }
}

// One decoded file of any kind.
struct DecodedFile {
  FileKind kind = FileKind::kTrack;
  std::optional<TrackCells> track;
  std::optional<Table> table;
  std::optional<Path> path;
};

// On a decode failure the error and its byte offset are printed and `into` is left as it was.
template <class T>
bool take(const std::string& file, FileKind kind, Decoded<T>&& d, std::optional<T>& into) {
  if (!d.ok()) {
    not_compiled(file, kind, d.error.what, d.error.offset);
    return false;
  }
  into = std::move(*d.value);
  return true;
}

std::optional<DecodedFile> load(const std::string& file, FileKind kind) {
  // The FileBytes stays alive for the whole function, because `bytes` is a view into its storage
  // that the decoders read.
  const std::optional<FileBytes> file_bytes = read_compiled(file, kind);
  if (!file_bytes) return std::nullopt;
  const std::string_view bytes = file_bytes->view();
  DecodedFile f;
  f.kind = kind;
  bool ok = false;
  switch (kind) {
    case FileKind::kTrack: ok = take(file, kind, decode_track_file(bytes), f.track); break;
    case FileKind::kTable: ok = take(file, kind, decode_table_file(bytes), f.table); break;
    case FileKind::kPath: ok = take(file, kind, decode_path_file(bytes), f.path); break;
  }
  if (!ok) return std::nullopt;
  return f;
}

}  // namespace

// Moves in only the member that load filled, so the other parts of `into` are kept, and calls with
// different kinds build up one ScenarioFiles.
bool load_compiled_file(const std::string& file, FileKind kind, inspect::ScenarioFiles& into) {
  std::optional<DecodedFile> d = load(file, kind);
  if (!d) return false;
  if (d->track) into.track = std::move(d->track);
  if (d->table) into.table = std::move(d->table);
  if (d->path) into.path = std::move(d->path);
  return true;
}

std::optional<Scenario> load_compiled_scenario(const std::string& dir, const Names& names) {
  // All three files are loaded before the check, so a failure in each of them is reported, not
  // only the first one.
  std::optional<DecodedFile> path = load(platform::join(dir, file_names::path_file(names)), FileKind::kPath);
  const std::optional<DecodedFile> table = load(platform::join(dir, file_names::table_file(names)), FileKind::kTable);
  std::optional<DecodedFile> track = load(platform::join(dir, file_names::track_file(names)), FileKind::kTrack);
  if (!path || !table || !track) return std::nullopt;
  Scenario s;
  s.names = names;
  s.keep_path = 1;
  s.track = std::move(*track->track);
  // last_cell is the index of the last cell: 500 cells give 499, and an empty track gives -1 with
  // track_allocated false.
  s.track_allocated = !s.track.empty();
  s.last_cell = static_cast<int32_t>(s.track.size()) - 1;
  // `table` is declared const, so its Table is copied rather than moved.
  s.table = *table->table;
  s.path = std::move(*path->path);
  s.path_end = s.path.end;
  return s;
}

namespace {

// codice_gara_st and codice_gara_og take a whole Scenario, so one is built that holds only the
// table; the expected codes therefore come from the table alone.
inspect::ExpectedCodes expected_codes(const Table& table) {
  Scenario s;
  s.table = table;
  return {codice_gara_st(s), static_cast<int16_t>(codice_gara_og(s))};
}

void unknown_kind(const std::string& file) {
  std::fprintf(stderr,
               "compactor: %s: its name tells no kind of compiled file (_linea.dat, .sim, .dat); "
               "give --as path|table|track\n",
               file.c_str());
}

}  // namespace

// "_linea.dat" has to be tested before ".dat", because every path file name also ends in ".dat".
// The comparisons are case-sensitive.
std::optional<FileKind> kind_from_name(const std::string& path) {
  if (ends_with(path, "_linea.dat")) return FileKind::kPath;
  if (ends_with(path, ".sim")) return FileKind::kTable;
  if (ends_with(path, ".dat")) return FileKind::kTrack;
  return std::nullopt;
}

// Every kind is settled before any file is read, so a name with no kind stops the run with
// kExitUsage before anything is printed.
int run_inspect(const InspectOptions& o) {
  std::vector<std::pair<std::string, FileKind>> files;
  for (const std::string& f : o.files) {
    const std::optional<FileKind> kind = o.as ? o.as : kind_from_name(f);
    if (!kind) {
      unknown_kind(f);
      return kExitUsage;
    }
    files.emplace_back(f, *kind);
  }
  std::vector<std::optional<DecodedFile>> decoded;
  bool trouble = false;
  const TrackCells* track = nullptr;  // the first track file given, for the table's stamps
  for (const auto& [file, kind] : files) {
    // A file that fails is reported and skipped; the rest are still decoded and printed, and the
    // exit status becomes kExitStopped.
    decoded.push_back(load(file, kind));
    if (!decoded.back()) trouble = true;
  }
  for (const auto& d : decoded) {
    // The pointer is taken only after every push_back, so no later growth of `decoded` can move
    // the TrackCells it points to. This also lets a table given before its track file be checked
    // against that track.
    if (d && d->track && track == nullptr) track = &*d->track;
  }
  bool first = true;
  StdoutSink out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!decoded[i]) continue;
    const std::string& file = files[i].first;
    const DecodedFile& d = *decoded[i];
    // JSON output is one object per line with no blank line between files; text output puts a
    // blank line between files instead.
    if (o.json) {
      switch (d.kind) {
        case FileKind::kTrack: inspect::write_track_json(file, *d.track, o.all, out); break;
        case FileKind::kTable: print_out(dump_spaced(inspect::table_json(file, *d.table))); break;
        case FileKind::kPath:
          write_path_json_threaded(file, *d.path, o.points, out, path_json_threads());
          break;
      }
      print_out("\n");
      continue;
    }
    if (!first) print_out("\n");
    first = false;
    switch (d.kind) {
      case FileKind::kTrack: print_out(inspect::track_text(file, *d.track, o.all)); break;
      case FileKind::kTable:
        print_out(inspect::table_text(file, *d.table, expected_codes(*d.table), track));
        break;
      case FileKind::kPath:
        print_out(inspect::path_text(file, *d.path));
        if (o.points) print_out(inspect::points_text(*d.path, *o.points));
        break;
    }
  }
  // Flushes before returning, so all output is on standard output before the exit status is
  // reported.
  std::fflush(stdout);
  return trouble ? kExitStopped : kExitClean;
}

// An unreadable directory sets ec and ends the loop with no files listed. The parts of Names come
// from the one compiled scenario left after filtering by the given names; with none or several
// left, only the given names are set. For example, a directory with Alfa for trains "R 102" and "R
// 103" and only --scenario Alfa leaves the train empty.
Names names_in_folder(const std::string& dir, const std::optional<std::string>& scenario,
                      const std::optional<std::string>& train) {
  Names names;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    files.push_back(it->path().filename().string());
  }
  std::vector<Names> found = file_names::compiled_scenarios(files);
  std::erase_if(found, [&](const Names& n) {
    return (scenario && n.scenario != *scenario) || (train && n.train != *train);
  });
  if (found.size() == 1) names = found.front();
  if (scenario) names.scenario = *scenario;
  if (train) names.train = *train;
  return names;
}

int run_diff(const DiffOptions& given) {
  // Works on a copy, so the names found in the directories fill `o` while `given` keeps what the
  // user actually gave.
  DiffOptions o = given;
  std::error_code ec;
  if (fs::is_directory(o.a, ec) && fs::is_directory(o.b, ec)) {
    o.names = names_in_folder(o.a, given.scenario, given.train);
    // B is filtered by its own names where they were given, and by A's where they were not.
    const Names b = names_in_folder(o.b, given.scenario_b ? given.scenario_b : given.scenario,
                                    given.train_b ? given.train_b : given.train);
    // Records B's names only where they differ from A's; names_b below starts from A's names and
    // takes over just these differences.
    if (!o.scenario_b && b.scenario != o.names.scenario) o.scenario_b = b.scenario;
    if (!o.train_b && b.train != o.names.train) o.train_b = b.train;
  }
  for (const std::string* side : {&o.a, &o.b}) {
    if (!fs::exists(*side, ec)) {
      std::fprintf(stderr, "compactor: %s: no such file or directory\n", side->c_str());
      return kExitStopped;
    }
  }
  const bool dir_a = fs::is_directory(o.a, ec);
  const bool dir_b = fs::is_directory(o.b, ec);
  inspect::ScenarioFiles sides[2];
  bool trouble = false;

  // Loads `file` into side `s` when it exists; a missing file is no trouble.
  const auto load_into = [&](inspect::ScenarioFiles& s, const std::string& file, FileKind kind,
                             bool missing_is_absent) {
    // In directory mode a missing file is only absent on that side; in file mode (false) load
    // itself reports the missing file as trouble.
    if (missing_is_absent && !fs::exists(file, ec)) return;
    std::optional<DecodedFile> d = load(file, kind);
    if (!d) {
      trouble = true;
      return;
    }
    if (d->track) s.track = std::move(d->track);
    if (d->table) s.table = std::move(d->table);
    if (d->path) s.path = std::move(d->path);
  };

  if (dir_a && dir_b) {
    Names names_b = o.names;
    if (o.scenario_b) names_b.scenario = *o.scenario_b;
    if (o.train_b) names_b.train = *o.train_b;
    const Names* names[2] = {&o.names, &names_b};
    const std::string* dirs[2] = {&o.a, &o.b};
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      const Names& n = *names[i];
      const std::string& dir = *dirs[i];
      for (const auto& [name, kind] : {std::pair{file_names::track_file(n), FileKind::kTrack},
                                       std::pair{file_names::table_file(n), FileKind::kTable},
                                       std::pair{file_names::path_file(n), FileKind::kPath}}) {
        const std::string file = platform::join(dir, name);
        // If none of the six possible files exists in either directory, there is nothing to
        // compare; if a file exists on one side only, it is kept and becomes a difference.
        if (fs::exists(file, ec)) any = true;
        load_into(sides[i], file, kind, true);
      }
    }
    if (!any) {
      std::fprintf(stderr, "compactor: no compiled file of %s in %s or %s\n",
                   file_names::track_file(o.names).c_str(), o.a.c_str(), o.b.c_str());
      return kExitStopped;
    }
  } else if (!dir_a && !dir_b) {
    const std::optional<FileKind> ka = kind_from_name(o.a), kb = kind_from_name(o.b);
    if (!ka || !kb) {
      unknown_kind(!ka ? o.a : o.b);
      return kExitUsage;
    }
    if (*ka != *kb) {
      std::fprintf(stderr, "compactor: %s is a %s file, %s a %s file: diff compares files of one kind\n",
                   o.a.c_str(), kind_word(*ka), o.b.c_str(), kind_word(*kb));
      return kExitUsage;
    }
    load_into(sides[0], o.a, *ka, false);
    load_into(sides[1], o.b, *kb, false);
  } else {
    std::fprintf(stderr, "compactor: %s is a directory and %s is not: diff compares two directories or two files\n",
                 (dir_a ? o.a : o.b).c_str(), (dir_a ? o.b : o.a).c_str());
    return kExitUsage;
  }
  // Checked only after both sides have been loaded, so every unreadable file has been reported
  // before the run stops.
  if (trouble) return kExitStopped;

  const std::vector<inspect::Difference> differences = inspect::diff_scenarios(sides[0], sides[1]);
  if (o.json) print_out(dump_spaced(inspect::diff_json(differences)) + "\n");
  else print_out(inspect::diff_text(differences));
  std::fflush(stdout);
  // Mirrors cmp: 0 when no difference is found, kExitFaults when there is at least one.
  return differences.empty() ? kExitClean : kExitFaults;
}

void add_inspect_command(CLI::App& app, Action& action) {
  // The options sit in shared pointers, so they outlive this function and are shared by the option
  // lambdas, the callback and the stored action.
  auto o = std::make_shared<InspectOptions>();
  auto points = std::make_shared<std::string>();
  CLI::App* c = add_command(
      app, "inspect",
      {"compactor inspect FILE... [--as path|table|track] [--all] [--points A:B] [--json]",
       "Prints what compiled files hold.\n"
       "A file's kind comes from its name (SCENARIO_linea.dat a path file, .sim a table file,\n"
       "any other .dat a track file) or from --as. A track file shows its cells with a\n"
       "feature or a change of speed, gradient, adhesion or tunnel; a table file its\n"
       "entries by role, with the stamps and competition codes checked; a path file its\n"
       "tags, bounding box, length and curved stretches. A file that is no compiled file\n"
       "of its kind is reported with the byte where it stops making sense (status 2).",
       "  compactor inspect \"Lavena_Codrano2_ES 2718.dat\" \"Lavena_Codrano2_ES 2718.sim\"\n"
       "  compactor inspect Lavena_Codrano2_linea.dat --points 900:905\n"
       "  compactor inspect *.dat *.sim --json --all    # one JSON object per file"});
  c->add_option("FILE", o->files, "the compiled files")->required()->type_name("");
  c->add_option_function<std::string>(
       "--as",
       [o](const std::string& k) {
         // The IsMember check lets through only these three words, so the last branch is taken
         // only for "track".
         o->as = k == "path" ? FileKind::kPath : k == "table" ? FileKind::kTable : FileKind::kTrack;
       },
       "read every FILE as this kind of file")
      ->type_name("KIND")
      ->check(CLI::IsMember({"path", "table", "track"}));
  c->add_flag("--all", o->all, "every cell of a track file");
  c->add_option("--points", *points, "the points A to B of a path file")
      ->type_name("A:B")
      ->check([](const std::string& v) {
        const size_t colon = v.find(':');
        const auto digits = [](const std::string& s) {
          // Nine digits at most keeps std::stoll far from overflow, and an empty side is refused;
          // "900:905" passes, while "905:900" and "900" fail.
          return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
        };
        if (colon == std::string::npos || !digits(v.substr(0, colon)) || !digits(v.substr(colon + 1)) ||
            std::stoll(v.substr(0, colon)) > std::stoll(v.substr(colon + 1))) {
          return std::string("--points needs A:B, two point numbers with A not above B");
        }
        return std::string();
      });
  c->add_flag("--json", o->json, "one JSON object per file, one a line, instead of text");
  c->callback([o, points, &action] {
    if (!points->empty()) {
      const size_t colon = points->find(':');
      // The check has already accepted the text, so the colon is present and both numbers parse.
      o->points = inspect::PointRange{std::stoll(points->substr(0, colon)), std::stoll(points->substr(colon + 1))};
    }
    // Only stores the run; the caller invokes the action after parsing has finished.
    action = [o] { return run_inspect(*o); };
  });
}

void add_diff_command(CLI::App& app, Action& action) {
  auto o = std::make_shared<DiffOptions>();
  CLI::App* c = add_command(
      app, "diff",
      {"compactor diff A B [--scenario NAME] [--train NAME] [--scenario-b NAME] [--train-b NAME]\n"
       "                    [--json]",
       "Compares two compiled scenarios field by field and prints every difference.\n"
       "A and B are two directories holding compiled files, named by --scenario and --train\n"
       "(B's by --scenario-b and --train-b where they differ; a name not given is that of\n"
       "the one scenario in the directory, when it holds exactly one), or two files of one kind.\n"
       "Each changed track cell field, table entry field, and a summary of the path are\n"
       "listed; a file on one side only is a difference. The exit status is that of\n"
       "cmp(1): 0 the same, 1 different, 2 a file that cannot be read or decoded.",
       "  compactor diff before after                 # two compiled directories\n"
       "  compactor diff old.sim new.sim --json\n"
       "  compactor diff a b --scenario Alfa --train-b \"R 102\""});
  c->add_option("A", o->a, "a directory of compiled files, or a compiled file")->required()->type_name("");
  c->add_option("B", o->b, "the same for the other side")->required()->type_name("");
  add_name_options(c, o->names);
  const auto name_check = [](const std::string& option) {
    // A validator returns an empty string to accept a value, or the message to show otherwise.
    return [option](const std::string& name) {
      return is_valid_name(name) ? std::string() : option + " \"" + name + "\" cannot name a file";
    };
  };
  c->add_option_function<std::string>("--scenario-b", [o](const std::string& v) { o->scenario_b = v; },
                                      "B's scenario name, where it differs from A's")
      ->type_name("NAME")
      ->check(name_check("--scenario-b"));
  c->add_option_function<std::string>("--train-b", [o](const std::string& v) { o->train_b = v; },
                                      "B's train name, where it differs from A's")
      ->type_name("NAME")
      ->check(name_check("--train-b"));
  c->add_flag("--json", o->json, "the differences as one JSON object");
  c->callback([o, c, &action] {
    // Copies the scenario and train given on the command line into the fields that run_diff uses
    // as filters for directory A and as fallbacks for B.
    const GivenNames given = given_names(c, o->names);
    o->scenario = given.scenario;
    o->train = given.train;
    action = [o] { return run_diff(*o); };
  });
}

}  // namespace compactor
