/*
 * Serves the language protocol over JSON-RPC: handle_body screens and parses a body, handle checks
 * the envelope and routes to request or notification, turning thrown errors into replies for
 * requests only. Open documents live in documents_; each change calls refresh, which pairs every
 * service description with a line description (named in the settings, the one open in its folder,
 * or the one on disk there), compiles each pair, reusing unchanged analyses, and queues
 * publishDiagnostics in outbox_, which handle sends after the reply. Requests other than
 * initialize need initialize first and are refused after shutdown.
 */
#include "lsp/server.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "compiler/language.h"
#include "lsp/framing.h"
#include "lsp/text.h"
#include "model/file_names.h"

namespace compactor::lsp {
namespace {

// JSON-RPC's standard error codes, and the protocol's own code for a request before initialize.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// Thrown while handling a message; handle makes it an error reply for a request and drops it for a
// notification.
struct RpcError {
  int code;
  std::string message;
};

// The id is null when the message's own id could not be used.
json error_reply(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// A position's line or character: a whole number, held to the range of int.
int whole(const json& j) {
  if (!j.is_number_integer()) throw RpcError{kInvalidParams, "a line or character must be a whole number"};
  // An unsigned value is capped before the cast so a huge one cannot wrap negative; negatives
  // clamp to 0, e.g. -5 gives 0 and 2^40 gives INT32_MAX.
  const int64_t v = j.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT32_MAX))
                                           : j.get<int64_t>();
  return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Fractional numbers, booleans, arrays and objects are refused as ids.
bool valid_id(const json& id) { return id.is_string() || id.is_number_integer() || id.is_null(); }

// An empty folder means the URI named no file; line_for reports that case.
std::string folder_of_uri(const std::string& uri) {
  const std::optional<std::string> path = uri_to_path(uri);
  return path ? parent_folder(*path) : std::string();
}

// Compares the last four bytes with ASCII case folded, so "A.TXT" matches.
bool ends_with_txt(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".txt";
}

// Applies one change of didChange: the whole text, or a range of it.
void apply_change(std::string& text, const json& change) {
  const std::string& replacement = change.at("text").get_ref<const std::string&>();
  if (!change.contains("range")) {
    text = replacement;
    return;
  }
  const json& r = change.at("range");
  // Turns a position into a byte offset: walks lines by LF, a line past the end gives the text's
  // end, and the character becomes bytes through byte_column on the line without its CR.
  auto offset = [&](const json& pos) {
    const int line = whole(pos.at("line"));
    const int character = whole(pos.at("character"));
    size_t start = 0;
    for (int n = 0; n < line; ++n) {
      const size_t nl = text.find('\n', start);
      if (nl == std::string::npos) return text.size();
      start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return start + byte_column(std::string_view(text).substr(start, end - start), character);
  };
  const size_t from = offset(r.at("start"));
  // The end is held at least at the start, so a reversed range inserts at the start rather than
  // replacing a negative length.
  const size_t to = std::max(from, offset(r.at("end")));
  text.replace(from, to - from, replacement);
}

}  // namespace

// Depth is checked before parsing so the recursive parser never meets deep input; parse with
// exceptions off yields a discarded value on bad JSON.
std::vector<json> Server::handle_body(std::string_view body) {
  if (nests_deeper_than(body, kDeepestNesting)) {
    return {error_reply(nullptr, kParseError,
                        "the message nests deeper than " + std::to_string(kDeepestNesting) + " levels")};
  }
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return {error_reply(nullptr, kParseError, "the message is not JSON")};
  return handle(message);
}

std::vector<json> Server::handle(const json& message) {
  // Cleared first so notifications left by an earlier call are not sent with this one.
  outbox_.clear();
  if (!message.is_object()) {
    return {error_reply(nullptr, kInvalidRequest, "a message must be a JSON object")};
  }
  // The id is kept only when valid, so later error replies can echo it.
  const json id = message.contains("id") && valid_id(message["id"]) ? message["id"] : json(nullptr);
  // A missing "jsonrpc" reads as null, which fails the check.
  if (message.value("jsonrpc", json()) != "2.0") {
    return {error_reply(id, kInvalidRequest, "\"jsonrpc\" must be \"2.0\"")};
  }
  if (message.contains("id") && !valid_id(message["id"])) {
    return {error_reply(nullptr, kInvalidRequest, "\"id\" must be a number or a string")};
  }
  if (!message.contains("method")) {
    // A response to a request of ours: we send none, so nothing to do.
    if (message.contains("id") && (message.contains("result") || message.contains("error"))) return {};
    return {error_reply(id, kInvalidRequest, "a request needs a \"method\"")};
  }
  if (!message["method"].is_string()) {
    return {error_reply(id, kInvalidRequest, "\"method\" must be a string")};
  }
  // exit is taken before the initialize and shutdown checks, so it works in any state.
  const std::string method = message["method"];
  // "exit" ends the server whatever else the message holds.
  if (method == "exit") {
    exit_requested_ = true;
    return {};
  }
  // Parameters absent or null: none, as for shutdown, exit and initialized.
  // Not copied: a message may be large.
  static const json kNoParams = json::object();
  const json& params =
      message.contains("params") && !message["params"].is_null() ? message["params"] : kNoParams;
  // Any "id", null included, makes the message a request that gets a reply.
  const bool is_request = message.contains("id");
  std::vector<json> out;
  try {
    // Arrays pass here; handlers reading them with at() throw a json exception, answered as bad
    // parameters.
    if (!params.is_object() && !params.is_array()) throw RpcError{kInvalidParams, "\"params\" must be an object"};
    if (is_request) {
      json result = request(method, params);
      out.push_back({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    } else {
      notification(method, params);
    }
  } catch (const RpcError& e) {
    if (is_request) out.push_back(error_reply(id, e.code, e.message));
  } catch (const json::exception& e) {
    if (is_request) out.push_back(error_reply(id, kInvalidParams, std::string("bad parameters: ") + e.what()));
  } catch (const std::exception& e) {
    if (is_request) out.push_back(error_reply(id, kInternalError, e.what()));
  }
  // Notifications produced (diagnostics) follow the reply.
  for (json& n : outbox_) out.push_back(std::move(n));
  outbox_.clear();
  return out;
}

json Server::request(const std::string& method, const json& params) {
  // initialize is taken once; its options are applied before the capabilities go out. change 1
  // asks for whole texts, though apply_change also takes ranges.
  if (method == "initialize") {
    if (initialized_) throw RpcError{kInvalidRequest, "initialize was already received"};
    initialized_ = true;
    if (params.contains("initializationOptions")) apply_settings(params["initializationOptions"]);
    return {{"capabilities",
             {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"documentSymbolProvider", true},
              {"inlayHintProvider", true},
              {"completionProvider", {{"resolveProvider", false}}},
              {"documentFormattingProvider", true}}},
            {"serverInfo", {{"name", "compactor"}}}};
  }
  // The initialize check comes first, so before initialize even shutdown is refused as not
  // initialized; after shutdown every request, shutdown included, is refused.
  if (!initialized_) throw RpcError{kServerNotInitialized, "the server is not initialized"};
  if (shutdown_) throw RpcError{kInvalidRequest, "the server is shut down"};
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") {
    // The position is read before the document is looked up, so a bad one is an error even for a
    // document not open; a null analysis lets hover work from the text alone.
    const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
    const json& pos = params.at("position");
    const int line = whole(pos.at("line"));
    const int character = whole(pos.at("character"));
    const Document* doc = document(params);
    if (doc == nullptr) return nullptr;
    return hover(analysis_of(uri), uri, doc->text, line, character);
  }
  if (method == "textDocument/inlayHint") {
    const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
    const json& r = params.at("range");
    // Only the lines of the range are used; its characters are ignored.
    const int first = whole(r.at("start").at("line"));
    const int last = whole(r.at("end").at("line"));
    const Document* doc = document(params);
    const Analysis* a = analysis_of(uri);
    if (doc == nullptr || a == nullptr) return json::array();
    json hints = inlay_hints(*a, doc->text, first, last);
    for (json& h : running_time_hints(*a, uri, doc->text, first, last)) hints.push_back(std::move(h));
    return hints;
  }
  if (method == "textDocument/documentSymbol") {
    const Document* doc = document(params);
    return doc ? document_symbols(doc->text) : json::array();
  }
  if (method == "textDocument/completion") {
    const Document* doc = document(params);
    if (doc == nullptr) return json::array();
    // A source not yet begun gets the keys of both kinds.
    std::string lower = doc->text;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // source_kind calls a text without the general section a service description, so such a text
    // gets the service keys here and the line keys below.
    json items = completion_items(source_kind(doc->text));
    if (lower.find("[generale]") == std::string::npos) {
      for (json& item : completion_items(format::SourceKind::kLine)) items.push_back(std::move(item));
    }
    return {{"isIncomplete", false}, {"items", std::move(items)}};
  }
  if (method == "textDocument/formatting") {
    const Document* doc = document(params);
    return doc ? formatting_edits(doc->text) : json::array();
  }
  // Any other method is unknown, answered with MethodNotFound.
  throw RpcError{kMethodNotFound, "no method " + method};
}

void Server::notification(const std::string& method, const json& params) {
  // Protocol notifications starting "$/" are ignored, as is initialized.
  if (!initialized_ || shutdown_) return;  // notifications before initialize are dropped
  if (method == "initialized" || method.rfind("$/", 0) == 0) return;
  if (method == "textDocument/didOpen") {
    const json& td = params.at("textDocument");
    // The version is optional and 0 without it; a second didOpen of the same URI replaces the
    // text.
    const int version = td.contains("version") && td["version"].is_number_integer() ? whole(td["version"]) : 0;
    documents_[td.at("uri").get<std::string>()] = Document{td.at("text").get<std::string>(), version};
    // lines_on_disk leaves out open documents, so its cache is dropped whenever the set of open
    // documents changes.
    disk_lines_.clear();
    refresh(td.at("uri").get<std::string>());
  } else if (method == "textDocument/didChange") {
    const json& td = params.at("textDocument");
    auto it = documents_.find(td.at("uri").get<std::string>());
    // A change to a document not open is ignored; changes apply in their given order.
    if (it == documents_.end()) return;
    for (const json& change : params.at("contentChanges")) apply_change(it->second.text, change);
    if (td.contains("version") && td["version"].is_number_integer()) it->second.version = whole(td["version"]);
    // The changed URI is passed so its diagnostics go out even when unchanged.
    refresh(it->first);
  } else if (method == "textDocument/didSave") {
    disk_lines_.clear();
    refresh();
  } else if (method == "textDocument/didClose") {
    documents_.erase(params.at("textDocument").at("uri").get<std::string>());
    disk_lines_.clear();
    refresh();
  } else if (method == "workspace/didChangeConfiguration") {
    const json& settings = params.value("settings", json::object());
    // Settings are taken under "compactor" when that key exists, else at the top level.
    apply_settings(settings.contains("compactor") ? settings["compactor"] : settings);
    disk_lines_.clear();
    refresh();
  } else if (method == "workspace/didChangeWatchedFiles") {
    disk_lines_.clear();
    refresh();
  }
  // Other notifications are not ours: dropped, as the protocol asks.
}

// A non-object is ignored; otherwise every cached analysis is dropped so the next refresh compiles
// all pairs with the new settings.
void Server::apply_settings(const json& options) {
  if (!options.is_object()) return;
  analyses_.clear();  // compiled with the earlier settings
  if (options.contains("line")) {
    // A non-string or empty "line" drops the named line description, so pairing goes by folder
    // again.
    if (options["line"].is_string() && !options["line"].get<std::string>().empty()) {
      settings_.line = options["line"].get<std::string>();
    } else {
      settings_.line.reset();
    }
  }
  // A name empty or null: none given, from the file names again.
  for (auto [key, into] : {std::pair{"scenario", &settings_.scenario}, std::pair{"train", &settings_.train}}) {
    if (!options.contains(key)) continue;
    const json& v = options[key];
    // Only a string or null changes the setting; a number or any other type leaves it as it was.
    if (v.is_string() && !v.get<std::string>().empty()) *into = v.get<std::string>();
    else if (v.is_null() || v.is_string()) into->reset();
  }
  // keepPath is taken only as a boolean; warning names that are not strings are skipped.
  if (options.contains("keepPath") && options["keepPath"].is_boolean()) settings_.keep_path = options["keepPath"];
  if (options.contains("warnings") && options["warnings"].is_array()) {
    std::vector<std::string> values;
    for (const json& v : options["warnings"]) {
      if (v.is_string()) values.push_back(v);
    }
    WarningFlags flags;
    // An unknown name leaves the warnings as they were.
    if (!apply_warning_flags(values, flags)) settings_.warnings = flags;
  }
}

// Null when the URI is not open; a missing textDocument or uri throws, answered as bad parameters.
const Server::Document* Server::document(const json& params) const {
  auto it = documents_.find(params.at("textDocument").at("uri").get<std::string>());
  return it == documents_.end() ? nullptr : &it->second;
}

// Lists, once per folder until the cache is dropped, the .txt files there that are not open and
// read as line descriptions, sorted so the count and choice do not hang on listing order.
std::vector<std::string> Server::lines_on_disk(const std::string& folder) {
  auto cached = disk_lines_.find(folder);
  if (cached != disk_lines_.end()) return cached->second;
  std::vector<std::string> found;
  for (const std::string& name : disk_.list(folder)) {
    if (!ends_with_txt(name)) continue;
    const std::string path = folder + "/" + name;
    if (documents_.count(path_to_uri(path))) continue;  // open documents speak for themselves
    std::optional<std::string> text = disk_.read(path);
    if (text && source_kind(*text) == format::SourceKind::kLine) found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  disk_lines_[folder] = found;
  return found;
}

// Tries in order: the setting (its open text first, else the file on disk), then open line
// descriptions in the service's folder other than itself, then those on disk; on failure `problem`
// holds the reason, e.g. "2 line descriptions are open in this folder; ...".
std::optional<Server::LineChoice> Server::line_for(const std::string& service_uri, std::string& problem) {
  if (settings_.line) {
    // The setting may be a file URI or a path.
    const std::string uri = settings_.line->rfind("file:", 0) == 0 ? *settings_.line : path_to_uri(*settings_.line);
    if (auto it = documents_.find(uri); it != documents_.end()) return LineChoice{uri, it->second.text};
    const std::optional<std::string> path = uri_to_path(uri);
    std::optional<std::string> text = path ? disk_.read(*path) : std::nullopt;
    if (!text) {
      problem = "the line description " + *settings_.line + " cannot be read";
      return std::nullopt;
    }
    return LineChoice{uri, as_document_text(*text)};
  }
  const std::string folder = folder_of_uri(service_uri);
  std::vector<std::string> open;
  for (const auto& [uri, doc] : documents_) {
    if (uri != service_uri && folder_of_uri(uri) == folder && source_kind(doc.text) == format::SourceKind::kLine) {
      open.push_back(uri);
    }
  }
  if (open.size() == 1) return LineChoice{open[0], documents_.at(open[0]).text};
  if (open.size() > 1) {
    problem = std::to_string(open.size()) +
              " line descriptions are open in this folder; name one in the settings (\"line\")";
    return std::nullopt;
  }
  if (folder.empty()) {
    problem = "no line description: this document is not a file";
    return std::nullopt;
  }
  const std::vector<std::string> on_disk = lines_on_disk(folder);
  if (on_disk.size() == 1) {
    if (std::optional<std::string> text = disk_.read(on_disk[0])) {
      return LineChoice{path_to_uri(on_disk[0]), as_document_text(*text)};
    }
  }
  if (on_disk.empty()) {
    problem = "no line description (a source with \"" +
              std::string(language::row(language::RowId::kLineLength).key) + "\") in " + folder;
  } else {
    problem = std::to_string(on_disk.size()) + " line descriptions in " + folder +
              "; name one in the settings (\"line\")";
  }
  return std::nullopt;
}

// A URI that is not a file gives an empty path to the name choice.
Names Server::names_of(const std::string& line_uri, const std::string& service_uri) const {
  const std::string line = uri_to_path(line_uri).value_or("");
  const std::string service = uri_to_path(service_uri).value_or("");
  return file_names::choose(line, service, settings_.scenario, settings_.train).names;
}

// A cached analysis is reused only when its URIs and both texts match; it is moved out and erased
// so no key takes it twice. Otherwise the pair compiles and both URIs are marked as compiled now.
Analysis Server::analysed(std::map<std::string, Analysis>& earlier, const std::string& key,
                          const std::string& line_uri, const std::string& line_text,
                          const std::string& service_uri, const std::string& service_text) {
  // A keystroke changes one pair: the others are taken as they were compiled.
  auto it = earlier.find(key);
  if (it != earlier.end() && it->second.line_uri == line_uri && it->second.service_uri == service_uri &&
      it->second.line_text == line_text && it->second.service_text == service_text) {
    Analysis a = std::move(it->second);
    earlier.erase(it);
    return a;
  }
  compiled_now_.insert(line_uri);
  if (!service_uri.empty()) compiled_now_.insert(service_uri);
  return analyse(line_uri, line_text, service_uri, service_text, names_of(line_uri, service_uri),
                 settings_.keep_path, settings_.warnings);
}

// Service descriptions are paired first; a line description paired with any of them is then not
// compiled alone, while each unpaired one compiles under its own URI.
void Server::refresh(const std::string& touched) {
  std::map<std::string, Analysis> earlier = std::move(analyses_);
  analyses_.clear();
  compiled_now_.clear();
  pairing_problems_.clear();
  std::set<std::string> paired_lines;
  for (const auto& [uri, doc] : documents_) {
    if (source_kind(doc.text) != format::SourceKind::kService) continue;
    std::string problem;
    std::optional<LineChoice> line = line_for(uri, problem);
    if (!line) {
      pairing_problems_[uri] = problem;
      continue;
    }
    paired_lines.insert(line->uri);
    analyses_.emplace(uri, analysed(earlier, uri, line->uri, line->text, uri, doc.text));
  }
  for (const auto& [uri, doc] : documents_) {
    if (source_kind(doc.text) != format::SourceKind::kLine || paired_lines.count(uri)) continue;
    analyses_.emplace(uri, analysed(earlier, uri, uri, doc.text, "", ""));
  }

  // Every document's diagnostics, each once (a set of their texts keeps the
  // check linear in their number).
  std::map<std::string, json> now;
  std::map<std::string, std::unordered_set<std::string>> seen;
  for (const auto& [key, a] : analyses_) {
    for (auto& [uri, list] : diagnostics(a)) {
      // A line description shared by several services gets the same diagnostics from each pair;
      // the dumped text finds the repeats.
      json& into = now.emplace(uri, json::array()).first->second;
      std::unordered_set<std::string>& texts = seen[uri];
      for (json& d : list) {
        if (texts.insert(d.dump()).second) into.push_back(std::move(d));
      }
    }
    // Empty entries make every document of a compile publish, so a compile with no faults still
    // clears earlier ones.
    now.emplace(a.line_uri, json::array());
    if (!a.service_uri.empty()) now.emplace(a.service_uri, json::array());
  }
  // A pairing problem replaces any other diagnostics of that document.
  for (const auto& [uri, problem] : pairing_problems_) now[uri] = json::array({pairing_diagnostic(problem)});
  for (const auto& [uri, doc] : documents_) now.emplace(uri, json::array());

  // The touched document counts as compiled, so it is published even when nothing changed.
  if (!touched.empty()) compiled_now_.insert(touched);
  std::set<std::string> uris;
  for (const auto& [uri, list] : now) uris.insert(uri);
  // URIs published before are included so that those with nothing now get an empty list that
  // clears them.
  for (const auto& [uri, list] : published_) uris.insert(uri);
  for (const std::string& uri : uris) {
    const json list = now.count(uri) ? now[uri] : json::array();
    auto old = published_.find(uri);
    // Open documents get every result of a compile they take part in;
    // others, and documents of pairs not compiled again, only a change.
    if (old != published_.end() && old->second == list && (!documents_.count(uri) || !compiled_now_.count(uri))) {
      continue;
    }
    // A URI not open, never published and with nothing to report sends nothing.
    if (old == published_.end() && list.empty() && !documents_.count(uri)) continue;
    json params = {{"uri", uri}, {"diagnostics", list}};
    if (auto doc = documents_.find(uri); doc != documents_.end()) params["version"] = doc->second.version;
    outbox_.push_back({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
    // Documents not open are forgotten once cleared; open ones are kept so the next refresh can
    // compare.
    if (list.empty() && !documents_.count(uri)) published_.erase(uri);
    else published_[uri] = list;
  }
}

// Looks by key (a service URI, or a line URI compiled alone) first, then takes the first analysis
// in key order whose line description is `uri`.
const Analysis* Server::analysis_of(const std::string& uri) const {
  if (auto it = analyses_.find(uri); it != analyses_.end()) return &it->second;
  for (const auto& [key, a] : analyses_) {
    if (a.line_uri == uri) return &a;
  }
  return nullptr;
}

}  // namespace compactor::lsp
