#include "lsp/server.h"

#include <sstream>

#include <gtest/gtest.h>

#include "documents/row_table.h"
#include "lsp/framing.h"
#include "lsp/stdio.h"
#include "lsp/text.h"
#include "sources/line_description.h"
#include "sources/service_description.h"

namespace compactor::lsp {
namespace {

class FakeDisk : public Disk {
 public:
  std::map<std::string, std::string> files;  // path: bytes
  std::optional<std::string> read(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> list(const std::string& folder) override {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : files) {
      if (parent_folder(path) == folder) names.push_back(file_name(path));
    }
    return names;
  }
};

const std::string kLine = render_rows(line_description_rows());
const std::string kService = render_rows(service_description_rows());

json request(int id, const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json notice(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json open(const std::string& uri, const std::string& text) {
  return notice("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "compactor"}, {"version", 1}, {"text", text}}}});
}

// Diagnostics published per URI by a batch of messages.
std::map<std::string, json> published(const std::vector<json>& out) {
  std::map<std::string, json> by_uri;
  for (const json& m : out) {
    if (m.value("method", "") == "textDocument/publishDiagnostics") by_uri[m["params"]["uri"]] = m["params"]["diagnostics"];
  }
  return by_uri;
}

struct Session {
  FakeDisk disk;
  Server server{disk};
  Session() { server.handle(request(1, "initialize", {{"capabilities", json::object()}})); }
  std::vector<json> send(const json& m) { return server.handle(m); }
};

std::string with_second_signal(const std::string& service) {
  const std::string sig = "segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n";
  std::string out = service;
  out.insert(out.find(sig) + sig.size(), "segnale,   17250,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n");
  return out;
}

TEST(LspPairing, AServiceDescriptionPairsWithTheOneLineDescriptionInItsFolder) {
  Session s;
  s.disk.files["/d/line.txt"] = kLine;
  s.disk.files["/d/notes.txt"] = "just some notes\r\n";
  s.disk.files["/e/other_linea.txt"] = kLine;  // another folder
  auto out = published(s.send(open("file:///d/svc.txt", with_second_signal(kService))));
  ASSERT_EQ(out["file:///d/svc.txt"].size(), 1u);
  EXPECT_EQ(out["file:///d/svc.txt"][0]["code"], "E16");
  // The help joins the message as its last line.
  const std::string message = out["file:///d/svc.txt"][0]["message"];
  EXPECT_NE(message.find("\nhelp: the nearest free cell"), std::string::npos) << message;

  // The open line description wins over the file: a fault in it shows, and
  // the service, never read, has nothing.
  std::string bad_line = kLine;
  bad_line.replace(bad_line.find("lunghezza percorso,    241000"), 29, "lunghezza percorso,    2000000");
  out = published(s.send(open("file:///d/mine_linea.txt", bad_line)));
  ASSERT_EQ(out["file:///d/mine_linea.txt"].size(), 1u);
  EXPECT_EQ(out["file:///d/mine_linea.txt"][0]["code"], "E1");
  EXPECT_TRUE(out["file:///d/svc.txt"].empty());
}

// A keystroke compiles the pair it touches; the other pairs keep their
// compile and are published again only when their diagnostics change.
TEST(LspPairing, AChangeTouchesOnlyItsOwnPair) {
  Session s;
  for (const char* folder : {"a", "b", "c"}) {
    s.disk.files[std::string("/") + folder + "/line.txt"] = kLine;
    s.send(open(std::string("file:///") + folder + "/svc.txt", kService));
  }
  const json change = notice("textDocument/didChange",
                             {{"textDocument", {{"uri", "file:///a/svc.txt"}, {"version", 2}}},
                              {"contentChanges", json::array({{{"text", with_second_signal(kService)}}})}});
  auto out = published(s.send(change));
  ASSERT_EQ(out["file:///a/svc.txt"].size(), 1u);
  EXPECT_EQ(out["file:///a/svc.txt"][0]["code"], "E16");
  EXPECT_EQ(out.count("file:///b/svc.txt"), 0u);
  EXPECT_EQ(out.count("file:///c/svc.txt"), 0u);
}

TEST(LspPairing, NoLineDescriptionOrMoreThanOneIsSaidOnTheService) {
  struct Case {
    std::vector<std::string> lines_on_disk;
    const char* says;
  };
  const Case cases[] = {
      {{}, "no line description"},
      {{"/d/a.txt", "/d/b.txt"}, "2 line descriptions in /d"},
  };
  for (const Case& c : cases) {
    Session s;
    for (const std::string& path : c.lines_on_disk) s.disk.files[path] = kLine;
    auto out = published(s.send(open("file:///d/svc.txt", kService)));
    ASSERT_EQ(out["file:///d/svc.txt"].size(), 1u) << c.says;
    EXPECT_NE(out["file:///d/svc.txt"][0]["message"].get<std::string>().find(c.says), std::string::npos)
        << out["file:///d/svc.txt"][0]["message"];
  }
  // The settings name the pair.
  Session s;
  s.disk.files["/d/a.txt"] = kLine;
  s.disk.files["/d/b.txt"] = kLine;
  s.send(notice("workspace/didChangeConfiguration", {{"settings", {{"compactor", {{"line", "/d/b.txt"}}}}}}));
  auto out = published(s.send(open("file:///d/svc.txt", with_second_signal(kService))));
  ASSERT_EQ(out["file:///d/svc.txt"].size(), 1u);
  EXPECT_EQ(out["file:///d/svc.txt"][0]["code"], "E16");
}

TEST(LspDiagnostics, AFaultOfTheLineDescriptionGoesOnItsFileWhenOnlyTheServiceIsOpen) {
  Session s;
  std::string bad_line = kLine;
  const std::string board = "cartello_indicatore,  97500,   (Km 208+500)\r\n";
  bad_line.insert(bad_line.find(board) + board.size(), "cartello_indicatore,  97510,   (Km 208+510)\r\n");
  s.disk.files["/d/line.txt"] = bad_line;
  auto out = published(s.send(open("file:///d/svc.txt", kService)));
  ASSERT_EQ(out["file:///d/line.txt"].size(), 1u);
  const json& d = out["file:///d/line.txt"][0];
  EXPECT_EQ(d["code"], "E6");
  EXPECT_EQ(d["source"], "compactor");
  // On the position field of the second board.
  EXPECT_EQ(d["range"]["start"]["character"], 22);
  EXPECT_EQ(d["range"]["end"]["character"], 27);
  // Closing the service clears both.
  out = published(s.send(notice("textDocument/didClose", {{"textDocument", {{"uri", "file:///d/svc.txt"}}}})));
  EXPECT_TRUE(out["file:///d/line.txt"].empty());
  EXPECT_TRUE(out["file:///d/svc.txt"].empty());
}

TEST(LspDiagnostics, TheBlockPassFaultGoesOnTheSlowdownsRow) {
  // Three signals packed before the slowdown's start leave the block pass no
  // free cell in its windows.
  Session s;
  s.disk.files["/d/line.txt"] = kLine;
  std::string service = kService;
  const std::string slow = "rallentamento,  213950,    60,  200, 0,  1,  60\r\n";
  const size_t at = service.find(slow);
  ASSERT_NE(at, std::string::npos);
  std::string rows;
  for (int p = 213600; p <= 213850; p += 50) {
    rows += "abbattimento,  " + std::to_string(p) + ",  60\r\n";
  }
  service.insert(at + slow.size(), rows);
  auto out = published(s.send(open("file:///d/svc.txt", service)));
  const json& list = out["file:///d/svc.txt"];
  ASSERT_FALSE(list.empty());
  int slow_line = 0;
  for (std::string_view l : text_lines(service)) {
    if (l.substr(0, 13) == "rallentamento") break;
    ++slow_line;
  }
  bool on_slowdown = false;
  for (const json& d : list) {
    if (d["code"] == "E12") {
      on_slowdown = d["range"]["start"]["line"] == slow_line;
      // Its notes: the slowdown's row, as related information.
      ASSERT_TRUE(d.contains("relatedInformation")) << d.dump();
      EXPECT_EQ(d["relatedInformation"][0]["location"]["range"]["start"]["line"], slow_line);
    }
  }
  EXPECT_TRUE(on_slowdown) << list.dump();
}

TEST(LspProtocol, ErrorRepliesNeverEndTheServer) {
  FakeDisk disk;
  Server server(disk);
  struct Case {
    std::string body;
    int code;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})", -32002},
      {"{not json", -32700},
      {"[]", -32600},
      {R"("text")", -32600},
      {R"({"jsonrpc":"2.0","id":2})", -32600},
      {R"({"jsonrpc":"2.0","id":3,"method":7})", -32600},
      {R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})", -32600},
      {R"({"id":4,"method":"initialize","params":{}})", -32600},
  };
  for (const Case& c : cases) {
    const std::vector<json> out = server.handle_body(c.body);
    ASSERT_EQ(out.size(), 1u) << c.body;
    EXPECT_EQ(out[0]["error"]["code"], c.code) << c.body;
  }
  ASSERT_EQ(server.handle_body(R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{}})")[0].count("result"), 1u);
  const Case after[] = {
      {R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{}})", -32600},
      {R"({"jsonrpc":"2.0","id":7,"method":"no/such/method","params":{}})", -32601},
      {R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{"textDocument":{}}})", -32602},
      {R"({"jsonrpc":"2.0","id":9,"method":"textDocument/formatting","params":3})", -32602},
      {R"({"jsonrpc":"2.0","id":10,"method":"textDocument/inlayHint","params":{"textDocument":{"uri":"file:///x"},"range":{"start":{"line":1e300},"end":{"line":2}}}})", -32602},
  };
  for (const Case& c : after) {
    const std::vector<json> out = server.handle_body(c.body);
    ASSERT_EQ(out.size(), 1u) << c.body;
    EXPECT_EQ(out[0]["error"]["code"], c.code) << c.body;
  }
  // Notifications, broken or unknown, get no reply.
  EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{}})").empty());
  EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})").empty());
  EXPECT_FALSE(server.exit_requested());
  server.handle_body(R"({"jsonrpc":"2.0","method":"exit"})");
  EXPECT_TRUE(server.exit_requested());
  EXPECT_EQ(server.exit_status(), 1);
}

