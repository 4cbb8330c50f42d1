// The set-IP proof against vectors worked out apart from both the library and the simulator, with
// the openssl command line and Python's hashlib from the formula of docs/search-protocol.md:
//   key   = PBKDF2-HMAC-SHA256(password, "DRS/1 SETIP " + nonce, 4096, 32)
//   proof = HMAC-SHA256(key, "DRS/1 SETIP PROOF\n" mac "\n" request "\n" nonce "\n" body)
// The library and the simulator each compute it on their own; checking both against the same
// outside vectors catches a fault the two would otherwise share.
#include <gtest/gtest.h>

#include <string>

#include "SimDiscoveryResponder.h"
#include "platform/search/DrelixSetIpProof.h"

namespace {

struct ProofRow {
  const char* name;
  const char* password;
  const char* proof;
};

constexpr const char* kNonce = "00112233445566778899aabbccddeeff";
constexpr const char* kMac = "AA:BB:CC:00:11:22";
constexpr const char* kRequest = "req-42";
constexpr const char* kBody = "<searchSetIP><password/><ipAddr>10.0.0.5</ipAddr></searchSetIP>";

class DrelixSetIpProofVectors : public ::testing::TestWithParam<ProofRow> {};

TEST_P(DrelixSetIpProofVectors, LibraryAndSimulatorMatchTheOutsideVector) {
  const ProofRow& row = GetParam();
  EXPECT_EQ(DrelixSetIpProof::compute(row.password, kNonce, kMac, kRequest, kBody), row.proof) << "library";
  EXPECT_EQ(SimDiscoveryResponder::setIpProof(row.password, kNonce, kMac, kRequest, kBody), row.proof) << "simulator";
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, DrelixSetIpProofVectors,
    ::testing::Values(ProofRow{"ascii", "Sim-Pass-1", "cf13eff359d04e0269cb6e9a7450b84ad04f8486d5d1f72227e13aa999ea5b7b"},
                      // UTF-8 bytes of "密码Ä": the password is hashed as its bytes, not as characters.
                      ProofRow{"utf8", "\xe5\xaf\x86\xe7\xa0\x81\xc3\x84",
                               "db499fc95ce3c42b09e9e3bd231e9604ef57fd34fb3bef951af463fcee275234"},
                      ProofRow{"empty", "", "8c2bd37f60b5773e1cd9cf9b97969fb73fef44081f69b588b13eee3cf5a619b8"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every covered field changes the proof: a recorded request proves nothing for another one.
TEST(DrelixSetIpProofTest, EachCoveredFieldChangesTheProof) {
  const std::string base = DrelixSetIpProof::compute("Sim-Pass-1", kNonce, kMac, kRequest, kBody);
  ASSERT_EQ(base.size(), 64u);
  EXPECT_NE(DrelixSetIpProof::compute("Sim-Pass-2", kNonce, kMac, kRequest, kBody), base);
  EXPECT_NE(DrelixSetIpProof::compute("Sim-Pass-1", "00112233445566778899aabbccddeefe", kMac, kRequest, kBody), base);
  EXPECT_NE(DrelixSetIpProof::compute("Sim-Pass-1", kNonce, "AA:BB:CC:00:11:23", kRequest, kBody), base);
  EXPECT_NE(DrelixSetIpProof::compute("Sim-Pass-1", kNonce, kMac, "req-43", kBody), base);
  EXPECT_NE(DrelixSetIpProof::compute("Sim-Pass-1", kNonce, kMac, kRequest, std::string(kBody) + " "), base);
}

// Without a nonce there is nothing to bind the proof to: none is made, so that the library asks
// the device for its nonce instead of sending a proof that a recording could replay.
TEST(DrelixSetIpProofTest, NoProofWithoutANonce) {
  EXPECT_EQ(DrelixSetIpProof::compute("Sim-Pass-1", "", kMac, kRequest, kBody), "");
}

}  // namespace
