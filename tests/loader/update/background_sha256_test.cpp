// The SHA-256 computed on its own thread: the same digest as a one-shot computation, whatever
// the buffer sizes and the way the bytes come in, also when the producer outruns the hasher.
#include "loader/update/background_sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/sha256.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

}  // namespace

TEST(BackgroundSha256, EqualsTheOneShotDigestForAnyPieceAndBufferSize) {
  const std::string data = RandomBytes(3 * 1024 * 1024 + 17, 1);
  const struct {
    size_t bytes, bufferBytes, buffers, piece;
  } cases[] = {
      {data.size(), 1024 * 1024, 3, 512 * 1024},  // the download's shape
      {20000, 4096, 2, 1},                        // many tiny submits: the producer waits on the hasher
      {data.size(), 4096, 2, 4095},
      {data.size(), 1000, 5, 1000},
      {data.size(), 64, 2, 7 * 1024 * 1024},      // one piece larger than everything
      {0, 64, 2, 1},
  };
  for (const auto& c : cases) {
    BackgroundSha256 hasher(c.bufferBytes, c.buffers);
    size_t offset = 0;
    while (offset < c.bytes) {
      const size_t n = std::min(c.piece, c.bytes - offset);
      hasher.Feed(data.data() + offset, n);
      offset += n;
    }
    EXPECT_EQ(hasher.BytesSubmitted(), c.bytes);
    EXPECT_EQ(hasher.FinishHex(), Sha256Hex(std::string_view(data).substr(0, c.bytes)))
        << c.bufferBytes << " " << c.piece;
    EXPECT_EQ(hasher.FinishHex(), "") << "a second finish must not give a digest";
  }
}

// The producer's way: fill Buffer(), submit part of it; the buffer changes after each submit
// and the hasher must not mix up which bytes belong where.
TEST(BackgroundSha256, SubmittedBuffersAreDigestedInOrder) {
  const std::string data = RandomBytes(200000, 2);
  BackgroundSha256 hasher(1024, 3);
  size_t offset = 0;
  std::mt19937 sizes(3);
  while (offset < data.size()) {
    const size_t n = std::min<size_t>(sizes() % (hasher.BufferBytes() + 1), data.size() - offset);
    std::copy(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + n), hasher.Buffer());
    hasher.Submit(n);
    offset += n;
  }
  EXPECT_EQ(hasher.FinishHex(), Sha256Hex(data));
}

TEST(BackgroundSha256, AbandonedHasher) {
  // Destroyed with bytes still queued: the thread ends without a finish.
  BackgroundSha256 abandoned(16, 2);
  abandoned.Feed(RandomBytes(1000, 4).data(), 1000);
}

// A resumed transfer feeds what is already on disk first, then the new bytes.
TEST(BackgroundSha256, FeedFileThenTheRest) {
  TempDir temp;
  const std::string data = RandomBytes(300000, 5);
  ASSERT_TRUE(WriteHostFile(temp.Sub("part"), data.substr(0, 123457)));
  plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
  plat::File file = machine.OpenFile(machine.FromHostPathA(temp.Sub("part")), plat::OpenMode::Read);
  ASSERT_TRUE(file.IsOpen());
  BackgroundSha256 hasher(4096, 3);
  ASSERT_TRUE(hasher.FeedFile(file));
  EXPECT_EQ(hasher.BytesSubmitted(), 123457u);
  hasher.Feed(data.data() + 123457, data.size() - 123457);
  EXPECT_EQ(hasher.FinishHex(), Sha256Hex(data));
}