// Parameters may be absent or null wherever the protocol gives none, and
// "exit" ends the server however it comes: 0 after shutdown, 1 without.
TEST(LspProtocol, ParamsAbsentOrNullAndExitAlwaysEndsIt) {
  const struct {
    const char* params;  // spliced into every message: "" (absent) or a "params" member
    bool shut_down;
    int status;
  } cases[] = {
      {"", true, 0},
      {R"(,"params":null)", true, 0},
      {R"(,"params":null)", false, 1},
      {R"(,"params":7)", false, 1},  // exit ends it even with parameters it cannot take
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.params) + (c.shut_down ? " after shutdown" : " without shutdown"));
    FakeDisk disk;
    Server server(disk);
    const std::string p = c.params;
    const std::string valid = p == R"(,"params":7)" ? "" : p;
    auto init = server.handle_body(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","method":"initialized")" + valid + "}").empty());
    if (c.shut_down) {
      const std::vector<json> out = server.handle_body(R"({"jsonrpc":"2.0","id":2,"method":"shutdown")" + valid + "}");
      ASSERT_EQ(out.size(), 1u);
      EXPECT_TRUE(out[0].contains("result")) << out[0].dump();
      EXPECT_TRUE(out[0]["result"].is_null()) << out[0].dump();
    }
    EXPECT_FALSE(server.exit_requested());
    EXPECT_TRUE(server.handle_body(R"({"jsonrpc":"2.0","method":"exit")" + p + "}").empty());
    EXPECT_TRUE(server.exit_requested());
    EXPECT_EQ(server.exit_status(), c.status);
  }
}

