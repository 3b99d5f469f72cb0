// Why a run failed, as the update worker tells it: a table of failing runs through UpdateApp (a
// real server on 127.0.0.1, real files, real full and read-only disks where the test may mount
// them), each checked for its status, the cause of its reason, the address or file the reason
// names, and the end of the run's block in update.log.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/program_version.h"
#include "common/update_status.h"
#include "loader/update/run_log.h"
#include "loader/update/update_app.h"
#include "tests/support/archive_builder.h"
#include "tests/support/fault_cases.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/fault_server.h"
#include "tests/support/mount_guard.h"

namespace {

const std::string kInstallWin = "C:\\games\\Vorbek\\";

// The sandbox's machine with the game (in capitals, as a process list may show it) running.
class GameListedMachine : public plat::PosixPlatform {
 public:
  explicit GameListedMachine(const plat::MachineConfig& config) : plat::PosixPlatform(config) {}
  bool ListProcessNames(std::vector<std::string>* exeNames) override {
    *exeNames = {"bash", "VORBEK.EXE"};
    return true;
  }
};

// Version 8 stored without compression, so one changed byte of a file's data is a bad CRC and
// nothing else. Recipe of the damage: the byte 100 bytes into the data of vorbek_Data/data.bin.
std::string Package8WithBadCrc() {
  std::string noise(24 * 1024, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) % 251);
  std::string bytes = SevenZipBuilder()
                          .File("version.xml", ManifestText(8))
                          .File("vorbek.exe", "new game v8")
                          .File("vorbek_Data/data.bin", noise)
                          .Method(SevenZipMethod::kCopy)
                          .Bytes();
  const size_t at = bytes.find(noise.substr(0, 64));
  if (at == std::string::npos) return {};
  bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 0x55);
  return bytes;
}

struct Rig {
  FaultServer server;
  FaultSandbox box;
  MountGuard mount;
  std::unique_ptr<plat::IPlatform> machine;  // another machine than the sandbox's, when set
  long stallSeconds = 0;                     // 0: the engine's own limit

  plat::IPlatform& Machine() { return machine ? *machine : box.machine(); }
  std::string Url(const std::string& path) const { return server.Url(path); }
  // Settings naming this server, the sandbox's old game installed, version 8 on offer.
  void Healthy(const std::string& downloadPath = "") {
    box.WriteSettings(Url("/version.xml"), Url("/pkg/%d.7z"), downloadPath);
    box.Install(fault::OldGame());
    server.Route("/version.xml", FaultResponse::Ok(ManifestText(8)));
    server.Route("/pkg/8.7z", FaultResponse::Ok(fault::Package8()));
  }
};

