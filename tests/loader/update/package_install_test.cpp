// The package's way into the install folder through UpdateApp, against a real HTTP server on
// 127.0.0.1 that honours ranges (with an ETag) or ignores them: unpacking while downloading
// installs exactly what the plain order installs; a package that fails any check leaves the old
// game as it was and no temporary file behind; cut transfers resume within a run and across
// runs; answers that do not fit are never appended.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/sha256.h"
#include "loader/update/partial_record.h"
#include "loader/update/resumable_transfer.h"
#include "loader/update/update_app.h"
#include "platform/text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/critical_files.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"

namespace {

const std::string kInstall = "D:\\TivoranVORBEK\\";
const std::string kDownload = kInstall + "temp\\";
const std::string kPackagePath = "/full/8/vesk_8.7z";

std::string InstalledManifest(uint32_t code) {
  return "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>" + std::to_string(code) +
         "</bundleVersionCode></package></update>\n";
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Version `code` of the game: its manifest, the critical files and a few MiB of data that does
// not compress, in several files, so that the body takes many pieces.
std::string Package(uint32_t code, SevenZipMethod method = SevenZipMethod::kLzma2, unsigned seed = 0) {
  SevenZipBuilder b;
  b.Method(method);
  b.File("version.xml", InstalledManifest(code));
  b.Dir("vorbek_Data");
  for (const char* file : kCriticalFiles) {
    std::string name = file;
    for (char& c : name) c = c == '\\' ? '/' : c;
    b.File(name, "build " + std::to_string(code) + " " + name);
  }
  for (int i = 0; i < 4; ++i) {
    b.File("vorbek_Data/StreamingAssets/level" + std::to_string(i) + ".bin", Noise(700 * 1024, seed + code * 10 + i));
  }
  return b.Bytes();
}

// The test process's own children only: other suites on this host start a "vorbek.exe".
// Staging files (".unpack") after the first `fullAfter` are written to /dev/full: the disk is
// full, the kernel says so (ENOSPC).
class Machine : public plat::PosixPlatform {
 public:
  explicit Machine(const plat::MachineConfig& config) : plat::PosixPlatform(config) {}

  bool ListProcessNames(std::vector<std::string>* exeNames) override {
    exeNames->clear();
    return true;
  }

  plat::File OpenFile(std::u16string_view path, plat::OpenMode mode) override {
    plat::File file = plat::PosixPlatform::OpenFile(path, mode);
    const std::string name = plat::WideToUtf8(path);
    if (file.IsOpen() && mode == plat::OpenMode::WriteNew && name.find(".unpack") != std::string::npos &&
        name.find(".unpack-old") == std::string::npos && stagedFiles_.fetch_add(1) >= fullAfter.load()) {
      return plat::File(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    }
    return file;
  }
  using plat::PosixPlatform::OpenFile;

  std::atomic<int> fullAfter{1 << 30};

 private:
  std::atomic<int> stagedFiles_{0};
};

struct Expectation {
  uint64_t size = 0;
  std::string sha256;
  bool sizeGiven = true;
};

class Rig {
 public:
  Rig() : platform(fake.platform().config()) {
    EXPECT_TRUE(server.ok());
    EXPECT_TRUE(fake.WriteSettings("[vorbek]\nversion_url=" + server.Url("/version.xml") +
                                   "\npackage_url_format=" + server.Url("/full/%d/vesk_%d.7z") + "\n"));
  }

  // Version 7 installed: its manifest and the critical files.
  void InstallOld() {
    EXPECT_TRUE(fake.WriteFile(kInstall + "version.xml", InstalledManifest(7)));
    for (const char* file : kCriticalFiles) EXPECT_TRUE(fake.WriteFile(kInstall + file, "old " + std::string(file)));
  }

  // The server offers version 8 as `package`; the manifest gives its size and SHA-256 when asked.
  void Serve(const std::string& package, bool ranges, const std::optional<Expectation>& expected = std::nullopt,
             std::vector<size_t> cuts = {}, std::string etag = "\"v8-1\"") {
    std::string xml = "<?xml version=\"1.0\"?>\n<update>\n<package>\n<bundleVersionCode>8</bundleVersionCode>\n";
    if (expected) {
      if (expected->sizeGiven) xml += "<fullPackageSize>" + std::to_string(expected->size) + "</fullPackageSize>\n";
      xml += "<fullPackageSha256>" + expected->sha256 + "</fullPackageSha256>\n";
    }
    server.SetBody("/version.xml", xml + "</package>\n</update>\n");
    TestHttpServer::Response r;
    r.body = package;
    r.etag = etag;
    r.cutsAt = std::move(cuts);
    r.pieceSize = 16 * 1024;
    server.Set(kPackagePath, r);
    server.HonourRanges(ranges);
  }

  // Runs one update to its end (bounded: 60 s).
  int32_t Run(std::vector<int32_t>* progress = nullptr) {
    UpdateApp app(platform);
    app.SetResumePause(std::chrono::milliseconds(5));
    app.SetLogObserver([&](const std::string& line) { log.push_back(line); });
    if (!app.Start()) return 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const int32_t p = app.GetProgress();
      if (progress != nullptr && (progress->empty() || progress->back() != p)) progress->push_back(p);
      if (p == kProgressDone && app.IsFinished()) return app.m_nResult.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the worker did not end within 60 s";
    return 1;
  }

  // Every file below a Windows folder: relative name -> content.
  std::map<std::string, std::string> Tree(const std::string& dir) const {
    std::map<std::string, std::string> files;
    const std::string root = fake.Host(dir);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[std::filesystem::relative(it->path(), root).generic_string()] = bytes.str();
    }
    return files;
  }

  // The installed game without the download folder.
  std::map<std::string, std::string> Game() const {
    std::map<std::string, std::string> files = Tree(kInstall);
    for (auto it = files.begin(); it != files.end();) {
      it = it->first.rfind("temp/", 0) == 0 ? files.erase(it) : std::next(it);
    }
    return files;
  }

  // Names of temporary files anywhere below the install folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : Tree(kInstall)) {
      if (name.find(".unpack") != std::string::npos || name.find(".~") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  std::vector<std::string> PackageRanges() const {
    std::vector<std::string> ranges;
    for (const auto& request : server.Log()) {
      if (request.path == kPackagePath) ranges.push_back(request.range.empty() ? "whole" : request.range);
    }
    return ranges;
  }

  bool LogHas(const std::string& text) const {
    for (const std::string& line : log) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string LogText() const {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }

  FakeMachine fake;
  Machine platform;
  TestHttpServer server;
  std::vector<std::string> log;
};

Expectation Of(const std::string& bytes) { return Expectation{bytes.size(), Sha256Hex(bytes)}; }

}  // namespace

// Unpacked while it downloads (ranges honoured) or after it (ranges ignored), the package gives
// the same game, file for file, and nothing of the transfer or the staging stays behind.
TEST(PackageInstall, StreamedInstallEqualsThePlainOne) {
  const std::string package = Package(8);
  std::map<std::string, std::string> games[2];
  for (bool ranges : {false, true}) {
    SCOPED_TRACE(ranges ? "ranges honoured" : "ranges ignored");
    Rig rig;
    rig.InstallOld();
    rig.Serve(package, ranges, Of(package));
    std::vector<int32_t> progress;
    EXPECT_EQ(rig.Run(&progress), UPDATE_OK) << rig.LogText();
    games[ranges] = rig.Game();
    EXPECT_EQ(rig.LogHas("package order: unpacking while downloading"), ranges) << rig.LogText();
    EXPECT_EQ(rig.LogHas("package order: download, then unpack"), !ranges) << rig.LogText();
    if (ranges) {
      // The start header, the end header, then the body once from where the start header ended.
      const std::vector<std::string> asked = rig.PackageRanges();
      ASSERT_EQ(asked.size(), 3u) << ::testing::PrintToString(asked);
      EXPECT_EQ(asked[0], "bytes=0-31");
      EXPECT_EQ(asked[1], "bytes=" + std::to_string(package.size() - 64 * 1024) + "-" +
                              std::to_string(package.size() - 1));
      EXPECT_EQ(asked[2], "bytes=32-");
    } else {
      EXPECT_EQ(rig.PackageRanges(), std::vector<std::string>{"bytes=0-31"});
    }
    EXPECT_TRUE(rig.Leftovers().empty());
    EXPECT_TRUE(rig.Tree(kDownload).empty()) << "the download folder keeps " << rig.Tree(kDownload).size() << " files";
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1], progress[i]);
  }
  EXPECT_EQ(games[0], games[1]);
  EXPECT_EQ(games[1].at("version.xml"), InstalledManifest(8));
  EXPECT_EQ(games[1].at("vorbek.exe"), "build 8 vorbek.exe");
}

// Whatever fails, in either order, nothing of the package is moved into place and no temporary
// file stays: the old game is exactly as it was (its version.xml is removed after an unpacking
// failure, so that the next run installs again).
TEST(PackageInstall, AFailedPackageLeavesTheOldGameAndNoTemporaryFiles) {
  const std::string package = Package(8, SevenZipMethod::kCopy);
  // The last packed byte belongs to the last file's data: stored, its CRC no longer matches.
  std::string lastByteBad = package;
  {
    uint64_t headerOffset = 0;
    for (int i = 7; i >= 0; --i) headerOffset = (headerOffset << 8) | static_cast<unsigned char>(package[12 + i]);
    lastByteBad[32 + headerOffset - 1] ^= 0x5A;
  }
  Expectation longer = Of(package);
  longer.size += 1;
  Expectation otherDigest = Of(package);
  otherDigest.sha256 = Sha256Hex("another package");
  SevenZipBuilder other;
  other.File("version.xml", InstalledManifest(9)).File("vorbek.exe", "build 9").File("pad.bin", Noise(20000, 3));
  const std::string wrongVersion = other.Bytes();

  const struct {
    const char* name;
    std::string body;
    std::optional<Expectation> expected;
    int fullAfter;  // staging files written before the disk is full
    int32_t status;
    bool manifestRemoved;
  } cases[] = {
      {"bad CRC in the last entry", lastByteBad, std::nullopt, 1 << 30, UPDATE_ERR_INSTALL, true},
      {"bad last byte, the manifest's SHA-256", lastByteBad, Of(package), 1 << 30, UPDATE_ERR_PACKAGE, false},
      {"size differs from the manifest's", package, longer, 1 << 30, UPDATE_ERR_PACKAGE, false},
      {"SHA-256 differs from the manifest's", package, otherDigest, 1 << 30, UPDATE_ERR_PACKAGE, false},
      {"disk full while staging", package, Of(package), 3, UPDATE_ERR_INSTALL, true},
      {"version.xml of another version", wrongVersion, Of(wrongVersion), 1 << 30, UPDATE_ERR_INSTALL, true},
  };
  for (const auto& c : cases) {
    for (bool ranges : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ranges ? ", streamed" : ", plain"));
      Rig rig;
      rig.InstallOld();
      std::map<std::string, std::string> before = rig.Game();
      rig.Serve(c.body, ranges, c.expected);
      rig.platform.fullAfter = c.fullAfter;
      EXPECT_EQ(rig.Run(), c.status) << rig.LogText();
      if (c.manifestRemoved) before.erase("version.xml");
      EXPECT_EQ(rig.Game(), before);
      EXPECT_TRUE(rig.Leftovers().empty()) << rig.Leftovers().front();
      EXPECT_TRUE(rig.Tree(kDownload).empty()) << rig.Tree(kDownload).begin()->first;
    }
  }
}

