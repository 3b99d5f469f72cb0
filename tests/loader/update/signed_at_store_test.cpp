// The newest accepted <signedAt>, kept in the application-data folder of a fake machine.
#include "loader/update/signed_at_store.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

const std::string kFile = "C:\\Users\\player\\AppData\\Roaming\\vorbekLoader\\manifest-signed-at";

}  // namespace

TEST(SignedAtStore, NothingStoredReadsZeroThenKeepsWhatWasStored) {
  FakeMachine machine;
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 0u);
  ASSERT_TRUE(StoreNewestSignedAt(machine.platform(), 1767225600));
  EXPECT_EQ(machine.ReadFile(kFile), "1767225600\n");
  EXPECT_FALSE(machine.Exists(kFile + ".new"));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 1767225600u);
  ASSERT_TRUE(StoreNewestSignedAt(machine.platform(), UINT64_MAX));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), UINT64_MAX);
}

TEST(SignedAtStore, DamagedFileReadsAsNone) {
  FakeMachine machine;
  for (const char* text : {"", "abc\n", "-5\n", "12 34\n", "99999999999999999999999\n"}) {
    ASSERT_TRUE(machine.WriteFile(kFile, text));
    EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 0u) << text;
  }
  ASSERT_TRUE(machine.WriteFile(kFile, "42\r\n"));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 42u);
}

TEST(SignedAtStore, WithoutApplicationDataNothingIsStored) {
  FakeMachineOptions options;
  options.appDataPath = "";
  FakeMachine machine(options);
  EXPECT_FALSE(StoreNewestSignedAt(machine.platform(), 5));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 0u);
}

// A folder named like the file: the move fails, the old number stays and no ".new" is left.
TEST(SignedAtStore, FailedWriteKeepsTheOldNumber) {
  FakeMachine machine;
  ASSERT_TRUE(StoreNewestSignedAt(machine.platform(), 7));
  ASSERT_TRUE(machine.WriteFile(kFile + ".new\\blocker", "x"));  // ".new" is a folder now
  EXPECT_FALSE(StoreNewestSignedAt(machine.platform(), 8));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 7u);
}

// A user name outside the code page: the wide paths still reach the folder.
TEST(SignedAtStore, NonAsciiApplicationDataFolder) {
  FakeMachineOptions options;
  options.appDataPath = plat::Utf8ToAnsi("C:\\Users\\张三\\AppData\\Roaming");
  FakeMachine machine(options);
  ASSERT_TRUE(StoreNewestSignedAt(machine.platform(), 99));
  EXPECT_EQ(LoadNewestSignedAt(machine.platform()), 99u);
  EXPECT_EQ(machine.ReadFile(plat::Utf8ToAnsi("C:\\Users\\张三\\AppData\\Roaming\\vorbekLoader\\manifest-signed-at")),
            "99\n");
}
