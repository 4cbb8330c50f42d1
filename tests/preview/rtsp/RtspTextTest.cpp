/*
 * Checks the two text readers behind the RTSP login and stream set-up: the Digest challenge with
 * the answer computed from it, and the session description. Challenges are wrapped in a whole 401
 * reply, because parseChallenge takes the reply and not the bare header value. The answers are
 * compared with known response hashes, and the description test covers both explicit and implied
 * encodings.
 */
#include <gtest/gtest.h>

#include "preview/rtsp/RtspDigest.h"
#include "preview/rtsp/SdpDescription.h"

namespace {

// The expected realm, nonce and qopAuth count only when valid is true; the loop skips them for a
// refused challenge.
struct ChallengeRow {
  const char* name;
  std::string header;
  bool valid;
  std::string realm;
  std::string nonce;
  bool qopAuth;
};

TEST(RtspDigest, ReadsTheChallengeParameterByParameter) {
  // The realm that contains nonce="fake" catches a reader that merely searches the text for a
  // name: it must give "real". The qop list "auth-int, auth" must count as offering auth although
  // auth comes second.
  const std::vector<ChallengeRow> rows = {
      {"plain", "Digest realm=\"cam\", nonce=\"abc\"", true, "cam", "abc", false},
      {"order and case", "digest NONCE=\"n1\",Realm=\"r1\",qop=\"auth-int, auth\"", true, "r1", "n1", true},
      {"nonce inside realm", "Digest realm=\"nonce=\\\"fake\\\"\", nonce=\"real\"", true, "nonce=\"fake\"", "real",
       false},
      {"unquoted", "Digest realm=cam, nonce=xyz, qop=auth", true, "cam", "xyz", true},
      {"no nonce", "Digest realm=\"cam\"", false, "", "", false},
      {"unterminated", "Digest realm=\"cam, nonce=\"abc", false, "", "", false},
      {"other algorithm", "Digest realm=\"cam\", nonce=\"abc\", algorithm=SHA-256", false, "", "", false},
      {"basic only", "Basic realm=\"cam\"", false, "", "", false},
  };
  for (const ChallengeRow& row : rows) {
    const std::string reply = "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\nWWW-Authenticate: " + row.header + "\r\n\r\n";
    RtspDigest::Challenge challenge;
    ASSERT_EQ(RtspDigest::parseChallenge(reply, challenge), row.valid) << row.name;
    if (!row.valid) continue;
    EXPECT_EQ(challenge.realm, row.realm) << row.name;
    EXPECT_EQ(challenge.nonce, row.nonce) << row.name;
    EXPECT_EQ(challenge.qopAuth, row.qopAuth) << row.name;
  }
}

TEST(RtspDigest, AnswersWithAndWithoutQop) {
  // The worked example of the Digest scheme's definition.
  RtspDigest digest;
  RtspDigest::Challenge challenge;
  challenge.realm = "testrealm@host.com";
  challenge.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
  challenge.qopAuth = true;
  // The count in the answer starts at 00000001 for a challenge just set. The client nonce is
  // passed in, since a random one would change the hash on each run.
  digest.setChallenge(challenge);
  const std::string withQop = digest.authorization("GET", "/dir/index.html", "Mufasa",
                                                   zyr::SecretText(std::string("Circle Of Life")), "0a4f113b");
  EXPECT_NE(withQop.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << withQop;
  EXPECT_NE(withQop.find("nc=00000001"), std::string::npos);
  // The password goes into the hash only and must not show in the header.
  EXPECT_EQ(withQop.find("Circle"), std::string::npos);
  challenge.qopAuth = false;
  // Without qop the hash leaves out the count and the client nonce, so the same credentials give
  // another response.
  digest.setChallenge(challenge);
  const std::string plain =
      digest.authorization("GET", "/dir/index.html", "Mufasa", zyr::SecretText(std::string("Circle Of Life")));
  EXPECT_NE(plain.find("response=\"670fd8c2df070c60b045671b8b24ff02\""), std::string::npos) << plain;
  EXPECT_EQ(plain.find("qop"), std::string::npos);
}

TEST(SdpDescription, ReadsTracksEncodingsAndParameters) {
  const std::string sdp =
      "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\na=fmtp:96 sprop-vps=QAE=; sprop-sps=QgE=;"
      "sprop-pps=RAE=\r\na=control:stream=0\r\nm=audio 0 RTP/AVP 0\r\na=control:stream=1\r\n"
      "m=video 0 RTP/AVP 26\n";
  const SdpDescription d = SdpDescription::parse(sdp);
  ASSERT_EQ(d.media().size(), 3u);
  const auto* video = d.first("video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->encoding, "H265");
  EXPECT_EQ(video->clockRate, 90000);
  EXPECT_EQ(video->control, "stream=0");
  // The value itself ends in an equals sign, so a parameter must be split at its first one only.
  EXPECT_EQ(video->parameters.at("sprop-sps"), "QgE=");
  const auto* audio = d.first("audio");
  ASSERT_NE(audio, nullptr);
  // This section has no rtpmap line: payload type 0 is statically assigned to PCMU at 8000 Hz, as
  // 26 is to JPEG below.
  EXPECT_EQ(audio->encoding, "PCMU");
  EXPECT_EQ(audio->clockRate, 8000);
  EXPECT_EQ(d.media()[2].encoding, "JPEG");
}

}  // namespace