// A body nested deeper than the limit is refused before it is parsed, at any
// depth, and the server goes on.
TEST(LspProtocol, DeepNestingIsAnErrorNotACrash) {
  FakeDisk disk;
  Server server(disk);
  for (size_t depth : {kDeepestNesting + 1, size_t{150000}}) {
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"a":)" +
                             std::string(depth, '[') + std::string(depth, ']') + "}}";
    const std::vector<json> out = server.handle_body(body);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["error"]["code"], -32700);
  }
  // Brackets inside strings are text, not nesting.
  const std::string quoted(1000, '[');
  EXPECT_FALSE(nests_deeper_than(R"({"a":")" + quoted + R"(\"[["})", 4));
  EXPECT_TRUE(nests_deeper_than("[[[[[", 4));
  EXPECT_FALSE(nests_deeper_than("[[[[]]]][[[[]]]]", 4));
  ASSERT_EQ(server.handle_body(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})")[0].count("result"), 1u);
}

// The replies a byte stream gets, in order: each id, or null for an error
// of the stream itself.
std::vector<json> replies_to(const std::string& stream) {
  std::istringstream in(stream);
  std::ostringstream out;
  FakeDisk disk;
  serve(in, out, disk);
  std::vector<json> replies;
  const std::string text = out.str();
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find("\r\n\r\n", at);
    const std::optional<size_t> length = content_length(text.substr(at, blank - at + 2));
    if (blank == std::string::npos || !length) break;
    replies.push_back(json::parse(text.substr(blank + 4, *length)));
    at = blank + 4 + *length;
  }
  return replies;
}

