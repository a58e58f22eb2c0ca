#!/usr/bin/env python3
"""A scripted client for `compactor lsp`: drives the server over pipes through
every method it serves, malformed input included, and times the diagnostics
that follow each change.

    tests/lsp/lsp_client.py COMPACTOR [--latency-runs N] [--latency-json FILE]
                            [--latency-limit MS]

With --latency-limit the median latency must stay within MS milliseconds
(the suite asks for 30 ms, except in the sanitizer build).
"""
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

SERVICE = "Lavena_Codrano2_ES 2718-.txt"
LINE = "Lavena_Codrano2_linea.txt"


def uri(path):
    return "file://" + urllib.parse.quote(path)


class Client:
    def __init__(self, exe):
        self.proc = subprocess.Popen([exe, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.buf = b""
        self.next_id = 1
        self.pending = []  # messages read while waiting for another

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def request(self, method, params=None):
        i = self.next_id
        self.next_id += 1
        m = {"jsonrpc": "2.0", "id": i, "method": method}
        if params is not None:
            m["params"] = params
        self.send(m)
        return i

    def notify(self, method, params=None):
        m = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            m["params"] = params
        self.send(m)

    def _read(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            head_end = self.buf.find(b"\r\n\r\n")
            if head_end >= 0:
                header = self.buf[:head_end].decode()
                length = None
                for line in header.split("\r\n"):
                    name, _, value = line.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value.strip())
                assert length is not None, "reply without Content-Length: %r" % header
                start = head_end + 4
                if len(self.buf) >= start + length:
                    body = self.buf[start:start + length]
                    self.buf = self.buf[start + length:]
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from the server")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError("the server closed its output")
                self.buf += chunk

    def wait(self, pred, timeout=10):
        for k, m in enumerate(self.pending):
            if pred(m):
                return self.pending.pop(k)
        while True:
            m = self._read(timeout)
            if pred(m):
                return m
            self.pending.append(m)

    def reply(self, i, timeout=10):
        return self.wait(lambda m: m.get("id") == i and "method" not in m, timeout)

    def call(self, method, params=None):
        return self.reply(self.request(method, params))

    def diagnostics(self, for_uri, timeout=10):
        m = self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                      and m["params"]["uri"] == for_uri, timeout)
        return m["params"]["diagnostics"]

    def drop_pending(self):
        self.pending = []

    def sync(self):
        """Reads everything the server sent before now, then drops it: the
        server answers in order, so a request's reply comes after them."""
        i = self.request("textDocument/documentSymbol",
                         {"textDocument": {"uri": "file:///nothing-open"}})
        self.reply(i)
        self.pending = []


failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    else:
        print("ok:", what)


def errors(diagnostics):
    return [d for d in diagnostics if d["code"].startswith("E")]


def line_of(text, needle):
    for n, l in enumerate(text.split("\r\n")):
        if needle in l:
            return n
    raise ValueError(needle)


def main():
    exe = sys.argv[1]
    runs = 30
    latency_json = None
    latency_limit = None
    args = sys.argv[2:]
    while args:
        a = args.pop(0)
        if a == "--latency-runs":
            runs = int(args.pop(0))
        elif a == "--latency-json":
            latency_json = args.pop(0)
        elif a == "--latency-limit":
            latency_limit = float(args.pop(0))
    tmp = tempfile.mkdtemp(prefix="compactor_lsp_")
    try:
        subprocess.run([exe, "export", "--dir", tmp], check=True, stdout=subprocess.DEVNULL)
        service_path = os.path.join(tmp, SERVICE)
        line_path = os.path.join(tmp, LINE)
        service_uri, line_uri = uri(service_path), uri(line_path)
        service = open(service_path, newline="").read()
        line = open(line_path, newline="").read()

        c = Client(exe)
        # Before initialize: requests refused, the server lives on.
        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": 0, "character": 0}})
        check(r.get("error", {}).get("code") == -32002, "a request before initialize gets -32002")

        r = c.call("initialize", {"processId": os.getpid(), "rootUri": uri(tmp), "capabilities": {}})
        caps = r["result"]["capabilities"]
        check(caps["textDocumentSync"]["change"] == 1 and caps["hoverProvider"] and caps["inlayHintProvider"]
              and caps["documentFormattingProvider"] and caps["documentSymbolProvider"]
              and "completionProvider" in caps, "initialize names every capability")
        c.notify("initialized", {})

        # A fault put in: a second signal on the cell of the one at 17230.
        sig = "segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0"
        faulty = service.replace(sig + "\r\n", sig + "\r\n" + sig.replace("17230", "17250") + "\r\n")
        fault_line = line_of(faulty, "segnale,   17250")
        c.notify("textDocument/didOpen", {"textDocument": {"uri": service_uri, "languageId": "compactor",
                                                           "version": 1, "text": faulty}})
        d = c.diagnostics(service_uri)
        check(len(d) == 1 and d[0]["code"] == "E16" and d[0]["source"] == "compactor"
              and d[0]["severity"] == 1, "didOpen publishes the fault E16: %s" % d)
        if d:
            rng = d[0]["range"]
            check(rng["start"]["line"] == fault_line and rng["start"]["character"] == 11
                  and rng["end"]["character"] == 16, "the range is the position field: %s" % rng)

        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": fault_line, "character": 2}})
        text = r["result"]["contents"]["value"] if r.get("result") else ""
        check("Nothing placed in the compiled model: the compile stopped at E16 on line %d" % (fault_line + 1) in text,
              "hover on the faulty row says the compile stopped there: %r" % text)

        # The fault taken out again: cleared.
        c.notify("textDocument/didChange", {"textDocument": {"uri": service_uri, "version": 2},
                                            "contentChanges": [{"text": service}]})
        # What stays is the built-in service's one true warning: a signal
        # spacing shorter than a stop from the speed there.
        left = c.diagnostics(service_uri)
        check(errors(left) == [] and [d["code"] for d in left] == ["-Wbraking-distance"],
              "didChange to the built-in text clears the fault: %s" % left)

        # A fault in the line description on disk, with only the service open.
        ind = "indicatori_vmax,  19150,  100,  105,  110,  2,  100,  105,  110,  2"
        bad_line = line.replace(ind + "\r\n", ind + "\r\n" + ind.replace("19150", "19160") + "\r\n")
        with open(line_path, "w", newline="") as f:
            f.write(bad_line)
        c.sync()
        c.notify("textDocument/didSave", {"textDocument": {"uri": service_uri}})
        ld = errors(c.diagnostics(line_uri))
        check(len(ld) == 1 and ld[0]["code"] == "E21" and ld[0]["range"]["start"]["line"] == line_of(bad_line, "19160"),
              "a line-description fault is published on that file: %s" % ld)
        check(bool(ld) and ld[0].get("relatedInformation", [{}])[0].get("location", {}).get("range", {}).get("start", {}).get("line")
              == line_of(bad_line, ind), "its note names the row that holds the cell, as related information")
        with open(line_path, "w", newline="") as f:
            f.write(line)
        c.sync()
        c.notify("textDocument/didChange", {"textDocument": {"uri": service_uri, "version": 3},
                                            "contentChanges": [{"text": service}]})
        ld = c.diagnostics(line_uri)
        check(errors(ld) == [], "the line description mended on disk is cleared on the next change")
        # The built-in board at 212400 reads 323+402 where the progressives give 323+400.
        check([(d["code"], d["severity"], d["range"]["start"]["line"]) for d in ld]
              == [("-Wboard-km", 2, line_of(line, "212400"))], "its warning stays, a warning: %s" % ld)

        # Open the line description too: it now pairs from the editor.
        c.sync()
        c.notify("textDocument/didOpen", {"textDocument": {"uri": line_uri, "languageId": "compactor",
                                                           "version": 1, "text": line}})
        check(errors(c.diagnostics(line_uri)) == [], "the open line description compiles without a fault")

        # Hover on the signal at 17230, a station and a speed indicator: each
        # value in plain words with its unit and what the compiler made of it;
        # storage names only under "Stored as".
        def words_part(text):
            return text.split("Stored as:")[0]

        def no_storage_names(text):
            import re
            return re.search(r"\b(int[1-5]|byte[1-4]|long[1-4]|param[A-D]|kind \d+|speedStep|gradientCode)\b",
                             words_part(text)) is None

        n = line_of(service, sig)
        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": n, "character": 14}})
        text = r["result"]["contents"]["value"]
        check("**position of the signal (`posizione`): 17230 m**, km 128+230 → cell 346, which starts at 17300 m" in text
              and "left group, value 1 (`s1`): 4" in text and "cell 346 (17300 to 17350 m, km 128+300): signal" in text
              and "approach cells: 344 (81)" in text and no_storage_names(text)
              and "Stored as:" in text and "paramA 42" in text.split("Stored as:")[1],
              "hover on a signal: values in words and units, its cell, and the stored form apart: %r" % text)
        n = line_of(service, "LAVENA")
        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": n, "character": 3}})
        text = r["result"]["contents"]["value"]
        check("platform length: 500 m" in text and "timetable time, hours: 16 h" in text
              and "platform -500 to 500 m" in text and "station point in cell 9, which starts at 450 m" in text
              and "time 16:13:00" in text and no_storage_names(text),
              "hover on a station: its values in words, platform and station point: %r" % text)
        n = line_of(line, "indicatori_vmax,  19150,")
        r = c.call("textDocument/hover", {"textDocument": {"uri": line_uri}, "position": {"line": n, "character": 27}})
        text = r["result"]["contents"]["value"]
        check("position of the speed indicator (`posizione`): 19150 m, km 130+150 → cell 384, which starts at 19200 m" in text
              and "**speed a, left side (`vas`): 100 km/h**" in text and "stripe count, left side (`strisces`): 2" in text
              and "cell 384 (19200 to 19250 m, km 130+200): speed indicator" in text and no_storage_names(text),
              "hover on a speed indicator: speeds in km/h, its cell: %r" % text)
        n = line_of(service, "rallentamento,")
        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": n, "character": 3}})
        text = r["result"]["contents"]["value"]
        check("cell 4256" in text and "slowdown warning" in text and "cell 4280" in text and "block pass points: " in text
              and "block pass points: none" not in text, "hover on the slowdown: its cells and the block pass's points: %r" % text)
        r = c.call("textDocument/hover", {"textDocument": {"uri": service_uri}, "position": {"line": 0, "character": 2}})
        check(r["result"] is None, "hover on a header is null")

        # Inlay hints: the kilometre after each position.
        r = c.call("textDocument/inlayHint", {"textDocument": {"uri": service_uri},
                                              "range": {"start": {"line": 0, "character": 0}, "end": {"line": 400, "character": 0}}})
        labels = {h["position"]["line"]: h["label"] for h in r["result"]}
        check(labels.get(line_of(service, sig)) == "km 128+230", "an inlay hint gives the kilometre of 17230")
        r = c.call("textDocument/inlayHint", {"textDocument": {"uri": line_uri},
                                              "range": {"start": {"line": 0, "character": 0}, "end": {"line": 400, "character": 0}}})
        labels = [h["label"] for h in r["result"] if h["position"]["line"] == line_of(line, "97500")]
        check(labels == ["km 208+500"], "the board at 97500 is at km 208+500, as its text reads: %s" % labels)

        # Symbols.
        r = c.call("textDocument/documentSymbol", {"textDocument": {"uri": service_uri}})
        names = {s["name"]: [ch["name"] for ch in s["children"]] for s in r["result"]}
        check("[stazioni]" in names and names["[stazioni]"][0] == "LAVENA" and len(names["[stazioni]"]) == 35
              and names["[rallentamenti]"] == ["rallentamento 213950"], "symbols: sections, stations, slowdowns")
        r = c.call("textDocument/documentSymbol", {"textDocument": {"uri": line_uri}})
        names = {s["name"]: [ch["name"] for ch in s["children"]] for s in r["result"]}
        check(names.get("[indicazioni]") == ["(Km 208+500)", "(Km 323+402)"] and len(names.get("[montagne]", [])) == 2,
              "symbols: direction boards and tunnels")

        # Completion.
        r = c.call("textDocument/completion", {"textDocument": {"uri": service_uri}, "position": {"line": 3, "character": 0}})
        items = {i["label"]: i for i in r["result"]["items"]}
        check("segnale" in items and items["segnale"]["insertTextFormat"] == 2
              and items["segnale"]["insertText"].startswith("segnale,    ${1:2000},   ${2:2}")
              and "curva" not in items, "completion: service keys with snippets in the built-in layout")

        # Formatting.
        messy = service.replace(sig, "segnale,17230,2,4,1,1,0,2,2,1,1,0")
        c.notify("textDocument/didChange", {"textDocument": {"uri": service_uri, "version": 4},
                                            "contentChanges": [{"text": messy}]})
        r = c.call("textDocument/formatting", {"textDocument": {"uri": service_uri}, "options": {"tabSize": 4, "insertSpaces": True}})
        edits = r["result"]
        check(len(edits) == 1 and edits[0]["newText"] == sig and edits[0]["range"]["start"]["line"] == line_of(messy, "17230"),
              "formatting lays the messy row out: %s" % edits)

        # Malformed and unknown messages: error replies, and the server lives on.
        c.send_raw(b"Content-Length: 9\r\n\r\n{not json")
        r = c.wait(lambda m: "error" in m and m["error"]["code"] == -32700)
        check(r["id"] is None, "a body that is not JSON gets -32700")
        c.send_raw(b"Content-Length: 2\r\n\r\n[]")
        r = c.wait(lambda m: "error" in m and m["error"]["code"] == -32600)
        check(r["id"] is None, "a batch (array) gets -32600")
        c.send({"jsonrpc": "1.0", "id": 900, "method": "shutdown"})
        check(c.reply(900)["error"]["code"] == -32600, "a wrong jsonrpc version gets -32600")
        c.send({"jsonrpc": "2.0", "id": {"x": 1}, "method": "shutdown"})
        r = c.wait(lambda m: "error" in m and m["id"] is None and m["error"]["code"] == -32600)
        check(True, "an object id gets -32600")
        check(c.call("textDocument/definition", {"textDocument": {"uri": service_uri},
                                                 "position": {"line": 1, "character": 1}})["error"]["code"] == -32601,
              "an unknown method gets -32601")
        check(c.call("textDocument/hover", {"textDocument": {"uri": service_uri}})["error"]["code"] == -32602,
              "a hover without its position gets -32602")
        check(c.call("textDocument/hover", [])["error"]["code"] == -32602, "params of the wrong form get -32602")
        c.notify("$/unknownNotification", {})
        c.notify("textDocument/unknown", {"x": 1})
        c.notify("textDocument/didChange", {"textDocument": {}})  # broken notification: no reply
        c.send_raw(b"Content-Type: x\r\n\r\n")
        r = c.wait(lambda m: "error" in m and m["error"]["code"] == -32700)
        check(True, "a header without Content-Length gets -32700")
        r = c.call("textDocument/documentSymbol", {"textDocument": {"uri": line_uri}})
        check("result" in r, "after all that the server still answers")

        # Latency: didChange to publishDiagnostics on the built-in sources.
        times = []
        c.sync()
        for k in range(runs):
            text = faulty if k % 2 == 0 else service
            c.drop_pending()
            start = time.perf_counter()
            c.notify("textDocument/didChange", {"textDocument": {"uri": service_uri, "version": 10 + k},
                                                "contentChanges": [{"text": text}]})
            c.diagnostics(service_uri)
            times.append((time.perf_counter() - start) * 1000.0)
        times.sort()
        median = statistics.median(times)
        worst = times[-1]
        p90 = times[int(0.9 * (len(times) - 1))]
        print("latency didChange -> publishDiagnostics over %d changes: median %.2f ms, 90th %.2f ms, max %.2f ms"
              % (runs, median, p90, worst))
        if latency_json:
            with open(latency_json, "w") as f:
                json.dump({"runs": runs, "median_ms": median, "p90_ms": p90, "max_ms": worst}, f)
        if latency_limit is not None:
            check(median <= latency_limit, "median latency %.2f ms within %g ms" % (median, latency_limit))

        # Shutdown and exit.
        c.sync()
        check(c.call("shutdown")["result"] is None, "shutdown answers null")
        check(c.call("textDocument/documentSymbol", {"textDocument": {"uri": line_uri}})["error"]["code"] == -32600,
              "a request after shutdown gets -32600")
        c.notify("exit")
        status = c.proc.wait(timeout=10)
        check(status == 0, "exit after shutdown ends with status 0")

        # shutdown and exit with "params": null, as JSON-RPC allows: status 0.
        c4 = Client(exe)
        c4.call("initialize", {"capabilities": {}})
        c4.send({"jsonrpc": "2.0", "method": "initialized", "params": None})
        c4.send({"jsonrpc": "2.0", "id": 9000, "method": "shutdown", "params": None})
        reply = c4.reply(9000)
        check(reply is not None and "result" in reply and reply["result"] is None,
              "shutdown with null params answers null")
        c4.send({"jsonrpc": "2.0", "method": "exit", "params": None})
        check(c4.proc.wait(timeout=10) == 0, "exit with null params after shutdown ends with status 0")

        # Exit without shutdown: status 1; end of input: the server ends.
        c2 = Client(exe)
        c2.call("initialize", {"capabilities": {}})
        c2.notify("exit")
        check(c2.proc.wait(timeout=10) == 1, "exit without shutdown ends with status 1")
        c3 = Client(exe)
        c3.proc.stdin.close()
        check(c3.proc.wait(timeout=10) == 1, "the end of the input ends the server")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
