#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

// FIPS 180-2 appendix B examples and the empty message.
TEST(Sha256Hex, MatchesTheStandardExamples) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.substr(0, 20);
}

TEST(Sha256, IncrementalEqualsOneShotAndSecondFinishFails) {
  std::string data(5000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Sha256 sha;
  for (size_t off = 0; off < data.size(); off += 999) sha.Update(data.data() + off, std::min<size_t>(999, data.size() - off));
  EXPECT_EQ(sha.HexDigest(), Sha256Hex(data));
  EXPECT_EQ(sha.HexDigest(), "");
}

TEST(IsSha256Hex, TakesSixtyFourHexDigitsOnly) {
  const std::string good(64, 'a');
  EXPECT_TRUE(IsSha256Hex(good));
  EXPECT_TRUE(IsSha256Hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(IsSha256Hex(good.substr(1)));
  EXPECT_FALSE(IsSha256Hex(good + "a"));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
  EXPECT_FALSE(IsSha256Hex(" " + good.substr(1)));
  EXPECT_FALSE(IsSha256Hex(""));
}
