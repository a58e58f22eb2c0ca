#include "serve/serve.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "compiler/origins.h"
#include "compiler/source_end.h"
#include "driver/compile_driver.h"
#include "driver/files.h"
#include "pipeline/compile.h"
#include "serve/hub.h"
#include "serve/picture.h"
#include "serve/preview.h"
#include "serve/server.h"
#include "serve/stop_request.h"
#include "serve/watcher.h"

namespace compactor::serve {
namespace {

// This is the train model passed to every compile.
const runtime::TrainModel kDefaultTrain;

// A save comes as several events (truncate, writes, close, rename): the
// compile waits until the files have been quiet this long, or at most
// kLongestWait after the first event of a burst.
constexpr std::chrono::milliseconds kQuiet{50};
// If a save writes every 30 ms, the quiet wait keeps seeing events, so the compile still starts
// 500 ms after the first one.
constexpr std::chrono::milliseconds kLongestWait{500};

// The title that fatal errors of the compiled model are shown under.
constexpr const char* kTitle = "Lavena_Codrano2_ES 2718";

// Local time as HH:MM:SS.mmm. The milliseconds are the epoch time modulo 1000.
std::string clock_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return text;
}

// Why the sources are not whole ones, or "": a source empty, cut inside a
// row or without its closing "[fine]", or a warning that says so.
std::string unfinished_sources(const Sources& sources, const std::vector<Warning>& warnings) {
  // The line source is checked before the service source, and the first reason found is returned.
  // A source that was not read is skipped.
  for (const std::optional<SourceText>* source : {&sources.line, &sources.service}) {
    if (!*source) continue;
    if (std::optional<std::string> why = unfinished_source((*source)->text)) return (*source)->name + " " + *why;
  }
  for (const Warning& w : warnings) {
    if (w.name == "incomplete" || w.name == "not-a-source") {
      // This gives, for example, "svc.txt: <message> [-Wincomplete]".
      return (w.file.empty() ? "" : w.file + ": ") + w.message + " [-W" + w.name + "]";
    }
  }
  return "";
}

// "1 fault", "2 faults, 1 error": what a compile found that keeps its files
// from being written; "" when nothing.
std::string errors_found(const Look& look) {
  // Every diagnostic counts as a fault, but only warnings already marked as errors count as
  // errors.
  const size_t faults = look.diagnostics.size();
  const size_t errors = static_cast<size_t>(
      std::count_if(look.warnings.begin(), look.warnings.end(), [](const Warning& w) { return w.error; }));
  std::string out;
  if (faults) out = std::to_string(faults) + (faults == 1 ? " fault" : " faults");
  if (errors) out += (out.empty() ? "" : ", ") + std::to_string(errors) + (errors == 1 ? " error" : " errors");
  return out;
}

// Reads both sources and compiles them; writes the compiled files when asked.
Look look_at_sources(const ServeOptions& o) {
  Look look;
  look.time = clock_text();
  look.line_source = o.line_source;
  look.service_source = o.service_source;
  Sources sources;
  auto read = [&](const std::string& path, std::optional<SourceText>& into) {
    try {
      into = SourceText{path, read_file(path)};
    } catch (const FileError& e) {
      look.faults.push_back(std::string("compactor: ") + e.what());
    }
  };
  read(o.line_source, sources.line);
  read(o.service_source, sources.service);
  // A source that cannot be read now is mostly one caught mid-save: the next
  // change compiles it.
  if (!look.faults.empty()) {
    // kept is filled only when writing is on, and explains why the written files were left alone.
    if (o.write_dir) look.kept = "a source could not be read";
    return look;
  }

  Origins origins;
  WarningSink warnings;
  warnings.enabled = o.warnings.enabled;
  const CompiledScenario compiled = compile_scenario(1, o.names, sources, &origins, &warnings, &kDefaultTrain);
  // Errors are marked before the list is copied, so errors_found sees which warnings are errors.
  mark_errors(warnings.list, o.warnings);
  look.diagnostics = compiled.diagnostics;
  look.warnings = warnings.list;
  look.held = unfinished_sources(sources, look.warnings);
  // Sources caught half-way keep the files for the same reason they are held.
  if (o.write_dir) look.kept = look.held;
  if (compiled.fatal) {
    // A fatal error with a number is shown under kTitle as "Errore n. N"; otherwise the fatal text
    // is shown.
    if (compiled.fatal_number) {
      look.faults.push_back(std::string(kTitle) + ":  Errore n. " + std::to_string(*compiled.fatal_number));
    } else {
      look.faults.push_back("compactor: no compiled file written: " + *compiled.fatal);
    }
    if (o.write_dir && look.kept.empty()) look.kept = "the compile stopped before writing";
    return look;
  }
  // A save caught half-way keeps the files (and the preview, the last
  // picture of whole sources).
  look.picture = picture_parts(compiled, origins, look.warnings, &sources);
  // A held look still carries its picture, which Preview may show, but nothing is written.
  if (!look.held.empty()) return look;
  if (o.write_dir) {
    // Any fault, or any warning marked as an error, keeps the files unwritten.
    look.kept = errors_found(look);
    if (!look.kept.empty()) return look;
    try {
      // write_compiled_files records the written paths in look.written, and print_look reports
      // these.
      write_compiled_files(compiled.scenario, *o.write_dir, look.written);
    } catch (const FileError& e) {
      look.faults.push_back(std::string("compactor: ") + e.what());
      look.kept = "a file could not be written";
    }
  }
  return look;
}

void print_look(const Look& look, const nlohmann::json& state, const ServeOptions& o) {
  std::string head = "compactor serve: " + look.time + ": ";
  const size_t n = look.diagnostics.size();
  if (!look.held.empty()) {
    head += "not whole sources: " + look.held;
    // A false "current" means the page still shows an earlier picture, so its time is named.
    if (!state["current"].get<bool>()) head += "; the page keeps the picture of " + state["picture_time"].get<std::string>();
  } else if (look.picture) {
    const size_t w = look.warnings.size();
    head += "compiled, " + std::to_string(n) + (n == 1 ? " fault" : " faults") + ", " +
            std::to_string(w) + (w == 1 ? " warning" : " warnings");
    if (!look.written.empty()) head += ", files written to " + *o.write_dir;
  } else if (state["picture"].is_null()) {
    head += "did not compile";
  } else {
    head += "did not compile; the page keeps the picture of " +
            state["picture_time"].get<std::string>();
  }
  if (!look.kept.empty()) {
    head += "; the files in " + *o.write_dir + " were kept";
    // For held sources, the reason was already printed above, so it is not repeated.
    if (look.held.empty()) head += " (" + look.kept + ")";
  }
  const std::string text = head + "\n" + terminal_text(look, o.colour);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int run_serve(const ServeOptions& o) {
  catch_stop_requests();

  Hub hub(kMaxStreams);
  Server server(hub);
  // A negative port means the server could not listen. The command then ends with status 2 before
  // anything starts.
  const int port = server.bind(o.port);
  if (port < 0) {
    std::fprintf(stderr, "compactor: cannot listen on 127.0.0.1:%d\n", o.port);
    return 2;
  }
  std::unique_ptr<Watcher> watcher = make_watcher({o.line_source, o.service_source}, o.polling);

  Preview preview;
  auto publish = [&] {
    const Look look = look_at_sources(o);
    const nlohmann::json state = preview.next(look);
    print_look(look, state, o);
    // The replace handler substitutes invalid UTF-8 instead of throwing in the dump.
    hub.publish(state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                preview_page(state));
  };
  publish();

  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  std::fprintf(stderr, "compactor serve: watching %s and %s (%s); Ctrl-C ends\n",
               o.line_source.c_str(), o.service_source.c_str(), watcher->method().c_str());
  std::fflush(stderr);

  std::atomic<bool> stopping{false};
  std::atomic<bool> serving_ended{false};
  std::thread serving([&] {
    server.run();
    serving_ended = true;
  });
  std::thread compiling([&] {
    while (!stopping) {
      // The one-second wait lets the loop check stopping even when nothing changes.
      if (!watcher->wait(std::chrono::seconds(1))) continue;
      const auto first = std::chrono::steady_clock::now();
      // The empty body just waits: the loop lasts while events keep arriving within kQuiet, for at
      // most kLongestWait.
      while (watcher->wait(kQuiet) && std::chrono::steady_clock::now() - first < kLongestWait) {
      }
      if (stopping) break;
      publish();
    }
  });

  // Every 200 ms this checks for a stop request or for the server having ended on its own.
  while (!wait_stop_request(std::chrono::milliseconds(200)) && !serving_ended) {
  }
  // If the server ended, this counts as a failure and exits with 2, even if a stop request came at
  // the same moment.
  const bool failed = serving_ended;
  // stopping is set before the join, so the compiling thread leaves its loop at the latest after
  // one more one-second wait.
  stopping = true;
  watcher->stop();
  hub.stop();
  compiling.join();
  // stop is called again every 5 ms until run has returned, and only then is the serving thread
  // joined.
  while (!serving_ended) {
    server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  serving.join();
  stopped();
  if (failed) {
    std::fputs("compactor: the server stopped serving\n", stderr);
    return 2;
  }
  std::fputs("compactor serve: stopped\n", stderr);
  return 0;
}

}  // namespace compactor::serve