// After a bad header block, the stream gets back in step at the next
// Content-Length; a header too large is refused without being held.
TEST(LspFraming, AStreamGetsBackInStepAfterABadHeader) {
  const std::string hello = frame(R"({"jsonrpc":"2.0","id":7,"method":"initialize","params":{}})");
  const std::string bye = frame(R"({"jsonrpc":"2.0","id":8,"method":"shutdown"})");
  const struct {
    const char* what;
    std::string bad;
  } cases[] = {
      {"no Content-Length", "Content-Lenght: 12\r\n\r\n{\"id\": 3}"},
      {"a bad value", "Content-Length: twelve\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":3}"},
      {"not a header field", "hello\r\n\r\n"},
      {"a header line too long", "X-Padding: " + std::string(kLargestHeaderLine * 4, 'p') + "\r\n\r\n"},
      {"a header block too long", [] {
         std::string h;
         for (size_t i = 0; i < kLargestHeaderBlock / 16 + 10; ++i) h += "X-Field: 123456\r\n";
         return h + "\r\n";
       }()},
  };
  for (const auto& c : cases) {
    const std::vector<json> replies = replies_to(c.bad + hello + bye);
    ASSERT_EQ(replies.size(), 3u) << c.what;
    EXPECT_EQ(replies[0]["error"]["code"], -32700) << c.what;
    EXPECT_EQ(replies[1]["id"], 7) << c.what;
    EXPECT_EQ(replies[1].count("result"), 1u) << c.what;
    EXPECT_EQ(replies[2]["id"], 8) << c.what;
  }
}

// A stream that notes, when the byte at `watch` is first asked for, what the
// server had written by then.
class WatchingBuffer : public std::streambuf {
 public:
  WatchingBuffer(std::string data, size_t watch, const std::ostringstream& out)
      : data_(std::move(data)), watch_(watch), out_(out) {}
  std::string written_before;

 protected:
  int_type underflow() override {
    if (at_ >= data_.size()) return traits_type::eof();
    if (at_ == watch_ && !noted_) {
      noted_ = true;
      written_before = out_.str();
    }
    one_ = data_[at_];
    setg(&one_, &one_, &one_ + 1);
    ++at_;
    return traits_type::to_int_type(one_);
  }

 private:
  std::string data_;
  size_t watch_;
  const std::ostringstream& out_;
  size_t at_ = 0;
  bool noted_ = false;
  char one_ = 0;
};

// A body longer than the server takes is answered as soon as its header is
// read, before any of its bytes come (a client may be waiting to send them).
TEST(LspFraming, ABodyOverTheLimitIsAnsweredAtOnce) {
  const std::string header = "Content-Length: " + std::to_string(kLargestBody + 1) + "\r\n\r\n";
  std::ostringstream out;
  WatchingBuffer buffer(header + "{}", header.size(), out);
  std::istream in(&buffer);
  FakeDisk disk;
  serve(in, out, disk);
  EXPECT_NE(buffer.written_before.find("-32600"), std::string::npos) << buffer.written_before;
}