namespace {

bool Asked(const std::vector<std::string>& ranges, const std::string& range) {
  return std::find(ranges.begin(), ranges.end(), range) != ranges.end();
}

std::string Cut(size_t at) { return "bytes=" + std::to_string(at) + "-"; }

}  // namespace

// A transfer cut at 10, 50 or 99% goes on from the byte it stopped at, within the same run,
// and the package is checked like a whole one; three cuts in one run are resumed too.
TEST(PackageInstall, ACutTransferResumesWithinTheRun) {
  const std::string package = Package(8);
  const size_t n = package.size();
  const struct {
    const char* name;
    std::vector<size_t> cuts;
  } cases[] = {
      {"10%", {n / 10}},
      {"50%", {n / 2}},
      {"99%", {n * 99 / 100}},
      {"three cuts", {n / 5, n / 3, n / 2}},
  };
  for (const auto& c : cases) {
    for (bool ranges : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ranges ? ", ranges honoured" : ", ranges ignored"));
      Rig rig;
      rig.InstallOld();
      rig.Serve(package, ranges, Of(package), c.cuts);
      EXPECT_EQ(rig.Run(), UPDATE_OK) << rig.LogText();
      EXPECT_EQ(rig.Game().at("vorbek.exe"), "build 8 vorbek.exe");
      const std::vector<std::string> asked = rig.PackageRanges();
      for (size_t cut : c.cuts) {
        // Without ranges the package comes whole again; with them from the cut on.
        EXPECT_EQ(Asked(asked, Cut(cut)), ranges) << cut << " in " << ::testing::PrintToString(asked);
      }
      EXPECT_TRUE(rig.Leftovers().empty());
      EXPECT_TRUE(rig.Tree(kDownload).empty());
    }
  }
}

