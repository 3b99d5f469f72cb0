#include "common/digest.h"

#include <gtest/gtest.h>

#include <string>

// RFC 1321 appendix A.5 test suite.
TEST(Md5Hex, MatchesRfc1321TestSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.input), c.digest) << c.input;
}

TEST(Md5, IncrementalEqualsOneShotAndSecondFinishFails) {
  std::string data(5000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Md5 md5;
  for (size_t off = 0; off < data.size(); off += 1024) md5.Update(data.data() + off, std::min<size_t>(1024, data.size() - off));
  EXPECT_EQ(md5.HexDigest(), Md5Hex(data));
  EXPECT_EQ(md5.HexDigest(), "");
}
