// The compactor executable: the command line, then the run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/platform.h"

int main(int argc, char** argv) {
  compactor::platform::prepare(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const compactor::ParsedCommand parsed = compactor::parse_command_line(args);
  std::fputs(parsed.out.c_str(), stdout);
  std::fputs(parsed.err.c_str(), stderr);
  const int status = parsed.action ? parsed.action() : parsed.status;
  // What was written to standard output must have got there: a full disk or
  // a closed pipe ends any command with status 2, whatever it found.
  // The reason is that of the last failure, mostly the write's own.
  const int before = errno;
  const bool flushed = std::fflush(stdout) == 0;
  const int err = !flushed ? errno : before != 0 ? before : EIO;
  if (!flushed || std::ferror(stdout)) {
    std::fprintf(stderr, "compactor: cannot write standard output: %s\n", std::strerror(err));
    return 2;
  }
  return status;
}