// Cut four times, a run fails and keeps the partial file with its record; the next run goes on
// from there (its progress starts at the bytes already there) when the server still names the
// same validator, and starts over when the validator changed. Nothing of the first package is
// ever put before bytes of another.
TEST(PackageInstall, ACutRunIsContinuedByTheNextOne) {
  const std::string package = Package(8);
  const std::string changed = Package(8, SevenZipMethod::kLzma2, 1000);
  const size_t n = package.size();
  const std::vector<size_t> cuts = {n / 10, n / 5, n * 3 / 10, n * 2 / 5};
  for (bool validatorChanged : {false, true}) {
    SCOPED_TRACE(validatorChanged ? "validator changed" : "same validator");
    Rig rig;
    rig.InstallOld();
    const std::map<std::string, std::string> old = rig.Game();
    rig.Serve(package, true, std::nullopt, cuts);
    EXPECT_EQ(rig.Run(), UPDATE_ERR_PACKAGE) << rig.LogText();
    EXPECT_EQ(rig.Game(), old);
    EXPECT_EQ(rig.fake.ReadFile(kDownload + "vesk.7z.part"), package.substr(0, cuts.back()));
    EXPECT_TRUE(rig.fake.Exists(kDownload + "vesk.7z.part.info"));

    // The changed package is one byte longer: the manifest gives no size here, so that only the
    // server's validator can tell that the kept bytes are of another package.
    const std::string second = validatorChanged ? changed : package;
    Expectation expected = Of(second);
    expected.sizeGiven = !validatorChanged;
    rig.Serve(second, true, expected, {}, validatorChanged ? "\"v8-2\"" : "\"v8-1\"");
    rig.server.ClearLog();
    rig.log.clear();
    std::vector<int32_t> progress;
    EXPECT_EQ(rig.Run(&progress), UPDATE_OK) << rig.LogText();
    EXPECT_TRUE(rig.LogHas("continuing")) << rig.LogText();
    // The end header under If-Range, then the rest from the kept bytes on: unpacked while it
    // arrives. A changed package answers the first with all of it, which is refused, and the
    // second with all of it too, which starts the file over.
    const std::vector<std::string> asked = rig.PackageRanges();
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[1], Cut(cuts.back()));
    EXPECT_EQ(rig.LogHas("package order: unpacking while downloading"), !validatorChanged) << rig.LogText();
    if (!validatorChanged) {
      // The package's share of the bar starts at the bytes kept.
      const int32_t kept = static_cast<int32_t>(1000 + (cuts.back() * 10000 / n) * 8 / 10);
      for (int32_t p : progress) EXPECT_FALSE(p > 1000 && p < kept) << p << " below " << kept;
    }
    EXPECT_EQ(rig.Game().at("vorbek.exe"), "build 8 vorbek.exe");
    EXPECT_EQ(rig.fake.ReadFile(kInstall + "vorbek_Data\\StreamingAssets\\level3.bin"),
              Noise(700 * 1024, (validatorChanged ? 1000 : 0) + 83));
    EXPECT_TRUE(rig.Tree(kDownload).empty());
  }
}

