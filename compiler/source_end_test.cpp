// unfinished_source: the saves an editor can be caught in the middle of.
#include "compiler/source_end.h"

#include <gtest/gtest.h>

namespace compactor {
namespace {

TEST(UnfinishedSource, TellsAWholeSourceFromASaveCaughtHalfWay) {
  const struct {
    const char* text;
    std::optional<std::string> why;
  } cases[] = {
      {"[generale]\r\nsegnale, 2000, 2\r\n[fine]\r\n", std::nullopt},
      {"[generale]\n[FINE]", std::nullopt},                   // no line end after it, any case
      {"[generale]\r\n  [fine]\t\r\n\r\n  \r\n", std::nullopt},  // blanks and empty lines after it
      {"", "is empty"},
      {" \r\n\t\r\n", "is empty"},
      {"[generale]\r\nsegnale, 2000, 2\r\nsegn", "ends inside a row, with no line end after its last field"},
      {"[generale]\r\nsegnale, 2000, 2", "ends inside a row, with no line end after its last field"},
      {"[generale]\r\nsegnale, 2000, 2\r\n", "does not end with [fine]"},
      {"[fine]\r\nsegnale, 2000, 2\r\n", "does not end with [fine]"},  // a row after the end
      {"[fine] segnale\r\n", "does not end with [fine]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unfinished_source(c.text), c.why);
  }
}

}  // namespace
}  // namespace compactor
