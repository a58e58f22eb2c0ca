/*
 * Builds the CLI11 parser for the whole program and turns one argument vector into a
 * ParsedCommand: an action to run, or text for standard output or standard error with an exit
 * status. The built-in run's action is set first, and the callbacks of the adders in kCommands and
 * of help may replace it during the parse. HelpFormatter keeps each command's CommandHelp keyed by
 * its CLI::App; add_command fills it through formatter_of, and it draws help pages and usage
 * lines. Parse errors are rewritten here, with near command names found by typing_distance and
 * similar_commands.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "driver/platform.h"
#include "driver/run.h"

namespace compactor {

// Every command of the program, in the order `compactor help` lists them.
void add_export_command(CLI::App& app, Action& action);
void add_new_command(CLI::App& app, Action& action);
void add_compile_command(CLI::App& app, Action& action);
void add_check_command(CLI::App& app, Action& action);
void add_view_command(CLI::App& app, Action& action);
void add_inspect_command(CLI::App& app, Action& action);
void add_diff_command(CLI::App& app, Action& action);
void add_decompile_command(CLI::App& app, Action& action);
void add_fmt_command(CLI::App& app, Action& action);
void add_lsp_command(CLI::App& app, Action& action);
void add_timetable_command(CLI::App& app, Action& action);
#ifdef COMPACTOR_HAS_SERVE
void add_serve_command(CLI::App& app, Action& action);
#endif

namespace {

using CommandAdder = void (*)(CLI::App& app, Action& action);
// The order here, not the order of the declarations above, is the order help lists the commands
// in; serve is present only when COMPACTOR_HAS_SERVE is defined.
constexpr CommandAdder kCommands[] = {
    add_new_command,
    add_export_command,
    add_compile_command,
    add_check_command,
    add_inspect_command,
    add_diff_command,
    add_decompile_command,
    add_view_command,
    add_timetable_command,
#ifdef COMPACTOR_HAS_SERVE
    add_serve_command,
#endif
    add_lsp_command,
    add_fmt_command,
};

const CommandHelp kBuiltInHelp = {
    "compactor [--dir DIR] [--json]\n"
    "       compactor COMMAND [ARGS...]\n"
    "       compactor help [COMMAND]",
    "A scenario compiler for a train-driving simulator. With no command, the built-in run:\n"
    "it writes the built-in scenario's two source texts and its three crew documents,\n"
    "compiles the sources into the three compiled files, deletes the sources and leaves\n"
    "the rest, all in the directory that holds the program (or DIR).",
    "  compactor                  # the built-in run beside the program\n"
    "  compactor --dir out        # the same run in out/\n"
    "  compactor help compile     # what compile does, with its options",
};

// Help pages in the form of git's and ninja's: a usage line, what the
// command does, its arguments and options, examples.
class HelpFormatter : public CLI::Formatter {
 public:
  // Keyed by the App's address, so a page is found from the CLI::App that CLI11 passes back; a
  // second describe for one App replaces the first.
  void describe(const CLI::App* command, CommandHelp help) { helps_[command] = std::move(help); }

  std::string synopsis(const CLI::App* command) const {
    auto it = helps_.find(command);
    // A command with no registered help still gets a usage line made of its name alone.
    return it != helps_.end() ? it->second.synopsis : "compactor " + command->get_name();
  }

  // usage, what it does, arguments, options, commands, examples.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    // Sub mode draws the subcommand expanded inside its parent's page; every other mode builds a
    // full page: usage, description, positionals, options, subcommands, examples.
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::string out = make_usage(app, name) + make_description(app) + make_positionals(app) +
                      make_groups(app, mode) + make_subcommands(app, mode) + make_footer(app);
    return out;
  }

  std::string make_usage(const CLI::App* app, std::string) const override {
    return "usage: " + synopsis(app) + "\n";
  }

  std::string make_description(const CLI::App* app) const override {
    auto it = helps_.find(app);
    if (it == helps_.end() || it->second.description.empty()) return "";
    return "\n" + it->second.description + "\n";
  }

  // One line per command in the parent's list: the name, padded to twelve columns counting the
  // two-space indent, then the first line of its description; "  check" gets five spaces of
  // padding.
  std::string make_subcommand(const CLI::App* sub) const override {
    std::string line = sub->get_description();
    line = line.substr(0, line.find('\n'));
    std::string name = "  " + sub->get_name();
    if (name.size() < 12) name.resize(12, ' ');
    return name + line + "\n";
  }

  std::string make_footer(const CLI::App* app) const override {
    std::string out;
    auto it = helps_.find(app);
    if (it != helps_.end() && !it->second.examples.empty()) {
      out += "\nExamples:\n" + it->second.examples + "\n";
    }
    if (app->get_parent() == nullptr) {
      out += "\nRun 'compactor help COMMAND' or 'compactor COMMAND --help' for a command's page.\n";
    }
    return out;
  }

 private:
  std::map<const CLI::App*, CommandHelp> helps_;
};

// Null when the app's formatter is not a HelpFormatter, and add_command then registers no help for
// the command.
std::shared_ptr<HelpFormatter> formatter_of(const CLI::App& app) {
  return std::dynamic_pointer_cast<HelpFormatter>(app.get_formatter());
}

// The deepest command the parser had chosen when it stopped.
const CLI::App* chosen_command(const CLI::App& app) {
  // With no argument, get_subcommands returns the ones the parse chose, so this walks down the
  // first chosen one at each level; with none chosen it returns the root.
  const CLI::App* at = &app;
  for (;;) {
    const auto subs = at->get_subcommands();
    if (subs.empty()) return at;
    at = subs.front();
  }
}

// Edits between two words: insertions, deletions, substitutions and swaps of
// two neighbouring letters (a swap is the commonest slip when typing), each
// counting one.
int typing_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; the first row
  // and column count pure insertions or deletions.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of the last two letters costs one step from two letters back, so "cmopile" to
      // "compile" is 1, not the 2 of two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The commands nearest `word` by edit distance, when near enough to be a slip:
// at most two edits, or a third of the longer name's letters for long names;
// a command that begins with the word (of two letters or more) is nearest.
std::vector<std::string> similar_commands(const CLI::App& app, const std::string& word) {
  std::vector<std::string> best;
  int best_distance = 0;
  for (const CLI::App* sub : app.get_subcommands({})) {
    const std::string& name = sub->get_name();
    const int longer = static_cast<int>(std::max(name.size(), word.size()));
    // For example, "timetable" against a word of up to 9 letters allows 9 / 3 = 3 edits; short
    // names all get the floor of 2.
    const int limit = std::max(2, longer / 3);
    const int d = typing_distance(word, name);
    // A word of two letters or more that starts a name counts as distance 0, so "com" finds
    // compile, though its distance of 4 is over the limit of 2.
    const bool prefix = word.size() >= 2 && name.compare(0, word.size(), word) == 0;
    const int distance = prefix ? 0 : d;
    if (distance > limit) continue;
    // Ties at the best distance are all kept, in the order get_subcommands lists them.
    if (best.empty() || distance < best_distance) {
      best = {name};
      best_distance = distance;
    } else if (distance == best_distance) {
      best.push_back(name);
    }
  }
  return best;
}

// The arguments left over, in the order the command line gave them.
std::vector<std::string> extras_in_order(const CLI::App& command, const std::vector<std::string>& args) {
  // remaining() gives the leftover words; each argument, in order, takes the first matching
  // leftover still unclaimed, and any leftovers that match no argument go at the end.
  std::vector<std::string> left = command.remaining();
  std::vector<std::string> out;
  std::vector<bool> used(args.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    auto it = std::find(left.begin(), left.end(), args[i]);
    if (it == left.end()) continue;
    out.push_back(*it);
    left.erase(it);
  }
  out.insert(out.end(), left.begin(), left.end());
  return out;
}

std::string quoted_list(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + ("\"" + words[i] + "\"");
  return out;
}

}  // namespace

CLI::App* add_command(CLI::App& app, const std::string& name, const CommandHelp& help) {
  CLI::App* command = app.add_subcommand(name, help.description);
  command->group("Commands");
  // Registering the help here is what lets help pages, --help and usage errors show this command's
  // synopsis, description and examples.
  if (auto f = formatter_of(app)) f->describe(command, help);
  return command;
}

bool is_valid_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Casting to unsigned char lets bytes from 0x80 up, such as those of UTF-8 letters, pass
    // instead of comparing as negative and so below 0x20; only 0x00 to 0x1f and 0x7f are refused.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

void add_dir_option(CLI::App* command, std::optional<std::string>& dir, const std::string& what) {
  // An option function sets dir only when --dir appears, so an absent option leaves it nullopt;
  // the check refuses an empty value, and its empty-string return is CLI11's sign of a pass.
  command->add_option_function<std::string>("--dir", [&dir](const std::string& d) { dir = d; }, what)
      ->type_name("DIR")
      ->check([](const std::string& d) { return d.empty() ? std::string("--dir needs a directory") : ""; });
}

void add_name_options(CLI::App* command, Names& names) {
  // Builds one check per option so that the refusal names the option, for example: --train "a/b"
  // cannot name a file.
  auto name_check = [](const std::string& option) {
    return [option](const std::string& name) {
      return is_valid_name(name) ? std::string() : option + " \"" + name + "\" cannot name a file";
    };
  };
  command->add_option("--scenario", names.scenario,
                      "the scenario name, which names the compiled files (default: from the file names, else Lavena_Codrano2)")
      ->type_name("NAME")
      ->check(name_check("--scenario"));
  command->add_option("--train", names.train,
                      "the train name, which names the table and track files (default: from the file names, else \"ES 2718\")")
      ->type_name("NAME")
      ->check(name_check("--train"));
}

// The options write straight into names, so a value alone cannot tell a default from a given name;
// count() says whether the option appeared.
GivenNames given_names(const CLI::App* command, const Names& names) {
  GivenNames given;
  if (command->count("--scenario") > 0) given.scenario = names.scenario;
  if (command->count("--train") > 0) given.train = names.train;
  return given;
}

void add_json_flag(CLI::App* command, bool& json) {
  command->add_flag("--json", json, "one JSON object on standard output instead of diagnostics");
}

void add_warning_flags(CLI::App* command, std::vector<std::string>& flags) {
  // Each occurrence takes one word, and allow_extra_args(false) keeps a following positional
  // argument from being taken as another warning name.
  command
      ->add_option("-W", flags,
                   "-W NAME or -WNAME turns a warning on, -Wno-NAME off; -Wall turns every warning "
                   "on, -Werror makes any warning fail the run")
      ->type_name("NAME")
      ->allow_extra_args(false);
}

void add_colour_option(CLI::App* command, ColourChoice& choice) {
  const std::map<std::string, ColourChoice> choices = {
      {"auto", ColourChoice::kAuto}, {"always", ColourChoice::kAlways}, {"never", ColourChoice::kNever}};
  // Any word other than auto, always or never fails the parse; the empty description keeps the
  // transformer from adding its own text to the option's help.
  command
      ->add_option("--color", choice,
                   "colour the diagnostics: auto (on a terminal, unless NO_COLOR is set), always "
                   "or never")
      ->type_name("WHEN")
      ->transform(CLI::CheckedTransformer(choices).description(""));
}

bool colour_wanted(ColourChoice choice) {
  if (choice != ColourChoice::kAuto) return choice == ColourChoice::kAlways;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  return platform::error_stream_shows_colour();
}

void add_strict_flag(CLI::App* command, bool& strict) {
  command->add_flag("--strict", strict,
                    "every warning that is on by default is an error; compile then writes "
                    "nothing when any error is found");
}

ParsedCommand parse_command_line(const std::vector<std::string>& args) {
  // The app, the formatter and the callbacks bound to this function's locals are used only during
  // this call; what leaves is the ParsedCommand, whose actions capture their own state or a copy
  // of the text.
  CLI::App app{kBuiltInHelp.description, "compactor"};
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->describe(&app, kBuiltInHelp);
  formatter->column_width(24);
  app.formatter(formatter);
  app.set_help_flag("-h,--help", "print this page and exit");
  // At most one subcommand, so in "compactor help compile" the word compile is taken as help's
  // COMMAND argument, not as a second command.
  app.require_subcommand(0, 1);  // "compactor help compile": compile is help's argument
  app.set_version_flag("--version", std::string("compactor ") + version(), "print the version and exit");

  ParsedCommand parsed;
  // The built-in run, with no command.
  auto built_in = std::make_shared<Command>();
  built_in->mode = Mode::kBuiltIn;
  add_dir_option(&app, built_in->dir, "the directory of the run (default: the program's own directory)");
  add_json_flag(&app, built_in->json);
  // The action used when no command is chosen; a chosen command's callback replaces it.
  parsed.action = [built_in] { return run_command(*built_in); };

  for (CommandAdder add : kCommands) add(app, parsed.action);

  // compactor help [COMMAND]
  std::string topic;
  CLI::App* help = add_command(
      app, "help",
      {"compactor help [COMMAND]", "Prints the page of a command, or of the program with no COMMAND.",
       "  compactor help\n  compactor help compile"});
  help->add_option("COMMAND", topic, "the command whose page to print")->type_name("");
  // Capturing app, topic and parsed by reference holds, because CLI11 runs this callback inside
  // app.parse, before this function returns.
  help->callback([&app, &topic, &parsed, formatter] {
    const CLI::App* page = &app;
    if (!topic.empty()) {
      page = nullptr;
      // Every subcommand is searched, chosen or not; an unknown name throws a ValidationError,
      // which reaches the usage-error handling below.
      for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->get_name() == topic) page = sub;
      }
      if (page == nullptr) throw CLI::ValidationError("help", "no command \"" + topic + "\"");
    }
    // The page is rendered now and captured by value, since the app it is drawn from is gone by
    // the time the action runs.
    const std::string text = formatter->make_help(page, page->get_name(), CLI::AppFormatMode::Normal);
    parsed.action = [text] {
      std::fputs(text.c_str(), stdout);
      return kExitClean;
    };
  });

  // CLI11's vector form of parse takes the arguments last first, so they are handed over reversed.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // In CLI11, CallForHelp and CallForVersion derive from CLI::ParseError, so they are caught
  // before it; caught after it, they would be reported as usage errors.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Clears any action a callback set during the parse, so the result carries only text and a
    // status.
    parsed.action = nullptr;
    const CLI::App* page = chosen_command(app);
    parsed.out = formatter->make_help(page, page->get_name(), CLI::AppFormatMode::Normal);
    parsed.status = kExitClean;
  } catch (const CLI::CallForVersion& e) {
    parsed.action = nullptr;
    parsed.out = std::string(e.what()) + "\n";
    parsed.status = kExitClean;
  } catch (const CLI::ParseError& e) {
    parsed.action = nullptr;
    const CLI::App* command = chosen_command(app);
    std::string what = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
      const std::vector<std::string> extras = extras_in_order(*command, args);
      // Only a stray first word at the root that does not begin with '-' is treated as a mistyped
      // command: "comile" gives "did you mean "compile"?".
      if (command == &app && !extras.empty() && !extras.front().empty() && extras.front()[0] != '-') {
        // The first word is no command: say which commands it is near.
        const std::vector<std::string> near = similar_commands(app, extras.front());
        what = "\"" + extras.front() + "\" is not a command";
        if (near.size() == 1) what += "; did you mean \"" + near.front() + "\"?";
        else if (!near.empty()) what += "; did you mean one of " + quoted_list(near) + "?";
      } else if (!extras.empty()) {
        what = std::string(extras.size() == 1 ? "unexpected argument " : "unexpected arguments ") + quoted_list(extras);
      }
    }
    // The message is followed by the usage line of the command the parse reached and a pointer to
    // the right help page.
    parsed.err = "compactor: " + what + "\n" + formatter->make_usage(command, "");
    parsed.err += command == &app ? "Run 'compactor help' for the commands.\n"
                                  : "Run 'compactor help " + command->get_name() + "' for its page.\n";
    parsed.status = kExitUsage;
  }
  return parsed;
}

}  // namespace compactor
