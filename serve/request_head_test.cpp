#include "serve/request_head.h"

#include <gtest/gtest.h>

namespace compactor::serve {
namespace {

TEST(ScanHead, WholeOnlyAtTheBlankLineAndNeverPastTheBound) {
  using Kind = HeadScan::Kind;
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n";
  // A head of exactly n bytes: one field long enough.
  const auto head_of = [](size_t n) {
    const std::string start = "GET / HTTP/1.1\r\nX: ", end = "\r\n\r\n";
    return start + std::string(n - start.size() - end.size(), 'x') + end;
  };
  struct Case {
    std::string received;
    Kind kind;
    size_t end;
  };
  const Case cases[] = {
      {"", Kind::kPartial, 0},
      {"G", Kind::kPartial, 0},
      {get.substr(0, get.size() - 1), Kind::kPartial, 0},
      {get, Kind::kWhole, get.size()},
      // A body or a second request after the head is left to the parser.
      {get + "{}", Kind::kWhole, get.size()},
      {get + get, Kind::kWhole, get.size()},
      // Bare line feeds do not end a head for the parser behind, so not here.
      {"GET / HTTP/1.1\nHost: a\n\n", Kind::kPartial, 0},
      // The longest head let in, and one byte more.
      {head_of(kMostHeadBytes), Kind::kWhole, kMostHeadBytes},
      {head_of(kMostHeadBytes + 1), Kind::kTooLarge, 0},
      // Small header lines that never end.
      {std::string(kMostHeadBytes, 'a'), Kind::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    const HeadScan scan = scan_head(c.received);
    EXPECT_EQ(scan.kind, c.kind) << c.received.substr(0, 60);
    EXPECT_EQ(scan.end, c.end) << c.received.substr(0, 60);
  }
}

TEST(Refusal, IsAWholeAnswerThatClosesTheConnection) {
  for (const int status : {408, 431, 503}) {
    const std::string answer = refusal(status);
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0), 0u) << answer;
    const size_t blank = answer.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos);
    const std::string body = answer.substr(blank + 4);
    EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(body.back(), '\n');
  }
  EXPECT_NE(refusal(503).find("\r\nRetry-After: 1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace compactor::serve
