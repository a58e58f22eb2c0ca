// The platform layer of the Windows console program: "Attendere" on a
// console's standard error, fatal messages on standard error. The rest is in
// platform_win32.cpp.
#include <cstdio>
#include <io.h>
#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

#include "driver/console_text.h"
#include "driver/platform.h"

namespace compactor::platform {

void prepare(int, char**) {}

bool error_stream_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

// A console shows ANSI colours once virtual terminal processing is on.
bool error_stream_shows_colour() {
  if (!error_stream_is_terminal()) return false;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void show_waiting(const std::string&) { console::show_waiting(_isatty(_fileno(stderr)) != 0); }
void hide_waiting() { console::hide_waiting(); }
void show_fatal(const std::string& title, const std::string& message) { console::show_fatal(title, message); }
void show_failure(const std::string&, const std::string& message) { console::show_failure(message); }

}  // namespace compactor::platform
