// Test support: a built-in source as its writer makes it for its file, split
// into sections (the rows under each header, headers in file order).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor::testing {

using SourceWriter = TextFile (*)(const Names& names);

// The bytes `writer` makes for the built-in names, which it must put in the
// file named `file`.
inline std::string exported_bytes(SourceWriter writer, const std::string& file) {
  TextFile text = writer(Names{});
  EXPECT_EQ(text.name, file);
  return std::move(text.bytes);
}

using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline Sections split_sections(const std::vector<std::string>& lines) {
  Sections out;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '[') {
      out.push_back({line, {}});
    } else if (!out.empty()) {
      out.back().second.push_back(line);
    } else {
      ADD_FAILURE() << "row before the first header: " << line;
    }
  }
  return out;
}

inline std::vector<std::string> section_rows(const Sections& sections, const std::string& header) {
  for (const auto& [h, rows] : sections) {
    if (h == header) return rows;
  }
  ADD_FAILURE() << "no section " << header;
  return {};
}

}  // namespace compactor::testing
