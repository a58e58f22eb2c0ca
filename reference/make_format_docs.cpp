// The tool that writes the reference of the source format from the
// description of the language:
//   build/compactor_format_docs --markdown > docs/format.md
//   build/compactor_format_docs --man > docs/compactor-format.5
// The test docs_format_reference checks that the documents in the repository
// are what it prints now.
#include <cstdio>
#include <string>
#include <string_view>

#include "reference/format_reference.h"

int main(int argc, char** argv) {
  const std::string_view form = argc == 2 ? argv[1] : "";
  std::string text;
  if (form == "--markdown") {
    text = compactor::reference::format_markdown();
  } else if (form == "--man") {
    text = compactor::reference::format_man_page();
  } else {
    std::fputs("usage: compactor_format_docs --markdown | --man\n", stderr);
    return 64;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
