/*
 * Checks whether a request head is complete by finding the first CRLF CRLF, and builds the
 * complete HTTP answers used to turn a client away.
 */
#include "serve/request_head.h"

namespace compactor::serve {

HeadScan scan_head(std::string_view received) {
  const size_t blank = received.find("\r\n\r\n");
  // A blank line counts only if it ends within the bound. A head ending exactly at kMostHeadBytes
  // is whole. With one more byte, its blank line ends past the bound, so the size check below
  // rejects it.
  if (blank != std::string_view::npos && blank + 4 <= kMostHeadBytes) {
    return {HeadScan::Kind::kWhole, blank + 4};
  }
  // Without an acceptable end, this many bytes already means the head can never fit.
  if (received.size() >= kMostHeadBytes) return {HeadScan::Kind::kTooLarge, 0};
  return {HeadScan::Kind::kPartial, 0};
}

std::string refusal(int status) {
  std::string reason, text, extra;
  switch (status) {
    case 408:
      reason = "Request Timeout";
      text = "request timeout: the request's head did not arrive in time";
      break;
    case 431:
      reason = "Request Header Fields Too Large";
      text = "request header fields too large";
      break;
    // Any status other than 408 or 431 is answered as 503, with a one-second Retry-After.
    default:
      status = 503;
      reason = "Service Unavailable";
      text = "busy: too many requests at once";
      extra = "Retry-After: 1\r\n";
      break;
  }
  text += "\n";
  // Content-Length is the size of the text including its appended newline, which is also the whole
  // body.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Content-Length: " +
         std::to_string(text.size()) +
         "\r\n"
         "Connection: close\r\n"
         "Cache-Control: no-store\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "Referrer-Policy: no-referrer\r\n" +
         extra + "\r\n" + text;
}

}  // namespace compactor::serve