struct ReasonCase {
  const char* name;
  // Sets the failure up; returns why the case cannot run here ("" when it can).
  std::function<std::string(Rig&)> arrange;
  int32_t status;
  UpdateCause cause;
  UpdateStep step;
  // The address or file the reason must name (its subject), exactly or, with subjectPrefix, as
  // its beginning.
  std::function<std::string(Rig&)> subject;
  bool subjectPrefix;
  const char* mentions;  // must appear in the reason's text
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

std::string PackageUrl(Rig& rig) { return rig.Url("/pkg/8.7z"); }
std::string ManifestUrl(Rig& rig) { return rig.Url("/version.xml"); }

const ReasonCase kCases[] = {
    {"Package404",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/pkg/8.7z", FaultResponse::Status(404, "<html>not here</html>"));
       return std::string();
     },
     UPDATE_ERR_PACKAGE, UpdateCause::kHttpStatus, UpdateStep::kPackage, PackageUrl, false,
     "HTTP 404; the package is too small: 21 bytes, below the 10000-byte minimum"},
    {"RedirectToAFileRefused",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/pkg/8.7z", FaultResponse::Redirect("file:///etc/passwd"));
       return std::string();
     },
     UPDATE_ERR_PACKAGE, UpdateCause::kRedirectRefused, UpdateStep::kPackage, PackageUrl, false,
     "redirected to file:///etc/passwd"},
    {"ManifestRedirectLoop",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/version.xml", FaultResponse::Redirect("/version.xml"));
       return std::string();
     },
     UPDATE_ERR_VERSION, UpdateCause::kRedirectRefused, UpdateStep::kManifest, ManifestUrl, false,
     "Maximum (5) redirects followed"},
    {"StalledPackageTransfer",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/pkg/8.7z", FaultResponse::StallAfter(fault::Package8(), 5000));
       r.stallSeconds = 1;
       return std::string();
     },
     UPDATE_ERR_PACKAGE, UpdateCause::kTransferStalled, UpdateStep::kPackage, PackageUrl, false,
     "Operation too slow"},
    {"ServerDown",
     [](Rig& r) {
       r.Healthy();
       r.box.WriteSettings("http://127.0.0.1:1/version.xml", r.Url("/pkg/%d.7z"));
       return std::string();
     },
     UPDATE_ERR_VERSION, UpdateCause::kTransferFailed, UpdateStep::kManifest,
     [](Rig&) { return std::string("http://127.0.0.1:1/version.xml"); }, false, "Couldn't connect to server"},
    {"FullDiskWhileUnpacking",
     [](Rig& r) {
       mkdir(r.box.InstallHost().c_str(), 0755);
       mkdir((r.box.root() + "/dl").c_str(), 0755);
       std::string why = MountGuard::Tmpfs(r.box.InstallHost(), "16k", &r.mount);
       if (!why.empty()) return "cannot mount a tmpfs here: " + why;
       r.Healthy("C:\\dl\\");
       return std::string();
     },
     UPDATE_ERR_INSTALL, UpdateCause::kEntryWrite, UpdateStep::kUnpacking,
     [](Rig&) { return kInstallWin; }, true, "No space left on device"},
    {"FullDiskWhileDownloading",
     [](Rig& r) {
       mkdir((r.box.root() + "/dl").c_str(), 0755);
       std::string why = MountGuard::Tmpfs(r.box.root() + "/dl", "16k", &r.mount);
       if (!why.empty()) return "cannot mount a tmpfs here: " + why;
       r.Healthy("C:\\dl\\");
       return std::string();
     },
     UPDATE_ERR_PACKAGE, UpdateCause::kFileWrite, UpdateStep::kPackage,
     [](Rig&) { return std::string("C:\\dl\\vesk.7z.part"); }, false, "No space left on device"},
    {"BadCrc",
     [](Rig& r) {
       r.Healthy();
       const std::string damaged = Package8WithBadCrc();
       if (damaged.empty()) return std::string("the damaged package could not be made");
       r.server.Route("/pkg/8.7z", FaultResponse::Ok(damaged));
       return std::string();
     },
     UPDATE_ERR_INSTALL, UpdateCause::kEntryDamaged, UpdateStep::kUnpacking,
     [](Rig&) { return std::string("vorbek_Data/data.bin"); }, false, "CRC"},
    {"ReadOnlyTargetFile",
     [](Rig& r) {
       r.Healthy();
       chmod(r.box.InstallHost("vorbek.exe").c_str(), 0444);
       return std::string();
     },
     UPDATE_ERR_INSTALL, UpdateCause::kEntryTarget, UpdateStep::kUnpacking,
     [](Rig&) { return kInstallWin + "vorbek.exe"; }, false, "a read-only file; entry vorbek.exe"},
    {"ReadOnlyInstallFolder",
     [](Rig& r) {
       mkdir((r.box.root() + "/dl").c_str(), 0755);
       r.Healthy("C:\\dl\\");
       return MountGuard::ReadOnlyBind(r.box.InstallHost(), &r.mount);
     },
     UPDATE_ERR_INSTALL, UpdateCause::kEntryWrite, UpdateStep::kUnpacking,
     [](Rig&) { return kInstallWin; }, true, "Read-only file system"},
    {"SettingMissing",
     [](Rig& r) {
       r.Healthy();
       WriteHostFile(r.box.root() + "/loader/setting.ini", "[vorbek]\npackage_url_format=" + r.Url("/pkg/%d.7z") + "\n");
       return std::string();
     },
     UPDATE_ERR_CONFIG, UpdateCause::kSettingMissing, UpdateStep::kSettings,
     [](Rig&) { return std::string("version_url"); }, false, "section [vorbek] of C:\\loader\\setting.ini"},
    {"SettingsFileMissing",
     [](Rig& r) {
       r.Healthy();
       std::remove((r.box.root() + "/loader/setting.ini").c_str());
       return std::string();
     },
     UPDATE_ERR_CONFIG, UpdateCause::kSettingsFileMissing, UpdateStep::kSettings,
     [](Rig&) { return std::string("C:\\loader\\setting.ini"); }, false, "the settings file is missing"},
    {"GameRunning",
     [](Rig& r) {
       r.Healthy();
       r.machine = std::make_unique<GameListedMachine>(r.box.machine().config());
       return std::string();
     },
     UPDATE_ERR_GAME_RUNNING, UpdateCause::kGameRunning, UpdateStep::kGameCheck,
     [](Rig&) { return std::string("VORBEK.EXE"); }, false, "the game is running"},
    {"ManifestWithoutPackage",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/version.xml", FaultResponse::Ok("<update><pkg/></update>"));
       return std::string();
     },
     UPDATE_ERR_VERSION, UpdateCause::kManifestUnusable, UpdateStep::kManifest, ManifestUrl, false,
     "no <package> element in <update>; kept as C:\\games\\Vorbek\\temp\\version.xml"},
    {"ManifestNotXml",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/version.xml", FaultResponse::Ok("<update><package>\n<bundleVersionCode>8</b"));
       return std::string();
     },
     UPDATE_ERR_VERSION, UpdateCause::kManifestUnusable, UpdateStep::kManifest, ManifestUrl, false,
     "not XML: "},
    {"PackageFormatDoesNotExpand",
     [](Rig& r) {
       r.Healthy();
       r.box.WriteSettings(r.Url("/version.xml"), r.Url("/pkg/%s.7z?key=hidden"));
       return std::string();
     },
     UPDATE_ERR_PACKAGE, UpdateCause::kAddressInvalid, UpdateStep::kPackage,
     [](Rig&) { return std::string("package_url_format"); }, false, "/pkg/%s.7z?***\" does not expand"},
    {"PackageOfAnotherVersion",
     [](Rig& r) {
       r.Healthy();
       r.server.Route("/version.xml", FaultResponse::Ok(ManifestText(9)));
       r.server.Route("/pkg/9.7z", FaultResponse::Ok(fault::Package8()));
       return std::string();
     },
     UPDATE_ERR_INSTALL, UpdateCause::kVersionMismatch, UpdateStep::kVerification,
     [](Rig&) { return kInstallWin + "version.xml"; }, false, "it says 8, expected 9"},
    {"EntryClimbingOut",
     [](Rig& r) {
       r.Healthy();
       SevenZipBuilder b;
       b.File("../outside.txt", std::string(12000, 'x')).Method(SevenZipMethod::kCopy);
       r.server.Route("/pkg/8.7z", FaultResponse::Ok(b.Bytes()));
       return std::string();
     },
     UPDATE_ERR_INSTALL, UpdateCause::kEntryRefused, UpdateStep::kUnpacking,
     [](Rig&) { return std::string("../outside.txt"); }, false, "would leave the install folder"},
};

