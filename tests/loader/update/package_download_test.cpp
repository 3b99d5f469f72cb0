// A package transfer held to the manifest's size and SHA-256, against a real HTTP server on
// 127.0.0.1: exact files pass; longer, shorter, endless and altered ones are named.
#include "loader/update/package_download.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/sha256.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/http_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// An expectation holding both the exact size and the SHA-256 hex of the bytes.
PackageExpectation Digest(const std::string& bytes) {
  PackageExpectation d;
  d.size = bytes.size();
  d.sha256 = Sha256Hex(bytes);
  return d;
}

// A fresh server, temporary folder and platform per use, so no case sees another's file. target is
// the temp file given as a path on the platform's drives.
struct Rig {
  TempDir temp;
  TestHttpServer server;
  plat::PosixPlatform machine{plat::MachineConfig::FromEnvironment()};
  std::string target = machine.FromHostPathA(temp.Sub("vesk.7z"));

  PackageTransfer Fetch(const std::string& path, const PackageExpectation& expected) {
    std::atomic<int32_t> progress{0};
    PackageTransfer t = DownloadCheckedPackage(machine, server.Url(path), target, &progress, expected);
    // Progress ends at 10000 after every transfer, whether it passed, failed a check or broke off.
    EXPECT_EQ(progress.load(), 10000);
    return t;
  }
};

}  // namespace

TEST(DownloadCheckedPackage, NamesTheCheckThatTheFileFails) {
  // Over 3 MiB, sent in 100000-byte pieces, so the body spans many reads and writes.
  const std::string package = RandomBytes(3 * 1024 * 1024 + 5, 1);  // several buffers and pieces
  std::string altered = package;
  // One bit changed with the length kept: only the digest can notice.
  altered[2 * 1024 * 1024] ^= 0x01;
  PackageExpectation sizeOnly;
  sizeOnly.size = package.size();
  PackageExpectation shaOnly;
  shaOnly.sha256 = Sha256Hex(package);

  const struct {
    const char* name;
    std::string body;
    bool chunked;
    PackageExpectation expected;
    bool transferred;
    TrustCheck failed;
  } cases[] = {
      {"exact", package, false, Digest(package), true, TrustCheck::None},
      {"exact, no length announced", package, true, Digest(package), true, TrustCheck::None},
      {"one byte longer (refused on its announced length)", package + "x", false, Digest(package), false,
       TrustCheck::PackageTooLong},
      {"one byte longer, no length announced", package + "x", true, Digest(package), false, TrustCheck::PackageTooLong},
      {"one byte shorter", package.substr(1), false, Digest(package), true, TrustCheck::PackageSize},
      {"one byte changed", altered, false, Digest(package), true, TrustCheck::PackageSha256},
      {"size only, right", package, false, sizeOnly, true, TrustCheck::None},
      {"size only, altered content passes", altered, false, sizeOnly, true, TrustCheck::None},
      {"digest only, right", package, true, shaOnly, true, TrustCheck::None},
      {"digest only, longer", package + "x", true, shaOnly, true, TrustCheck::PackageSha256},
  };
  // A body longer than the expected size is refused before transfer when its length is announced,
  // and stopped once it overruns when chunked. With only a digest nothing bounds the length, so
  // the longer body transfers and fails the digest. A short body transfers fully and then fails on
  // size.
  for (const auto& c : cases) {
    Rig rig;
    TestHttpServer::Response r;
    r.body = c.body;
    r.chunked = c.chunked;
    r.pieceSize = 100000;
    rig.server.Set("/p.7z", r);
    const PackageTransfer t = rig.Fetch("/p.7z", c.expected);
    EXPECT_EQ(t.transferred, c.transferred) << c.name;
    EXPECT_EQ(t.failed, c.failed) << c.name;
    EXPECT_EQ(t.Ok(), c.transferred && c.failed == TrustCheck::None) << c.name;
    if (t.Ok()) {
      EXPECT_EQ(ReadHostFile(rig.temp.Sub("vesk.7z")), c.body) << c.name;
    }
    // Never more than the expected size reaches the disk.
    if (c.expected.size) {
      // With a size expected, the file on disk stays within it even when the server sends more.
      EXPECT_LE(ReadHostFile(rig.temp.Sub("vesk.7z")).size(), *c.expected.size) << c.name;
    }
  }
}

// A server that never stops sending: the manifest's size ends the transfer.
TEST(DownloadCheckedPackage, EndlessBodyIsStoppedAtTheExpectedSize) {
  Rig rig;
  TestHttpServer::Response r;
  r.body = RandomBytes(64 * 1024, 2);
  r.endless = true;
  rig.server.Set("/endless.7z", r);
  PackageExpectation expected;
  expected.size = 5 * 1024 * 1024;
  expected.sha256 = std::string(64, '0');
  // The 30-second bound shows the transfer ends at the expected size rather than waiting for a
  // server that never stops; report.bytes counts exactly that many.
  const auto start = std::chrono::steady_clock::now();
  const PackageTransfer t = rig.Fetch("/endless.7z", expected);
  EXPECT_FALSE(t.transferred);
  EXPECT_EQ(t.failed, TrustCheck::PackageTooLong);
  EXPECT_EQ(t.report.bytes, *expected.size);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A connection dropped after 5000 bytes is a failed transfer, not a failed check. failed stays
// None, which keeps network trouble apart from a package that does not match.
TEST(DownloadCheckedPackage, TransferFailureIsNoCheck) {
  Rig rig;
  TestHttpServer::Response r;
  r.body = RandomBytes(100000, 3);
  r.dropAfter = 5000;
  rig.server.Set("/cut.7z", r);
  const PackageTransfer t = rig.Fetch("/cut.7z", Digest(r.body));
  EXPECT_FALSE(t.transferred);
  EXPECT_EQ(t.failed, TrustCheck::None);
}
