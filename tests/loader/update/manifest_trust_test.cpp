// The trust fields of a server manifest and the freshness rules over them.
#include "loader/update/manifest_trust.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a manifest with the given elements inside <package>, after a bundle version. Only the
// package's own children are read, so trust fields must go there.
std::string Wrap(const std::string& fields) {
  return "<?xml version=\"1.0\"?>\n<update>\n<package>\n<bundleVersionCode>5</bundleVersionCode>\n" + fields +
         "</package>\n</update>\n";
}

// A well-formed digest: exactly 64 lowercase hex characters.
const std::string kSha(64, 'a');

}  // namespace

// The size and digest of each package are read independently. Complete needs both and Any needs
// either, so the incremental package with only a size is partial, and the test package with only a
// digest has no size.
TEST(ReadManifestTrust, ReadsEachPackageAndTheTimes) {
  // An uppercase digest is accepted and stored lowercased.
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  const ManifestTrust t = ReadManifestTrust(Wrap(
      "<fullPackageSize>123456</fullPackageSize><fullPackageSha256>" + kSha + "</fullPackageSha256>\n"
      "<incPackageSize>7</incPackageSize>\n"
      "<testPackageSha256>" + upper + "</testPackageSha256>\n"
      "<signedAt>1767225600</signedAt><expiresAt>1769817600</expiresAt>\n"));
  EXPECT_EQ(t.full.size, 123456u);
  EXPECT_EQ(t.full.sha256, kSha);
  EXPECT_TRUE(t.full.Complete());
  EXPECT_EQ(t.inc.size, 7u);
  EXPECT_TRUE(t.inc.sha256.empty());
  EXPECT_FALSE(t.inc.Complete());
  EXPECT_TRUE(t.inc.Any());
  EXPECT_FALSE(t.test.size.has_value());
  EXPECT_EQ(t.test.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(t.signedAt, 1767225600u);
  EXPECT_TRUE(t.expiresAtGiven);
  EXPECT_EQ(t.expiresAt, 1769817600u);
  // For hands back the member itself, compared here by address, so callers read the same fields
  // ReadManifestTrust filled.
  EXPECT_EQ(&t.For(PackageKind::Full), &t.full);
  EXPECT_EQ(&t.For(PackageKind::Incremental), &t.inc);
  EXPECT_EQ(&t.For(PackageKind::Test), &t.test);
}

// Values must be plain decimal digits that fit in 64 bits, or exactly 64 hex characters for a
// digest. Anything else, even with blanks, a sign or markup inside, is dropped as if the element
// were not there.
TEST(ReadManifestTrust, FieldsThatDoNotReadCountAsAbsent) {
  const struct {
    const char* name;
    std::string fields;
  } cases[] = {
      {"signed number", "<fullPackageSize>+5</fullPackageSize><signedAt>-1</signedAt>"},
      {"blanks", "<fullPackageSize> 5</fullPackageSize><signedAt>17 </signedAt>"},
      {"letters", "<fullPackageSize>5k</fullPackageSize><signedAt>soon</signedAt>"},
      {"over 64 bits", "<fullPackageSize>18446744073709551616</fullPackageSize>"},
      {"nested element", "<fullPackageSize><n>5</n></fullPackageSize><signedAt><!--x-->1</signedAt>"},
      {"short digest", "<fullPackageSha256>" + kSha.substr(1) + "</fullPackageSha256>"},
      {"digest not hex", "<fullPackageSha256>" + kSha.substr(1) + "g</fullPackageSha256>"},
      {"empty", "<fullPackageSize></fullPackageSize><fullPackageSha256/><signedAt/>"},
      {"outside package", ""},
  };
  for (const auto& c : cases) {
    const ManifestTrust t = ReadManifestTrust(Wrap(c.fields));
    EXPECT_FALSE(t.full.Any()) << c.name;
    EXPECT_FALSE(t.signedAt.has_value()) << c.name;
  }
  // Elements beside <package> are not the package's.
  const ManifestTrust outside = ReadManifestTrust(
      "<update><signedAt>5</signedAt><package><bundleVersionCode>5</bundleVersionCode></package></update>");
  EXPECT_FALSE(outside.signedAt.has_value());
  // The largest 64-bit value still reads; one more, in the cases above, counts as absent.
  EXPECT_EQ(ReadManifestTrust(Wrap("<fullPackageSize>18446744073709551615</fullPackageSize>")).full.size,
            UINT64_MAX);
  // An unreadable expiry is remembered as given.
  const ManifestTrust expiry = ReadManifestTrust(Wrap("<expiresAt>tomorrow</expiresAt>"));
  // expiresAtGiven is kept apart from the value so that an expiry that is present but unreadable
  // is treated as expired, not as no expiry. Text that is not XML gives no expiry at all.
  EXPECT_TRUE(expiry.expiresAtGiven);
  EXPECT_FALSE(expiry.expiresAt.has_value());
  EXPECT_FALSE(ReadManifestTrust("not xml").expiresAtGiven);
}

// An expiry equal to now still passes, so only expiresAt below now is Expired. A signedAt equal to
// the newest accepted passes and only an older one is Rollback, with newest 0 on a first run. When
// both expiry and rollback apply, Expired is reported.
TEST(CheckManifestFreshness, SignedAtRequiredExpiryAndRollback) {
  const uint64_t now = 2000;
  const struct {
    const char* name;
    std::string fields;
    uint64_t newest;
    TrustCheck result;
  } cases[] = {
      {"fresh, first run", "<signedAt>1500</signedAt>", 0, TrustCheck::None},
      {"same as accepted before", "<signedAt>1500</signedAt>", 1500, TrustCheck::None},
      {"newer than accepted", "<signedAt>1600</signedAt>", 1500, TrustCheck::None},
      {"older than accepted", "<signedAt>1499</signedAt>", 1500, TrustCheck::Rollback},
      {"no signedAt", "", 0, TrustCheck::SignedAtMissing},
      {"unreadable signedAt", "<signedAt>yesterday</signedAt>", 0, TrustCheck::SignedAtMissing},
      {"expires later", "<signedAt>1500</signedAt><expiresAt>2001</expiresAt>", 0, TrustCheck::None},
      {"expires now", "<signedAt>1500</signedAt><expiresAt>2000</expiresAt>", 0, TrustCheck::None},
      {"expired", "<signedAt>1500</signedAt><expiresAt>1999</expiresAt>", 0, TrustCheck::Expired},
      {"unreadable expiry", "<signedAt>1500</signedAt><expiresAt>never</expiresAt>", 0, TrustCheck::Expired},
      {"expired and old: expiry first", "<signedAt>1</signedAt><expiresAt>2</expiresAt>", 1500, TrustCheck::Expired},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckManifestFreshness(ReadManifestTrust(Wrap(c.fields)), now, c.newest), c.result) << c.name;
  }
}
