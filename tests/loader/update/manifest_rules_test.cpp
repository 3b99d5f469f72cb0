// The worker's decisions over manifest numbers: test offer, installed rule, bundle verdict and
// package choice. Codes above 0x7FFFFFFF (negative in the file) must compare as unsigned.

#include <gtest/gtest.h>

#include <vector>

#include "loader/update/version_manifest.h"

namespace {

constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
constexpr uint32_t kHigh = 0x80000000u;  // negative as a signed number

VersionManifest Tests(uint32_t testVersion, uint32_t testStop) {
  VersionManifest m;
  m.testVersionCode = testVersion;
  m.testStopVersionCode = testStop;
  return m;
}

TEST(ManifestRulesTest, TestOffer) {
  struct Case {
    uint32_t R, L, T, testVersion, testStop;
    bool offer;
  };
  const std::vector<Case> cases = {
      {5, 5, 0, 6, 0, true},          // newer test version on the server
      {5, 4, 0, 6, 0, true},          // also when an update is due
      {5, 6, 0, 9, 0, false},         // installed copy newer than the server: never
      {5, 6, 9, 9, 0, false},
      {5, 5, 0, 5, 0, false},         // test version not above R
      {5, 5, 7, 0, 6, true},          // newer test build installed, past the stop code
      {5, 5, 7, 0, 7, false},         // ... but not past it
      {5, 5, 5, 0, 0, false},         // test build not above R
      {5, 5, 0, kMinusOne, 0, true},  // -1 is the largest version code
      {kMinusOne, 5, 0, 6, 0, false},
      {kHigh, 1, 0, kHigh + 1, 0, true},
      {kHigh, 1, kHigh + 1, 0, kHigh, true},
      {1, kHigh, 0, 9, 0, false},
      {0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "R=" << c.R << " L=" << c.L << " T=" << c.T << " test=" << c.testVersion
                                      << " stop=" << c.testStop);
    EXPECT_EQ(ShouldOfferTest(c.R, c.L, c.T, Tests(c.testVersion, c.testStop)), c.offer);
  }
}

TEST(ManifestRulesTest, PackageNeededOnlyWhenServerIsNewer) {
  struct Case {
    uint32_t R, L;
    bool needed;
  };
  const std::vector<Case> cases = {
      {5, 4, true}, {5, 5, false}, {4, 5, false}, {5, 0, true}, {0, 0, false},
      {kMinusOne, 5, true}, {5, kMinusOne, false}, {kHigh, kHigh - 1, true}, {kHigh - 1, kHigh, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "R=" << c.R << " L=" << c.L);
    EXPECT_EQ(NeedsPackage(c.R, c.L), c.needed);
  }
}

TEST(ManifestRulesTest, BundleVerdict) {
  struct Case {
    const char* tok;
    bool tokenEqual;
    bool check;
    bool files;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"", false, false, true, true},        // nothing expected, nothing enforced
      {"", false, false, false, false},      // critical files missing
      {"", false, true, true, false},        // enforced without a token: rejected on every start
      {"", true, true, true, false},         // an empty token never matches
      {"abc", true, false, true, true},
      {"abc", true, true, true, true},
      {"abc", true, true, false, false},
      {"abc", true, false, false, false},
      {"abc", false, false, true, true},     // mismatch reported but not enforced
      {"abc", false, true, true, false},     // mismatch enforced
      {"abc", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tok='" << c.tok << "' equal=" << c.tokenEqual << " check=" << c.check
                                      << " files=" << c.files);
    VersionManifest m;
    m.buldleTok = c.tok;
    m.buldleCheck = c.check;
    EXPECT_EQ(AcceptInstallation(m, c.tokenEqual, c.files), c.accepted);
  }
}

TEST(ManifestRulesTest, PackageChoice) {
  struct Case {
    bool testAccepted;
    uint32_t R, L, inc;
    PackageKind kind;
  };
  const std::vector<Case> cases = {
      {false, 5, 4, 5, PackageKind::Incremental},
      {false, 5, 3, 5, PackageKind::Full},         // more than one step
      {true, 5, 4, 5, PackageKind::Test},          // an accepted test version wins
      {false, 5, 4, 0, PackageKind::Full},         // no incremental package
      {false, 5, 4, 6, PackageKind::Full},         // incremental package for another version
      {false, 6, 5, 5, PackageKind::Full},
      {false, 1, 0, 1, PackageKind::Incremental},  // after a rejection only version 1 qualifies
      {false, 5, 0, 5, PackageKind::Full},
      {false, 0, kMinusOne, 0, PackageKind::Full}, // L + 1 wraps to 0, but 0 means "none"
      {false, kHigh, kHigh - 1, kHigh, PackageKind::Incremental},
      {true, 0, 0, 0, PackageKind::Test},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "test=" << c.testAccepted << " R=" << c.R << " L=" << c.L
                                      << " inc=" << c.inc);
    VersionManifest m;
    m.incVersionCode = c.inc;
    EXPECT_EQ(ChoosePackage(c.testAccepted, c.R, c.L, m), c.kind);
  }
}

}  // namespace
