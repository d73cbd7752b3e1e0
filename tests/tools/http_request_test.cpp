/*
 * Checks ParseRequestHead against a table of complete, partial and malformed request heads, then
 * checks the fields it fills in for one accepted request. The calls pass a limit of 8192 bytes and
 * need no socket.
 */
#include "tools/token_service/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace tokensvc {
namespace {

TEST(RequestHead, ReadsWhatTheServiceNeedsAndRefusesTheRest) {
  struct Case {
    std::string text;
    HeadParse result;
  };
  // Ends without the blank line, so each case can add headers and finish the head or leave it
  // open.
  const std::string post = "POST /token HTTP/1.1\r\nHost: x\r\n";
  // The first case is Ok with 7 of its 12 body bytes present, since only the head is judged. The
  // twenty-digit length exceeds 64 bits, and bare \n\n does not end a head, hence Incomplete.
  const Case cases[] = {
      {post + "Content-Length: 12\r\n\r\n{\"a\":1}", HeadParse::Ok},
      {post + "content-length:  3 \r\nExpect: 100-continue\r\n\r\n", HeadParse::Ok},
      {"GET / HTTP/1.0\r\n\r\n", HeadParse::Ok},
      {post + "Content-Length: 3", HeadParse::Incomplete},
      {"POST /token HTTP/1.1\r\n", HeadParse::Incomplete},
      {post + "\r\n", HeadParse::LengthRequired},
      {post + "Transfer-Encoding: chunked\r\n\r\n", HeadParse::Unsupported},
      {post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", HeadParse::Bad},
      {post + "Content-Length: -3\r\n\r\n", HeadParse::Bad},
      {post + "Content-Length: 99999999999999999999\r\n\r\n", HeadParse::Bad},
      {post + " folded: value\r\nContent-Length: 1\r\n\r\n", HeadParse::Bad},
      {post + "Bad Name: 1\r\n\r\n", HeadParse::Bad},
      {post + "X: a\x01b\r\nContent-Length: 1\r\n\r\n", HeadParse::Bad},
      {post + "Expect: something\r\nContent-Length: 1\r\n\r\n", HeadParse::Bad},
      {"POST token HTTP/1.1\r\n\r\n", HeadParse::Bad},
      {"POST /to ken HTTP/1.1\r\n\r\n", HeadParse::Bad},
      {"POST /token HTTP/2.0\r\n\r\n", HeadParse::Bad},
      {"\r\n\r\n", HeadParse::Bad},
      {"POST /token HTTP/1.1\nContent-Length: 1\n\n", HeadParse::Incomplete},
      {"POST /" + std::string(9000, 'a'), HeadParse::TooLarge},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so no field carries over from the one before.
    RequestHead head;
    EXPECT_EQ(ParseRequestHead(c.text, 8192, head), c.result) << testing::PrintToString(c.text);
  }
  RequestHead head;
  std::string text =
      post +
      "Content-Length: 12\r\nExpect: 100-continue\r\nauthorization:  Bearer a.b \r\n\r\nbody";
  // Stops the test here on failure, as the field checks below presuppose a parsed head.
  ASSERT_EQ(ParseRequestHead(text, 8192, head), HeadParse::Ok);
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/token");
  // The declared length, although only 4 body bytes follow.
  EXPECT_EQ(head.contentLength, 12u);
  EXPECT_TRUE(head.expectContinue);
  EXPECT_EQ(head.authorization, "Bearer a.b");
  // Counts the blank line too; the 4 is the length of "body", which starts at that offset.
  EXPECT_EQ(head.headBytes, text.size() - 4);
}

}  // namespace
}  // namespace tokensvc
