// The bytes of a row table: its rows up to the end marker, each ended by CR LF.
#include "documents/row_table.h"

#include <gtest/gtest.h>

namespace compactor {
namespace {

TEST(RowTableTest, WritesRowsUpToTheEndMarkerWithCrLf) {
  const RowTable rows = {"a", "", "b  ", std::string(kEndMarker), "never"};
  EXPECT_EQ(render_rows(rows), "a\r\n\r\nb  \r\n");
  EXPECT_EQ(render_rows({std::string(kEndMarker)}), "");
}

}  // namespace
}  // namespace compactor