TEST(LspFraming, ContentLength) {
  struct Case {
    const char* header;
    std::optional<size_t> length;
  };
  const Case cases[] = {
      {"Content-Length: 12\n", 12},
      {"content-length:7\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n", 7},
      {"Content-Type: x\n", std::nullopt},
      {"Content-Length: 12x\n", std::nullopt},
      {"Content-Length: \n", std::nullopt},
      {"Content-Length: 1\nContent-Length: 2\n", std::nullopt},
      {"Content-Length: 99999999999999\n", std::nullopt},
      {"garbage\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(content_length(c.header), c.length) << c.header;
  EXPECT_EQ(frame("{}"), "Content-Length: 2\r\n\r\n{}");
}

TEST(LspText, ColumnsAndUris) {
  // "è" is two bytes and one UTF-16 unit; "𝄞" four bytes and two units.
  const std::string line = "a\xc3\xa8" "b\xf0\x9d\x84\x9e" "c";
  EXPECT_EQ(utf16_column(line, 3), 2);
  EXPECT_EQ(utf16_column(line, 8), 5);
  EXPECT_EQ(byte_column(line, 5), 8u);
  EXPECT_EQ(utf16_column("\xff" "x", 2), 2);  // a stray byte counts one
  EXPECT_EQ(uri_to_path("file:///tmp/a%20b/Lavena_Codrano2_ES%202718-.txt"), "/tmp/a b/Lavena_Codrano2_ES 2718-.txt");
  EXPECT_EQ(uri_to_path("file:///C:/sim/x.txt"), "C:/sim/x.txt");
  EXPECT_EQ(uri_to_path("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(path_to_uri("/tmp/a b/x-.txt"), "file:///tmp/a%20b/x-.txt");
  EXPECT_EQ(uri_to_path(path_to_uri("/t/%/é")), "/t/%/é");
  EXPECT_EQ(as_document_text("CITT\xc0"), "CITT\xc3\x80");       // Windows-1252
  // UTF-8 read as Windows-1252 too, as the compiler reads it: "CITTÃ€".
  EXPECT_EQ(as_document_text("CITT\xc3\x80"), "CITT\xc3\x83\xe2\x82\xac");
  // And back to the file's bytes; what Windows-1252 has not becomes "?".
  EXPECT_EQ(source_bytes("CITT\xc3\x83\xe2\x82\xac"), "CITT\xc3\x80");
  EXPECT_EQ(source_bytes("CITT\xc3\x80 \xe2\x86\x92"), "CITT\xc0 ?");
}

TEST(LspInlayHints, TheKilometreOfEveryPosition) {
  const Analysis a = analyse("file:///d/l.txt", kLine, "file:///d/s.txt", kService, Names{}, false);
  const json hints = inlay_hints(a, "montagna,   24350,  26350,  11\r\n", 0, 0);
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0]["label"], "km 135+350");
  EXPECT_EQ(hints[0]["position"]["character"], 17);
  EXPECT_EQ(hints[1]["label"], "km 137+350");
  // Before every progressive's start the first one counts on backwards.
  EXPECT_EQ(kilometre(a.run.scenario, -500), "km 110+500");
}

}  // namespace
}  // namespace compactor::lsp

namespace compactor::lsp {
namespace {

// The built-in board at 212400 reads 323+402 where the progressives give
// 323+400: a warning, an error under -Werror, gone when turned off.
TEST(LspWarnings, TheSettingsTurnWarningsOnOffOrIntoErrors) {
  struct Case {
    json warnings;
    std::optional<int> severity;  // none: no warning
  };
  const Case cases[] = {
      {json::array(), 2},
      {json::array({"error"}), 1},
      {json::array({"no-board-km"}), std::nullopt},
      {json::array({"no-such-warning"}), 2},  // refused: the warnings stay as they were
  };
  for (const Case& c : cases) {
    Session s;
    s.send(notice("workspace/didChangeConfiguration", {{"settings", {{"compactor", {{"warnings", c.warnings}}}}}}));
    auto out = published(s.send(open("file:///d/l_linea.txt", kLine)));
    const json& list = out["file:///d/l_linea.txt"];
    std::optional<int> severity;
    for (const json& d : list) {
      if (d["code"] == "-Wboard-km") severity = d["severity"].get<int>();
    }
    EXPECT_EQ(severity, c.severity) << c.warnings.dump() << list.dump();
  }
}

}  // namespace
}  // namespace compactor::lsp

namespace compactor::lsp {
namespace {

// A service saved as UTF-8 with the station "CÒLLE": the editor shows what
// the compiled table holds ("CÃ’LLE"), the warning says so, and the hover
// shows the name as the table holds it.
TEST(LspEncoding, TheEditorAndTheCompiledFilesShowTheSameText) {
  std::string file = kService;
  const size_t at = file.find("SAN FELICE");
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 10, "C\xc3\x92LLE");
  const std::string document = as_document_text(file);
  const std::string shown = "C\xc3\x83\xe2\x80\x99LLE";  // "CÃ’LLE" in UTF-8
  ASSERT_NE(document.find(shown), std::string::npos);