// What a partial file and a server's answers must be before bytes are appended.
TEST(PackageInstall, AnswersThatDoNotFitAreNeverAppended) {
  const std::string package = Package(8);
  const size_t n = package.size();
  const struct {
    const char* name;
    std::string contentRange;     // sent with every 206 instead of the true one
    bool partialWithoutRange;     // a 206 to a request without a range
    std::string partial;          // left by an earlier run ("" : none)
    std::string recordValidator;  // its record's validator
    int32_t status;
    std::vector<std::string> asked;
  } cases[] = {
      {"a Content-Range for other bytes", "bytes 5-36/" + std::to_string(n), false, "", "", UPDATE_OK,
       {"bytes=0-31", "whole"}},
      {"a Content-Range of another length", "bytes 0-31/" + std::to_string(n + 1), false, "", "", UPDATE_OK,
       {"bytes=0-31", "whole"}},
      {"a 206 to a request without a range", "bytes 5-36/" + std::to_string(n), true, "", "", UPDATE_ERR_PACKAGE,
       {"bytes=0-31", "whole"}},
      {"a partial file longer than the package", "", false, package + "garbage", "\"v8-1\"", UPDATE_OK,
       {"bytes=0-31", "bytes=" + std::to_string(n - 64 * 1024) + "-" + std::to_string(n - 1), "bytes=32-"}},
      {"a partial file of another validator", "", false, "garbage of another package", "\"v7\"", UPDATE_OK,
       {"bytes=26-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.InstallOld();
    const std::map<std::string, std::string> old = rig.Game();
    rig.Serve(package, true, Of(package));
    TestHttpServer::Response r;
    r.body = package;
    r.etag = "\"v8-1\"";
    r.contentRangeOverride = c.contentRange;
    r.partialWithoutRange = c.partialWithoutRange;
    rig.server.Set(kPackagePath, r);
    if (!c.partial.empty()) {
      ASSERT_TRUE(rig.fake.WriteFile(kDownload + "vesk.7z.part", c.partial));
      ASSERT_TRUE(rig.fake.WriteFile(kDownload + "vesk.7z.part.info",
                                     FormatPartialRecord(PartialRecord{rig.server.Url(kPackagePath),
                                                                       c.recordValidator, n})));
    }
    EXPECT_EQ(rig.Run(), c.status) << rig.LogText();
    EXPECT_EQ(rig.PackageRanges(), c.asked);
    if (c.status == UPDATE_OK) {
      EXPECT_EQ(rig.Game().at("vorbek.exe"), "build 8 vorbek.exe");
    } else {
      EXPECT_EQ(rig.Game(), old);
    }
    EXPECT_TRUE(rig.Leftovers().empty());
    EXPECT_TRUE(rig.Tree(kDownload).empty());
  }
}
