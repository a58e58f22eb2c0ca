// The reference of the source format, made from the description of the
// language (compiler/language.h): docs/format.md and the manual page
// compactor-format(5) are these texts, written out by the tool
// compactor_format_docs; the test docs_format_reference keeps them equal.
// Pure: text out. Depends on compiler/ only.
#pragma once

#include <string>
#include <vector>

namespace compactor::reference {

// The reference as Markdown (docs/format.md).
std::string format_markdown();

// The reference as a manual page in section 5 (docs/compactor-format.5).
std::string format_man_page();

// A row the reference shows as an example, with the source it belongs in.
struct ExampleRow {
  bool line = true;   // a row of the line description (else of the service description)
  bool general = false;  // a row of a "[generale]" section
  std::string text;
};

// Every example row the reference shows, in the order it shows them.
std::vector<ExampleRow> example_rows();

// The small complete scenario the reference shows: the line description and
// the service description, lines ended by CR LF.
std::string small_line_description();
std::string small_service_description();

}  // namespace compactor::reference
