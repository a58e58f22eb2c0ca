// The command serve: the live preview (serve/serve.h). Its options are read
// and checked here as for any command (the same help and usage errors);
// run_serve_command (driver/serve_command.h) then runs it.
#include "driver/serve_command.h"

#include <memory>

#include "driver/cli.h"
#include "model/file_names.h"

namespace compactor {

// Option values live in shared_ptr objects because the callback runs after parsing, once this
// function has returned. The callback then owns them jointly with the action it installs.
void add_serve_command(CLI::App& app, Action& action) {
  auto o = std::make_shared<serve::ServeOptions>();
  auto write_dir = std::make_shared<std::string>();
  auto warning_flags = std::make_shared<std::vector<std::string>>();
  CLI::App* c = add_command(
      app, "serve",
      {"compactor serve LINE SERVICE [--port N] [--scenario NAME] [--train NAME] [-W...]\n"
       "                       [--strict] [--write DIR] [--poll] [--color WHEN]",
       "Serves a live preview of the two sources at http://127.0.0.1:PORT/ (printed on start).\n"
       "Whenever either file is saved it compiles them again, in memory, prints the\n"
       "diagnostics as compile does and updates every open page within a moment, keeping\n"
       "its zoom, its pan and the item in focus. A source caught mid-save (empty, cut inside\n"
       "a row, or not yet ending with [fine]) shows its faults beside the last picture that\n"
       "compiled. Only this machine can reach the page.\n"
       "With --write DIR it also writes the compiled files into DIR, but only after a\n"
       "compile of whole sources with no fault (and, with --strict, no warning on by\n"
       "default); otherwise the files in DIR are kept as they were, and the page and the\n"
       "terminal say why. Ctrl-C ends it (status 0).",
       "  compactor serve line.txt svc.txt               # then open http://127.0.0.1:8470/\n"
       "  compactor serve line.txt svc.txt --port 0      # any free port\n"
       "  compactor serve line.txt svc.txt --write sim   # the simulator loads sim/"});
  c->add_option("LINE", o->line_source, "the line description")->required()->type_name("");
  c->add_option("SERVICE", o->service_source, "the service description")->required()->type_name("");
  // Values outside 0 to 65535 are rejected as usage errors. The range check is given an empty
  // description.
  c->add_option("--port", o->port, "the port on 127.0.0.1 (default 8470; 0: a free port)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535).description(""));
  add_name_options(c, o->names);
  add_warning_flags(c, *warning_flags);
  add_strict_flag(c, o->warnings.strict);
  // An empty DIR is rejected here. In the callback, only a non-empty value is copied into the
  // optional write_dir, so an absent --write leaves it unset.
  c->add_option("--write", *write_dir,
                "also write the compiled files into DIR after every sound compile")
      ->type_name("DIR")
      ->check([](const std::string& d) { return d.empty() ? std::string("--write needs a directory") : ""; });
  c->add_flag("--poll", o->polling, "watch the files by polling, for drives that report no changes");
  // The colour choice starts as automatic and is turned into a plain bool by colour_wanted in the
  // callback.
  auto colour = std::make_shared<ColourChoice>(ColourChoice::kAuto);
  add_colour_option(c, *colour);
  // The callback runs after every option has been parsed. `action` is captured by reference, so it
  // must outlive the parse.
  c->callback([o, c, write_dir, warning_flags, colour, &action] {
    const GivenNames given = given_names(c, o->names);
    // The explicitly given names and the two source paths go to file_names::choose, and its result
    // replaces the names parsed into o.
    o->names = file_names::choose(o->line_source, o->service_source, given.scenario, given.train).names;
    // The -W flags are interpreted only here, after all of them are collected. A bad one is
    // reported as a CLI11 validation error, like any other bad option.
    if (std::optional<std::string> error = apply_warning_flags(*warning_flags, o->warnings)) {
      throw CLI::ValidationError("-W", *error);
    }
    o->colour = colour_wanted(*colour);
    if (!write_dir->empty()) o->write_dir = *write_dir;
    // The action holds its own share of the options, so it stays valid after the parser and this
    // callback are gone.
    action = [o] { return run_serve_command(*o); };
  });
}

}  // namespace compactor
