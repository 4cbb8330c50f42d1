/*
 * Pins the text form of DrelixWireMessage from both directions: what serialize() writes and what
 * parse() takes or refuses. The first test sends one acknowledgement through both methods and also
 * compares the written text with a literal. The second gives parse() literal datagrams, so a
 * mistake the two methods share would still show.
 */
#include <gtest/gtest.h>

#include "platform/search/DrelixWireMessage.h"

namespace {

TEST(DrelixWireMessageTest, RoundTripsEveryField) {
  DrelixWireMessage message;
  message.kind = DrelixWireMessage::kAck;
  message.mac = "00:16:5E:0A:0B:0C";
  message.requestId = "7f3a";
  message.status = DrelixWireMessage::kAckWrongPassword;
  // The first blank line ends the headers, so the ones in here must come back as part of the body.
  message.body = "<x>\r\n\r\nbody with blank lines</x>";
  const std::string wire = message.serialize();
  // rfind from position 0 is a prefix test. The blank line right after Status shows that the unset
  // nonce and proof write no header.
  EXPECT_EQ(wire.rfind("ACK DRS/1\r\nMac: 00:16:5E:0A:0B:0C\r\nRequest: 7f3a\r\nStatus: 1\r\n\r\n", 0), 0u);
  DrelixWireMessage parsed;
  ASSERT_TRUE(DrelixWireMessage::parse(wire, parsed));
  EXPECT_EQ(parsed.kind, message.kind);
  EXPECT_EQ(parsed.mac, message.mac);
  EXPECT_EQ(parsed.requestId, message.requestId);
  EXPECT_EQ(parsed.status, message.status);
  EXPECT_EQ(parsed.body, message.body);
}

TEST(DrelixWireMessageTest, ReadsHeadersLooselyAndRefusesWhatIsNoDatagram) {
  DrelixWireMessage parsed;
  ASSERT_TRUE(DrelixWireMessage::parse("RESULT DRS/1\r\nmac:  00-16-5e-0a-0b-0c \r\nX-Other: y\r\n\r\n<doc/>", parsed));
  EXPECT_EQ(parsed.mac, "00:16:5E:0A:0B:0C") << "normalised once, here";
  // A datagram without a Status header still parses, with -1 as its status.
  EXPECT_EQ(parsed.status, -1);
  EXPECT_EQ(parsed.body, "<doc/>");

  const char* const bad[] = {
      "",
      "RESULT DRS/1",                                 // no line end
      "RESULT DRS/2\r\n\r\n",                         // another version
      "HELLO DRS/1\r\n\r\n",                          // unknown kind
      "RESULT DRS/1\r\nMac: 00:16:5E:0A:0B\r\n\r\n",  // no MAC
      "ACK DRS/1\r\nStatus: -3\r\n\r\n",              // no status
      "ACK DRS/1\r\nStatus: 1x\r\n\r\n",              // no status
      "RESULT DRS/1\r\nno colon here\r\n\r\n",        // no header
      "RESULT DRS/1\r\nMac: 00:16:5E:0A:0B:0C\r\n",   // headers never end
  };
  for (const char* text : bad) EXPECT_FALSE(DrelixWireMessage::parse(text, parsed)) << text;
  EXPECT_FALSE(DrelixWireMessage::parse(std::string(DrelixWireMessage::kMaxDatagram + 1, 'x'), parsed));
  std::string manyHeaders = "RESULT DRS/1\r\n";
  // Each line alone has the shape of a header; it is the forty together that are refused.
  for (int i = 0; i < 40; ++i) manyHeaders += "A: b\r\n";
  EXPECT_FALSE(DrelixWireMessage::parse(manyHeaders + "\r\n", parsed));
}

}  // namespace
