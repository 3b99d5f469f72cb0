// The update key setting and the manifest's signature, against keys and signatures made with
// OpenSSL in the test (not with the packing tool's code).
#include "loader/update/manifest_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_signer.h"

namespace {

// The bytes every signature case signs. Its first '5' is the bundle version, ahead of the digits
// of signedAt, so replacing it gives a manifest that differs in exactly one byte.
const std::string kManifest =
    "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>5</bundleVersionCode>"
    "<signedAt>1767225600</signedAt></package></update>\n";

}  // namespace

// DecodeBase64 takes only the padded standard alphabet in its one canonical text. That means no
// blanks, no line ends, no '-', padding only at the end and only as much as the length needs, and
// no set bits in the unused tail.
TEST(Base64, DecodesTheCanonicalFormOnly) {
  const struct {
    const char* text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"TWFu", true, "Man"},
      {"TWE=", true, "Ma"},
      {"TQ==", true, "M"},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"", false, ""},
      {"TWF", false, ""},        // cut
      {"TQ=", false, ""},        // cut padding
      {"TR==", false, ""},       // unused bits set: another text of the same bytes
      {"T=Q=", false, ""},       // padding inside
      {"TWFu\n", false, ""},     // a line end is not part of base64
      {"TW Fu", false, ""},
      {"TWF-", false, ""},       // the URL alphabet is another encoding
      {"====", false, ""},
      {"TQ===", false, ""},
  };
  for (const auto& c : cases) {
    // Starting from "stale" shows that the output is replaced on success and emptied on every
    // refusal, since each refused case expects "".
    std::string bytes = "stale";
    EXPECT_EQ(DecodeBase64(c.text, &bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  // Lengths one to four cover two, one and no padding characters, and the three-byte string
  // carries a zero byte. The empty string skips decoding because "" is refused, and back then
  // stays empty, which still matches.
  for (const std::string& s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                               std::string("abcd"), std::string("\0\xff\x10", 3)}) {
    std::string back;
    EXPECT_TRUE(s.empty() || DecodeBase64(EncodeBase64(s), &back)) << s;
    EXPECT_EQ(back, s);
  }
}

// The setting is a comma list of base64 keys, each with optional blanks around it. Any bad item
// makes the whole setting Invalid rather than keeping the good ones.
TEST(ParseUpdateKeys, AcceptsOneToFourKeysAndRefusesAnythingElse) {
  TestSigner a, b, c, d, e;
  const std::string ka = a.PublicKeyBase64(), kb = b.PublicKeyBase64(), kc = c.PublicKeyBase64(),
                    kd = d.PublicKeyBase64(), ke = e.PublicKeyBase64();
  // Keys of 31 and 33 bytes are both refused on their length alone.
  const std::string k31 = TestBase64(std::string(31, 'x')), k33 = TestBase64(std::string(33, 'x'));
  const struct {
    std::string text;
    KeySetting state;
    size_t keys;
  } cases[] = {
      {"", KeySetting::Absent, 0},
      {"   ", KeySetting::Absent, 0},
      {ka, KeySetting::Valid, 1},
      {" " + ka + " ", KeySetting::Valid, 1},
      {ka + "," + kb, KeySetting::Valid, 2},
      {ka + " , " + kb + ",\t" + kc + "," + kd, KeySetting::Valid, 4},
      {ka + "," + kb + "," + kc + "," + kd + "," + ke, KeySetting::Invalid, 0},  // a fifth
      {ka + ",", KeySetting::Invalid, 0},                                          // empty item
      {"," + ka, KeySetting::Invalid, 0},
      {ka + ",," + kb, KeySetting::Invalid, 0},
      {k31, KeySetting::Invalid, 0},
      {k33, KeySetting::Invalid, 0},
      {ka.substr(0, 43), KeySetting::Invalid, 0},  // cut
      {"not a key", KeySetting::Invalid, 0},
      {ka + ";" + kb, KeySetting::Invalid, 0},
  };
  for (const auto& c : cases) {
    // Three stale entries up front show that the result replaces the vector, and that Absent or
    // Invalid leave it empty.
    std::vector<UpdateKey> keys(3);
    EXPECT_EQ(ParseUpdateKeys(c.text, &keys), c.state) << c.text;
    EXPECT_EQ(keys.size(), c.keys) << c.text;
  }
  std::vector<UpdateKey> keys;
  // Listed order is kept: with b first, a's raw key is the second entry.
  ASSERT_EQ(ParseUpdateKeys(kb + "," + ka, &keys), KeySetting::Valid);
  EXPECT_EQ(std::string(keys[1].begin(), keys[1].end()), a.PublicKeyRaw());
}

TEST(VerifyManifestSignature, ValidOnlyForTheExactBytesAndAListedKey) {
  TestSigner signer, other;
  ASSERT_TRUE(signer.ok() && other.ok());
  std::vector<UpdateKey> mine, others, both;
  ASSERT_EQ(ParseUpdateKeys(signer.PublicKeyBase64(), &mine), KeySetting::Valid);
  ASSERT_EQ(ParseUpdateKeys(other.PublicKeyBase64(), &others), KeySetting::Valid);
  ASSERT_EQ(ParseUpdateKeys(other.PublicKeyBase64() + "," + signer.PublicKeyBase64(), &both), KeySetting::Valid);

  // The signature file is base64 text ending in one line end. sigText drops that last character so
  // the cases can try none, CRLF, one and two.
  const std::string sig = signer.SignatureFile(kManifest);
  std::string changed = kManifest;
  changed[changed.find('5')] = '6';
  const std::string sigText = sig.substr(0, sig.size() - 1);
  std::string flipped = sigText;
  // Swapping one letter for another keeps the text valid base64 of the same length, so only the
  // signature check itself can reject it: Wrong, not Malformed.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

  const struct {
    const char* name;
    std::string manifest, signature;
    const std::vector<UpdateKey>* keys;
    SignatureVerdict verdict;
  } cases[] = {
      {"as written", kManifest, sig, &mine, SignatureVerdict::Valid},
      {"no line end", kManifest, sigText, &mine, SignatureVerdict::Valid},
      {"CR LF", kManifest, sigText + "\r\n", &mine, SignatureVerdict::Valid},
      {"second of two keys", kManifest, sig, &both, SignatureVerdict::Valid},
      {"one byte of the manifest changed", changed, sig, &mine, SignatureVerdict::Wrong},
      {"a byte appended", kManifest + " ", sig, &mine, SignatureVerdict::Wrong},
      {"another key", kManifest, other.SignatureFile(kManifest), &mine, SignatureVerdict::Wrong},
      {"not a listed key", kManifest, sig, &others, SignatureVerdict::Wrong},
      {"signature bits flipped", kManifest, flipped, &mine, SignatureVerdict::Wrong},
      {"empty", kManifest, "", &mine, SignatureVerdict::Malformed},
      {"cut", kManifest, sigText.substr(0, 60), &mine, SignatureVerdict::Malformed},
      {"cut to a shorter base64", kManifest, sigText.substr(0, 84), &mine, SignatureVerdict::Malformed},
      {"not base64", kManifest, std::string(88, '!'), &mine, SignatureVerdict::Malformed},
      {"error page", kManifest, "<html>404 Not Found</html>", &mine, SignatureVerdict::Malformed},
      {"two line ends", kManifest, sig + "\n", &mine, SignatureVerdict::Malformed},
      {"blank before", kManifest, " " + sig, &mine, SignatureVerdict::Malformed},
      {"raw bytes", kManifest, signer.Sign(kManifest), &mine, SignatureVerdict::Malformed},
  };
  // Malformed covers anything that is not one base64 signature of the right length with at most
  // one trailing line end: empty, cut, a shorter but whole base64 text, an HTML page, leading
  // blanks, raw bytes. A good-looking signature that verifies under no listed key is Wrong.
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyManifestSignature(c.manifest, c.signature, *c.keys), c.verdict) << c.name;
  }
}

// ".sig" goes at the end of the path, before the first '?' or '#', whichever comes first. A '?'
// inside the fragment stays where it is, and a path ending in '/' still gets ".sig".
TEST(SignatureUrl, AppendsToThePathBeforeAnyQuery) {
  const struct {
    const char* manifest;
    const char* signature;
  } cases[] = {
      {"http://h/zorvane/version.xml", "http://h/zorvane/version.xml.sig"},
      {"http://h:8080/version.xml?channel=live&x=1", "http://h:8080/version.xml.sig?channel=live&x=1"},
      {"https://h/v.xml#top", "https://h/v.xml.sig#top"},
      {"https://h/v.xml?a=b#c?d", "https://h/v.xml.sig?a=b#c?d"},
      {"http://h/", "http://h/.sig"},
  };
  for (const auto& c : cases) EXPECT_EQ(SignatureUrl(c.manifest), c.signature);
}