std::vector<std::string> LogLines(const std::string& hostPath) {
  std::vector<std::string> lines;
  const std::string text = ReadHostFile(hostPath);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class FailureReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReasonTest, NamesTheCauseAndWhatItConcerns) {
  const ReasonCase& c = GetParam();
  Rig rig;
  ASSERT_NE(rig.server.port(), 0);
  const std::string skip = c.arrange(rig);
  if (!skip.empty()) GTEST_SKIP() << skip;

  std::vector<std::string> streamed;
  int32_t status = 1;
  UpdateReason reason;
  {
    UpdateApp app(rig.Machine());
    if (rig.stallSeconds != 0) app.SetTransferStallLimit(rig.stallSeconds);
    app.SetLogObserver([&streamed](const std::string& line) { streamed.push_back(line); });
    ASSERT_TRUE(app.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(app.GetProgress() == kProgressDone && app.IsFinished()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(app.IsFinished()) << "the run did not end within 60 s";
    status = app.m_nResult.load();
    reason = app.GetReason();
  }

  EXPECT_EQ(status, c.status);
  EXPECT_EQ(reason.cause(), c.cause) << reason.Text();
  EXPECT_EQ(reason.step(), c.step) << reason.Text();
  const std::string subject = c.subject(rig);
  if (c.subjectPrefix) {
    EXPECT_EQ(reason.subject().rfind(subject, 0), 0u) << reason.Text();
  } else {
    EXPECT_EQ(reason.subject(), subject) << reason.Text();
  }
  EXPECT_NE(reason.Text().find(c.mentions), std::string::npos) << reason.Text();

  // The block in update.log ends with the status and this reason, and the observer saw the
  // same block line by line.
  const std::vector<std::string> log = LogLines(rig.box.root() + "/appdata/vorbekLoader/update.log");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front().rfind("== ", 0), 0u) << log.front();
  EXPECT_NE(log.front().find(" vorbekLoader.exe " + std::string(kProgramVersion)), std::string::npos) << log.front();
  EXPECT_EQ(log[log.size() - 2], "status: " + std::to_string(c.status) + " " + UpdateStatusName(c.status));
  EXPECT_EQ(log.back(), "reason: " + reason.Text());
  EXPECT_EQ(streamed, log);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailureReasonTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