  Session s;
  s.disk.files["/d/line.txt"] = kLine;
  auto out = published(s.send(open("file:///d/svc.txt", document)));
  const json* warning = nullptr;
  for (const json& d : out["file:///d/svc.txt"]) {
    if (d["code"] == "-Wencoding") warning = &d;
  }
  ASSERT_NE(warning, nullptr) << out["file:///d/svc.txt"].dump();
  EXPECT_NE((*warning)["message"].get<std::string>().find("\"C\xc3\x92LLE\" is compiled as \"" + shown + "\""),
            std::string::npos)
      << (*warning)["message"];
  // The range starts at the name's first character beyond ASCII (after its
  // "C"), counted in the editor's UTF-16 units.
  const std::vector<std::string_view> lines = text_lines(document);
  int row = 0;
  while (lines[static_cast<size_t>(row)].find(shown) == std::string_view::npos) ++row;
  EXPECT_EQ((*warning)["range"]["start"]["line"], row);
  EXPECT_EQ((*warning)["range"]["start"]["character"], static_cast<int>(lines[static_cast<size_t>(row)].find(shown)) + 1);

  const Analysis a = analyse("file:///d/line.txt", kLine, "file:///d/svc.txt", document, Names{}, true);
  EXPECT_EQ(a.run.scenario.table[2].text, "C\xc3\x92LLE");  // the file's bytes, as compile stores them
  const json h = hover(&a, "file:///d/svc.txt", document, row, 2);
  EXPECT_NE(h.dump().find("station " + shown), std::string::npos) << h.dump();
}

}  // namespace
}  // namespace compactor::lsp

namespace compactor::lsp {
namespace {

// The names come from the file names of the pair unless the settings give
// them, each on its own; an empty setting gives the name back to the files.
TEST(LspNames, ThePairsFileNamesNameTheScenarioUnlessTheSettingsDo) {
  Session s;
  const auto names = [&] { return s.server.names_of("file:///d/Valmora_linea.txt", "file:///d/Valmora_R%20123-.txt"); };
  EXPECT_EQ(names().scenario, "Valmora");
  EXPECT_EQ(names().train, "R 123");
  EXPECT_EQ(s.server.names_of("file:///d/line.txt", "file:///d/svc.txt").scenario, Names{}.scenario);
  s.send(notice("workspace/didChangeConfiguration", {{"settings", {{"compactor", {{"train", "X"}}}}}}));
  EXPECT_EQ(names().scenario, "Valmora");
  EXPECT_EQ(names().train, "X");
  s.send(notice("workspace/didChangeConfiguration", {{"settings", {{"compactor", {{"train", ""}}}}}}));
  EXPECT_EQ(names().train, "R 123");
}

// The built-in legs: after the times of ANCONA and CODRANO CENTRALE their
// fastest arrival and margin; the short signal spacing as a diagnostic.
TEST(LspRunningTime, HintsAfterTimedStationsAndBrakingDiagnostics) {
  const Analysis a = analyse("file:///d/l.txt", kLine, "file:///d/s.txt", kService, Names{}, true);
  const json hints = running_time_hints(a, "file:///d/s.txt", kService, 0, 100000);
  ASSERT_EQ(hints.size(), 2u) << hints.dump();
  EXPECT_EQ(hints[0]["label"], "fastest 16:50:47, margin 4:55 (13.0 %)");
  EXPECT_EQ(hints[1]["label"], "fastest 17:56:20, margin 13:40 (22.9 %)");
  // The hint stands after the seconds of the station's row.
  const std::vector<std::string_view> lines = [&] {
    std::vector<std::string_view> out;
    std::string_view t = kService;
    while (!t.empty()) {
      const size_t end = t.find('\n');
      out.push_back(t.substr(0, end));
      t = end == std::string_view::npos ? std::string_view{} : t.substr(end + 1);
    }
    return out;
  }();
  const std::string_view row = lines.at(hints[0]["position"]["line"].get<size_t>());
  EXPECT_NE(row.find("ANCONA"), std::string_view::npos) << row;
  const size_t at = hints[0]["position"]["character"].get<size_t>();
  EXPECT_EQ(row.substr(at, 2), ", ") << row;
  // Only for the service description, and only the lines asked for.
  EXPECT_TRUE(running_time_hints(a, "file:///d/l.txt", kLine, 0, 100000).empty());
  EXPECT_TRUE(running_time_hints(a, "file:///d/s.txt", kService, 0, 0).empty());

  bool braking = false;
  const std::map<std::string, std::vector<json>> published = diagnostics(a);
  for (const json& d : published.at("file:///d/s.txt")) braking |= d["code"] == "-Wbraking-distance";
  EXPECT_TRUE(braking);
}

}  // namespace
}  // namespace compactor::lsp
