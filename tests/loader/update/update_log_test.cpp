// update.log: where it goes, how it stays within its size, and that a log that cannot be written
// changes nothing about a run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_version.h"
#include "common/update_status.h"
#include "loader/update/run_log.h"
#include "loader/update/update_log.h"
#include "platform/text.h"
#include "tests/support/fault_cases.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/fault_server.h"
#include "tests/support/mount_guard.h"

namespace {

std::string LogHost(const FaultSandbox& box) { return box.root() + "/appdata/vorbekLoader/update.log"; }

uint64_t HostSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

TEST(UpdateLog, LivesInTheApplicationDataFolder) {
  FaultSandbox box;
  EXPECT_EQ(plat::WideToUtf8(UpdateLogPathW(box.machine())), "C:\\appdata\\vorbekLoader\\update.log");

  plat::MachineConfig none = box.machine().config();
  none.appDataAvailable = false;
  FaultMachine without(none);
  EXPECT_EQ(UpdateLogPathW(without), u"");
  RunLog log(without);
  std::vector<std::string> seen;
  log.SetObserver([&seen](const std::string& line) { seen.push_back(line); });
  log.Begin("vorbekLoader", "1.0.0");
  log.End(UPDATE_ERR_CONFIG, UpdateReason(UpdateCause::kSettingsFileMissing, "C:\\x\\setting.ini"));
  // Nothing to write to, yet the observer sees the block.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], "status: -10003 UPDATE_ERR_CONFIG");
  EXPECT_EQ(seen[2], "reason: the settings file is missing: C:\\x\\setting.ini");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// What two runs write: an install after the install folder had to move, then a check of the
// installed game with a bundle token. Times and speeds vary; everything else is fixed.
TEST(UpdateLog, TheBlockSaysWhatTheRunFoundAndDid) {
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  FaultSandbox box;
  // A base whose parent is missing: the folder moves to the only fixed drive, C:.
  WriteHostFile(box.root() + "/loader/setting.ini",
                "[vorbek]\napp_path=C:\\missing\\deeper\\\napp_dir_name=Vorbek\nversion_url=" +
                    server.Url("/version.xml") + "\npackage_url_format=" + server.Url("/pkg/%d.7z") + "\n");
  server.Route("/version.xml", FaultResponse::Ok(ManifestText(8)));
  server.Route("/pkg/8.7z", FaultResponse::Ok(fault::Package8()));
  ASSERT_EQ(RunUpdate(box.machine()), UPDATE_OK);

  const std::string manifest = ManifestText(8);
  const std::string tokenManifest =
      manifest.substr(0, manifest.find("</package>")) + "<buldleTok>0123456789abcdef0123456789abcdef</buldleTok>" +
      manifest.substr(manifest.find("</package>"));
  server.Route("/version.xml", FaultResponse::Ok(tokenManifest));
  UpdateReason reason;
  EXPECT_EQ(RunUpdate(box.machine(), 60, &reason), UPDATE_OK);

  std::vector<std::string> lines = Lines(ReadHostFile(LogHost(box)));
  // Blur what varies from run to run.
  for (std::string& line : lines) {
    if (line.rfind("== ", 0) == 0) line = "== <time>" + line.substr(line.find(" UTC"));
    const size_t in = line.find(" bytes in ");
    if (in != std::string::npos) line = line.substr(0, in) + " bytes in <time>";
  }
  const std::string pkg = server.Url("/pkg/8.7z");
  const std::string manifestUrl = server.Url("/version.xml");
  const std::vector<std::string> expected = {
      "== <time> UTC vorbekLoader.exe " + std::string(kProgramVersion),
      "settings: C:\\loader\\setting.ini",
      "install folder: C:\\Vorbek\\",
      "note: install folder: the install folder could not be created: C:\\missing\\deeper\\Vorbek (using "
      "C:\\Vorbek\\ instead; No such file or directory)",
      "download folder: C:\\Vorbek\\temp\\",
      "transfer: " + manifestUrl + " -> HTTP 200, " + std::to_string(manifest.size()) + " bytes in <time>",
      "versions: server R=8, installed L=0, test T=0",
      "installed: none (cannot read the version manifest: C:\\Vorbek\\version.xml (No such file or directory))",
      "decision: full (R=8, L=0)",
      "transfer: " + pkg + " [bytes 0-31] -> HTTP 200, " + std::to_string(fault::Package8().size()) + " bytes in <time>",
      "package order: download, then unpack (the server sent the whole package for its first bytes)",
      "unpacking: 5 of 5 entries, " + std::to_string(24576 + 11 + 12 + manifest.size()) + " bytes in <time>",
      "verification: version.xml says 8, expected 8",
      "status: 0 UPDATE_OK",
      "== <time> UTC vorbekLoader.exe " + std::string(kProgramVersion),
      "settings: C:\\loader\\setting.ini",
      "install folder: C:\\Vorbek\\",
      "note: install folder: the install folder could not be created: C:\\missing\\deeper\\Vorbek (using "
      "C:\\Vorbek\\ instead; No such file or directory)",
      "download folder: C:\\Vorbek\\temp\\",
      "transfer: " + manifestUrl + " -> HTTP 200, " + std::to_string(tokenManifest.size()) + " bytes in <time>",
      "versions: server R=8, installed L=8, test T=0",
      "token: d41d8cd98f00b204e9800998ecf8427e differs from the expected 0123456789abcdef0123456789abcdef; token "
      "file C:\\Vorbek\\vorbek_Data\\BundleToken.txt written; no report address",
      "installed check: rejected: vorbek_Data\\Mono\\mono.dll is missing or empty",
      "decision: full (R=8, L=0)",
      "transfer: " + pkg + " [bytes 0-31] -> HTTP 200, " + std::to_string(fault::Package8().size()) + " bytes in <time>",
      "package order: download, then unpack (the server sent the whole package for its first bytes)",
      "unpacking: 5 of 5 entries, " + std::to_string(24576 + 11 + 12 + manifest.size()) + " bytes in <time>",
      "verification: version.xml says 8, expected 8",
      "status: 0 UPDATE_OK",
  };
  EXPECT_EQ(lines, expected);
}

// A block never outgrows its share; the file never outgrows its limit and the older MiB of runs
// moves to update.log.1, replacing the one before.
TEST(UpdateLog, StaysWithinItsLimitsAndKeepsOneOldFile) {
  FaultSandbox box;
  const std::string path = LogHost(box);
  const std::string line(RunLog::kMaxLineBytes + 500, 'x');  // cut to the line limit
  std::string previous;
  int rotations = 0;
  for (int run = 0; run < 40; ++run) {
    const uint64_t before = HostSize(path);
    RunLog log(box.machine());
    log.Begin("vorbekLoader", "1.0.0");
    for (int i = 0; i < 50; ++i) log.Line("note", line);
    log.End(UPDATE_ERR_INSTALL, UpdateReason(UpdateCause::kEntryDamaged, "a.bin", "CRC error"));
    const uint64_t after = HostSize(path);
    ASSERT_LE(after, kUpdateLogMaxBytes) << "run " << run;
    if (after < before) {
      ++rotations;
      EXPECT_EQ(ReadHostFile(path + ".1"), previous) << "run " << run;
      EXPECT_GT(before + kUpdateLogBlockMaxBytes, kUpdateLogMaxBytes) << "run " << run;
    } else {
      EXPECT_LE(before + kUpdateLogBlockMaxBytes, kUpdateLogMaxBytes) << "run " << run;
    }
    const std::string text = ReadHostFile(path);
    // This run's block: within its share, cut lines and dropped ones said so, its end whole.
    const size_t start = text.rfind("== ");
    ASSERT_NE(start, std::string::npos);
    const std::string block = text.substr(start);
    EXPECT_LE(block.size(), kUpdateLogBlockMaxBytes) << "run " << run;
    EXPECT_NE(block.find("\n(further lines of this run left out)\n"), std::string::npos);
    EXPECT_NE(block.find("\nnote: " + std::string(RunLog::kMaxLineBytes - 9, 'x') + "...\n"), std::string::npos);
    const std::string end = "status: -10002 UPDATE_ERR_INSTALL\nreason: an archive entry is damaged: a.bin (CRC error)\n";
    ASSERT_GE(block.size(), end.size());
    EXPECT_EQ(block.substr(block.size() - end.size()), end);
    previous = text;
  }
  EXPECT_GE(rotations, 2);
}

// The rename happens before a block that might not fit, and only then.
TEST(UpdateLog, RotatesOnlyWhenTheNextBlockMightNotFit) {
  const struct {
    uint64_t existing;
    bool rotates;
  } cases[] = {
      {kUpdateLogMaxBytes - kUpdateLogBlockMaxBytes, false},
      {kUpdateLogMaxBytes - kUpdateLogBlockMaxBytes + 1, true},
      {kUpdateLogMaxBytes, true},
      {0, false},
  };
  for (const auto& c : cases) {
    FaultSandbox box;
    const std::string path = LogHost(box);
    const std::string old(c.existing, 'o');
    ASSERT_TRUE(WriteHostFile(path, old));
    ASSERT_TRUE(WriteHostFile(path + ".1", "older"));
    RunLog log(box.machine());
    log.Begin("vorbek-update", "1.0.0");
    log.End(UPDATE_OK, {});
    const std::string now = ReadHostFile(path);
    if (c.rotates) {
      EXPECT_EQ(ReadHostFile(path + ".1"), old) << c.existing;
      EXPECT_EQ(now.rfind("== ", 0), 0u) << c.existing;
    } else {
      EXPECT_EQ(ReadHostFile(path + ".1"), "older") << c.existing;
      EXPECT_EQ(now.substr(0, old.size()), old) << c.existing;
    }
    EXPECT_NE(now.find("status: 0 UPDATE_OK\n"), std::string::npos) << c.existing;
  }
}

// The same two runs (one that installs, one whose package is missing) with a log that cannot be
// written, in several ways, end exactly as with a log that can.
TEST(UpdateLog, AnUnwritableLogChangesNothingElse) {
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  server.Route("/version.xml", FaultResponse::Ok(ManifestText(8)));
  server.Route("/pkg/8.7z", FaultResponse::Ok(fault::Package8()));

  enum class Spoil { kNone, kFileInTheWay, kNoAppData, kReadOnly, kFull };
  const struct {
    const char* name;
    Spoil spoil;
  } variants[] = {{"writable", Spoil::kNone},
                  {"a file where the folder goes", Spoil::kFileInTheWay},
                  {"no application-data folder", Spoil::kNoAppData},
                  {"read-only folder", Spoil::kReadOnly},
                  {"full disk", Spoil::kFull}};
  const struct {
    const char* format;
    fault::Expectation expect;
  } runs[] = {
      {"/pkg/%d.7z", {"ok", fault::Stage::kPackage, UPDATE_OK, false, fault::After::kNew}},
      {"/none/%d.7z", {"404", fault::Stage::kPackage, UPDATE_ERR_PACKAGE, false, fault::After::kUnchanged,
                       UpdateCause::kHttpStatus}},
  };

  std::string controlReason[2];
  for (const auto& v : variants) {
    for (int r = 0; r < 2; ++r) {
      FaultSandbox box;
      box.WriteSettings(server.Url("/version.xml"), server.Url(runs[r].format));
      box.Install(fault::OldGame());
      MountGuard mount;
      std::unique_ptr<FaultMachine> other;
      const std::string folder = box.root() + "/appdata/vorbekLoader";
      switch (v.spoil) {
        case Spoil::kNone:
          break;
        case Spoil::kFileInTheWay:
          ASSERT_TRUE(WriteHostFile(folder, "not a folder"));
          break;
        case Spoil::kNoAppData: {
          plat::MachineConfig config = box.machine().config();
          config.appDataAvailable = false;
          other = std::make_unique<FaultMachine>(config);
          break;
        }
        case Spoil::kReadOnly: {
          mkdir(folder.c_str(), 0755);
          const std::string why = MountGuard::ReadOnlyBind(folder, &mount);
          if (!why.empty()) GTEST_SKIP() << "cannot bind-mount read-only here: " << why;
          break;
        }
        case Spoil::kFull: {
          mkdir(folder.c_str(), 0755);
          const std::string why = MountGuard::Tmpfs(folder, "4k", &mount);
          if (!why.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
          WriteHostFile(folder + "/filler", std::string(4096, 'f'));  // as much as fits
          break;
        }
      }
      const TreeSnapshot before = box.Snapshot();
      UpdateReason reason;
      const int32_t status = RunUpdate(other ? static_cast<plat::IPlatform&>(*other) : box.machine(), 60, &reason);
      const std::string label = std::string(v.name) + ", run " + runs[r].expect.fault;

      EXPECT_EQ(status, runs[r].expect.status) << label;
      EXPECT_EQ(reason.cause(), runs[r].expect.cause) << label;
      if (v.spoil == Spoil::kNone) controlReason[r] = reason.Text();
      EXPECT_EQ(reason.Text(), controlReason[r]) << label;
      EXPECT_EQ(fault::CheckRunFiles(runs[r].expect, before, box.Snapshot(), "games/Vorbek/"), "") << label;
      const std::string log = ReadHostFile(folder + "/update.log");
      if (v.spoil == Spoil::kNone) {
        EXPECT_NE(log.find("status: " + std::to_string(status)), std::string::npos) << log;
      } else if (v.spoil != Spoil::kFull) {
        EXPECT_EQ(log, "") << label;
      }
    }
  }
}

}  // namespace
