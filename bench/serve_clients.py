#!/usr/bin/python3
"""compactor serve beside clients that do not play fair: how much of an
endless head the server takes, what that does to its memory, and how long the
page takes while many connections trickle their heads or send nothing.

    bench/serve_clients.py [BUILD_DIR]

BUILD_DIR holds a built `compactor` (default: build). The server serves the
built-in scenario's sources (`compactor export`) on a free port. Three parts:
  flood     50 connections one after another, each sending a request line,
            then up to 2 MiB of small header lines and never the blank line;
            the MiB the server let them send, and its resident memory (VmRSS,
            KiB) before and one second after.
  trickle   200 connections sending their heads a byte every 0.3 s, and 200
            sending nothing, all open at once; GET / asked 10 times among
            them: how many were answered 200, the median and the slowest
            time, in ms.
Prints one line per part. Needs nothing but Python 3.
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
exe = os.path.join(build, "compactor")
if not os.access(exe, os.X_OK):
    sys.exit(f"{sys.argv[0]}: no compactor in {build}")

work = tempfile.mkdtemp(prefix="compactor-serve-bench.")
subprocess.run([exe, "export", "--dir", work], check=True, capture_output=True)
line = next(f for f in os.listdir(work) if f.endswith("_linea.txt"))
service = next(f for f in os.listdir(work) if f.endswith("-.txt"))
server = subprocess.Popen([exe, "serve", line, service, "--port", "0"], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
port = int(re.search(r":(\d+)/", server.stdout.readline().decode()).group(1))


def rss_kib():
    # compactor hands its process over to compactor-serve: the same pid.
    with open(f"/proc/{server.pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def get_page():
    """The time GET / took, in ms, and whether it was answered 200."""
    start = time.monotonic()
    got = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % port)
            while chunk := s.recv(65536):
                got += chunk
    except OSError:
        pass
    return (time.monotonic() - start) * 1000, got.startswith(b"HTTP/1.1 200")


try:
    time.sleep(0.5)
    before = rss_kib()
    lines = b"".join(b"X-Line-%d: 1\r\n" % i for i in range(100))
    sent = 0
    for _ in range(50):
        with socket.create_connection(("127.0.0.1", port)) as s:
            s.settimeout(2)
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
            try:
                for _ in range(2 * 1024 * 1024 // len(lines)):
                    s.sendall(lines)
                    sent += len(lines)
            except OSError:
                pass
    time.sleep(1)
    print(f"flood: {sent / 2**20:.1f} MiB of 100 taken; VmRSS {before} KiB before, {rss_kib()} KiB after")

    head = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % port + b"s" * 100
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(200)]
    slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(200)]
    times, answered = [], 0
    for i in range(10):
        for s in slow:
            try:
                s.send(head[i:i + 1])
            except OSError:
                pass
        ms, ok = get_page()
        times.append(ms)
        answered += ok
        time.sleep(0.3)
    print(f"trickle: GET / among 200 trickling and 200 idle connections: "
          f"{answered} of 10 answered 200, median {statistics.median(times):.1f} ms, "
          f"slowest {max(times):.1f} ms")
    for s in idle + slow:
        s.close()
finally:
    server.terminate()
    server.wait()
    subprocess.run(["rm", "-rf", work])
