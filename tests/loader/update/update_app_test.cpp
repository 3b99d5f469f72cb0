// The update worker end to end: a fake machine (real files under a temporary folder), a real
// HTTP server on 127.0.0.1 serving version.xml and 7z packages built in the test, and the
// worker thread polled like the loader's window polls it.
#include "loader/update/update_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/critical_files.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"

extern char** environ;

namespace {

// With the loader in D:\games\vorbekLoader\ and no app_path, the game goes to D:\TivoranVORBEK\.
const std::string kInstall = "D:\\TivoranVORBEK\\";
const std::string kTest = kInstall + "test\\";
const std::string kDownload = kInstall + "temp\\";

std::string InstalledManifest(uint32_t code) {
  return "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>" + std::to_string(code) +
         "</bundleVersionCode></package></update>\n";
}

struct ServerManifest;
ServerManifest Manifest(uint32_t bundle);

struct ServerManifest {
  uint32_t bundle = 0;
  uint32_t inc = 0;
  uint32_t test = 0;
  uint32_t testStop = 0;
  std::string tok;
  bool check = false;

  std::string Xml() const {
    std::string xml = "<?xml version=\"1.0\"?>\n<update>\n<package>\n<bundleVersionCode>" +
                      std::to_string(bundle) + "</bundleVersionCode>\n";
    if (inc != 0) xml += "<incVersionCode>" + std::to_string(inc) + "</incVersionCode>\n";
    if (test != 0) xml += "<testVersionCode>" + std::to_string(test) + "</testVersionCode>\n";
    if (testStop != 0) xml += "<testStopVersionCode>" + std::to_string(testStop) + "</testStopVersionCode>\n";
    if (!tok.empty()) xml += "<buldleTok>" + tok + "</buldleTok>\n";
    if (check) xml += "<buldleCheck>true</buldleCheck>\n";
    return xml + "</package>\n</update>\n";
  }
};

ServerManifest Manifest(uint32_t bundle) {
  ServerManifest m;
  m.bundle = bundle;
  return m;
}

// Bytes that do not compress, so a package is surely above the 10000-byte minimum.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A package for version `code`: its version.xml, the critical game files (with "/" separators,
// as 7z stores them) and a file of noise.
std::string Package(uint32_t code) {
  SevenZipBuilder b;
  b.File("version.xml", InstalledManifest(code));
  b.Dir("vorbek_Data");
  for (const char* file : kCriticalFiles) {
    std::string name = file;
    for (char& c : name) c = c == '\\' ? '/' : c;
    b.File(name, "build " + std::to_string(code) + " " + name);
  }
  b.File("vorbek_Data/StreamingAssets/level.bin", Noise(24 * 1024, code));
  return b.Bytes();
}

struct RunResult {
  int32_t status = 1;  // not an UpdateStatus: the run did not end
  int32_t statusWhenDoneSeen = 1;  // the result read right when progress first read 10000
  std::vector<int32_t> history;
  bool offered = false;
};

enum class Answer { None, Accept, Decline };

// Polls the engine as the loader's timer does (more often, to see more of the progress), answers
// a test offer, and waits for the worker thread to end. Bounded: 60 s.
RunResult RunToEnd(UpdateApp& app, Answer answer = Answer::None) {
  RunResult r;
  if (!app.Start()) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const int32_t progress = app.GetProgress();
    if (progress == kProgressDone && (r.history.empty() || r.history.back() != kProgressDone)) {
      r.statusWhenDoneSeen = app.m_nResult.load();
    }
    if (r.history.empty() || r.history.back() != progress) r.history.push_back(progress);
    if (app.m_nTestAnswer.load() == -1) {
      r.offered = true;
      if (answer != Answer::None) app.AnswerTestOffer(answer == Answer::Accept);
    }
    if (progress == kProgressDone && app.IsFinished()) {
      r.status = app.m_nResult.load();
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the worker did not end within 60 s";
  return r;
}

// Progress only grows and ends at 10000, and whoever sees the 10000 sees the final result.
void ExpectProgressHistory(const RunResult& r) {
  const std::vector<int32_t>& history = r.history;
  EXPECT_EQ(r.statusWhenDoneSeen, r.status);
  ASSERT_FALSE(history.empty());
  for (size_t i = 1; i < history.size(); ++i) {
    EXPECT_LT(history[i - 1], history[i]) << "progress went back at step " << i;
  }
  EXPECT_EQ(history.back(), kProgressDone);
}

// The fake machine's processes are the children of this test process. The real process list
// is shared with every other test running on this host, and some of those start a "vorbek.exe"
// of their own.
class ChildProcessesMachine : public plat::PosixPlatform {
 public:
  explicit ChildProcessesMachine(const plat::MachineConfig& config) : plat::PosixPlatform(config) {}

  // The trace lines the engine wrote (it writes from its worker thread).
  void OutputDebugStringA(std::string_view text) override {
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_.emplace_back(text);
  }
  std::vector<std::string> Trace() {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return trace_;
  }

  bool ListProcessNames(std::vector<std::string>* exeNames) override {
    std::vector<std::string> all;
    if (!plat::PosixPlatform::ListProcessNames(&all)) return false;  // the real walk must work
    exeNames->clear();
    const std::string self = std::to_string(getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string stat = ReadHostFile(entry.path().string() + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      // After the name: " <state> <ppid> ..."
      std::istringstream fields(stat.substr(close + 1));
      std::string state, ppid;
      fields >> state >> ppid;
      if (ppid != self) continue;
      const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
      if (!ec) exeNames->push_back(exe.filename().string());
    }
    return true;
  }

 private:
  std::mutex traceMutex_;
  std::vector<std::string> trace_;
};

// One machine with its server and settings.
class WorkerRig {
 public:
  WorkerRig() : WorkerRig(FakeMachineOptions{}) {}
  explicit WorkerRig(FakeMachineOptions options)
      : machine(std::move(options)), platform(machine.platform().config()) {
    EXPECT_TRUE(server.ok());
    WriteSettings(DefaultSettings());
  }

  std::string DefaultSettings() const {
    return "[vorbek]\n"
           "version_url=" + server.Url("/version.xml") + "\n"
           "package_url_format=" + server.Url("/full/%d/vesk_%d.7z") + "\n"
           "package_inc_url_format=" + server.Url("/inc/%d.7z") + "\n"
           "package_test_url_format=" + server.Url("/test/%d.7z") + "\n";
  }
  void WriteSettings(const std::string& ini) { EXPECT_TRUE(machine.WriteSettings(ini)); }

  // An installed game of version `code` in dir: its manifest and the critical files.
  void Install(const std::string& dir, uint32_t code) {
    EXPECT_TRUE(machine.WriteFile(dir + "version.xml", InstalledManifest(code)));
    for (const char* file : kCriticalFiles) EXPECT_TRUE(machine.WriteFile(dir + file, "old " + std::string(file)));
  }

  // The code of the manifest in dir, 0 when there is none.
  uint32_t ManifestCode(const std::string& dir) {
    const std::string xml = machine.ReadFile(dir + "version.xml");
    const size_t at = xml.find("<bundleVersionCode>");
    if (at == std::string::npos) return 0;
    return static_cast<uint32_t>(std::stoul(xml.substr(at + 19)));
  }

  FakeMachine machine;  // files and folders
  ChildProcessesMachine platform;  // the same machine, handed to the engine
  TestHttpServer server;
};

// ---------------------------------------------------------------------------------------------
// Runs that differ in what is installed, what the server offers and how the user answers.

struct PackageRoute {
  std::string path;
  std::optional<uint32_t> code;  // a real package of this version
  std::string rawBody;           // otherwise these bytes
};

PackageRoute Pkg(std::string path, uint32_t code) { return PackageRoute{std::move(path), code, {}}; }
PackageRoute Raw(std::string path, std::string bytes) { return PackageRoute{std::move(path), std::nullopt, std::move(bytes)}; }

struct WorkerCase {
  const char* name = "";
  std::optional<uint32_t> installed;      // version installed in kInstall
  std::optional<uint32_t> testInstalled;  // version installed in kTest
  ServerManifest server;
  std::string rawServerManifest;  // served instead of server.Xml() when set
  std::vector<PackageRoute> packages;
  Answer answer = Answer::None;

  int32_t status = 1;
  std::map<std::string, int> requests;  // path -> expected count; every other path: none
  bool offered = false;
  bool testGamePath = false;  // GetGamePath() is the test directory
  uint32_t installedAfter = 0;      // manifest code in kInstall afterwards (0: none)
  uint32_t testInstalledAfter = 0;  // manifest code in kTest afterwards (0: none)
  std::vector<std::string> present;            // files that must exist afterwards
  std::vector<std::string> absent;             // files that must not exist afterwards
  bool progressOnlyDecides = false;            // progress never between 1000 and 10000
};

std::vector<WorkerCase> WorkerCases() {
  const std::string archive = kDownload + "vesk.7z";
  const std::string serverCopy = kDownload + "version.xml";
  std::vector<WorkerCase> cases;
  {
    WorkerCase c;
    c.name = "FreshInstall";
    c.server.bundle = 5;
    c.packages = {Pkg("/full/5/vesk_5.7z", 5)};
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}, {"/full/5/vesk_5.7z", 1}};
    c.installedAfter = 5;
    c.present = {kInstall + "vorbek.exe", kInstall + "vorbek_Data\\Managed\\UnityEngine.UI.dll",
                 kInstall + "vorbek_Data\\StreamingAssets\\level.bin", kTest};
    c.absent = {archive, serverCopy};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "UpToDateAcceptedWithoutPackage";
    c.installed = 7;
    c.server.bundle = 7;
    c.server.inc = 7;
    c.packages = {Pkg("/full/7/vesk_7.7z", 7), Pkg("/inc/7.7z", 7)};
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}};
    c.installedAfter = 7;
    c.absent = {archive, serverCopy};
    c.progressOnlyDecides = true;
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "IncrementalOneVersionStep";
    c.installed = 7;
    c.server.bundle = 8;
    c.server.inc = 8;
    c.packages = {Pkg("/full/8/vesk_8.7z", 8), Pkg("/inc/8.7z", 8)};
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}, {"/inc/8.7z", 1}};
    c.installedAfter = 8;
    c.absent = {archive};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "FullWhenInstalledIsOlder";
    c.installed = 6;
    c.server.bundle = 8;
    c.server.inc = 8;
    c.packages = {Pkg("/full/8/vesk_8.7z", 8), Pkg("/inc/8.7z", 8)};
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}, {"/full/8/vesk_8.7z", 1}};
    c.installedAfter = 8;
    cases.push_back(c);
  }
  {
    // Versions equal, but the manifest demands a token it does not give: the installation is
    // rejected, and after a rejection only the full package will do.
    WorkerCase c;
    c.name = "RejectedInstallationGetsFullPackage";
    c.installed = 7;
    c.server.bundle = 7;
    c.server.inc = 7;
    c.server.check = true;
    c.packages = {Pkg("/full/7/vesk_7.7z", 7), Pkg("/inc/7.7z", 7)};
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}, {"/full/7/vesk_7.7z", 1}};
    c.installedAfter = 7;
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "TestOfferAccepted";
    c.installed = 5;
    c.server.bundle = 5;
    c.server.test = 6;
    c.packages = {Pkg("/full/5/vesk_5.7z", 5), Pkg("/test/6.7z", 6)};
    c.answer = Answer::Accept;
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}, {"/test/6.7z", 1}};
    c.offered = true;
    c.testGamePath = true;
    c.installedAfter = 5;
    c.testInstalledAfter = 6;
    c.present = {kTest + "vorbek.exe", kTest + "vorbek_Data\\Mono\\mono.dll"};
    c.absent = {archive, kTest + "temp"};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "TestOfferDeclined";
    c.installed = 5;
    c.server.bundle = 5;
    c.server.test = 6;
    c.packages = {Pkg("/full/5/vesk_5.7z", 5), Pkg("/test/6.7z", 6)};
    c.answer = Answer::Decline;
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}};
    c.offered = true;
    c.installedAfter = 5;
    c.testInstalledAfter = 0;
    c.progressOnlyDecides = true;
    cases.push_back(c);
  }
  {
    // The test build the server offers is installed already: accepted, it is current as it
    // stands and no package is fetched.
    WorkerCase c;
    c.name = "InstalledTestBuildAcceptedAsItStands";
    c.installed = 5;
    c.testInstalled = 9;
    c.server.bundle = 5;
    c.server.test = 9;
    c.server.testStop = 8;
    c.packages = {Pkg("/test/9.7z", 9)};
    c.answer = Answer::Accept;
    c.status = UPDATE_OK;
    c.requests = {{"/version.xml", 1}};
    c.offered = true;
    c.testGamePath = true;
    c.installedAfter = 5;
    c.testInstalledAfter = 9;
    c.progressOnlyDecides = true;
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "PackageNotFoundShortPage";
    c.installed = 3;
    c.server.bundle = 5;
    c.status = UPDATE_ERR_PACKAGE;
    c.requests = {{"/version.xml", 1}, {"/full/5/vesk_5.7z", 1}};
    c.installedAfter = 3;
    c.absent = {archive, serverCopy};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "PackageBelowMinimumSize";
    c.server.bundle = 5;
    c.packages = {Raw("/full/5/vesk_5.7z", std::string(9999, 'x'))};
    c.status = UPDATE_ERR_PACKAGE;
    c.requests = {{"/version.xml", 1}, {"/full/5/vesk_5.7z", 1}};
    c.absent = {archive};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "UnusableServerManifestStaysForInspection";
    c.installed = 3;
    c.rawServerManifest = "<html><body>502 Bad Gateway</body></html>";
    c.status = UPDATE_ERR_VERSION;
    c.requests = {{"/version.xml", 1}};
    c.installedAfter = 3;
    c.present = {serverCopy};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "PackageCarryingAnotherVersion";
    c.installed = 3;
    c.server.bundle = 5;
    c.packages = {Pkg("/full/5/vesk_5.7z", 4)};
    c.status = UPDATE_ERR_INSTALL;
    c.requests = {{"/version.xml", 1}, {"/full/5/vesk_5.7z", 1}};
    c.installedAfter = 0;
    // Nothing of a package that fails its checks is moved into place; the old game stays.
    c.present = {kInstall + "vorbek.exe"};
    c.absent = {archive, kInstall + "vorbek_Data\\StreamingAssets\\level.bin"};
    cases.push_back(c);
  }
  {
    WorkerCase c;
    c.name = "UnpackFailure";
    c.installed = 3;
    c.server.bundle = 5;
    c.packages = {Raw("/full/5/vesk_5.7z", Noise(20000, 99))};
    c.status = UPDATE_ERR_INSTALL;
    c.requests = {{"/version.xml", 1}, {"/full/5/vesk_5.7z", 1}};
    c.installedAfter = 0;
    c.present = {kInstall + "vorbek.exe"};  // the old files are left alone
    c.absent = {archive};
    cases.push_back(c);
  }
  {
    // An accepted offer whose manifest names no test version targets version 0; a package
    // without any version.xml must not pass for it.
    WorkerCase c;
    c.name = "TargetZeroIsNeverInstalled";
    c.installed = 5;
    c.testInstalled = 9;
    c.server.bundle = 5;
    c.server.check = true;
    c.packages = {Raw("/test/0.7z", SevenZipBuilder().File("noise.bin", Noise(20000, 7)).Bytes())};
    c.answer = Answer::Accept;
    c.status = UPDATE_ERR_INSTALL;
    c.requests = {{"/version.xml", 1}, {"/test/0.7z", 1}};
    c.offered = true;
    c.testGamePath = true;
    c.installedAfter = 5;
    c.testInstalledAfter = 0;
    cases.push_back(c);
  }
  return cases;
}

void PrintTo(const WorkerCase& c, std::ostream* os) { *os << c.name; }

class UpdateWorkerTest : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(UpdateWorkerTest, EndsWithTheStatusAndTheFilesExpected) {
  const WorkerCase& c = GetParam();
  WorkerRig rig;
  if (c.installed) rig.Install(kInstall, *c.installed);
  if (c.testInstalled) rig.Install(kTest, *c.testInstalled);
  rig.server.SetBody("/version.xml", c.rawServerManifest.empty() ? c.server.Xml() : c.rawServerManifest);
  for (const PackageRoute& route : c.packages) {
    const std::string body = route.code ? Package(*route.code) : route.rawBody;
    ASSERT_FALSE(body.empty());
    rig.server.SetBody(route.path, body);
  }

  UpdateApp app(rig.platform);
  ASSERT_EQ(app.strAppPath, kInstall);
  const RunResult r = RunToEnd(app, c.answer);

  EXPECT_EQ(r.status, c.status);
  ExpectProgressHistory(r);
  if (c.progressOnlyDecides) {
    for (int32_t p : r.history) EXPECT_TRUE(p <= 1000 || p == kProgressDone) << p;
  }
  EXPECT_EQ(r.offered, c.offered);
  EXPECT_EQ(app.GetGamePath(), c.testGamePath ? kTest : kInstall);

  std::map<std::string, int> requests;
  for (const TestHttpServer::LoggedRequest& request : rig.server.Log()) ++requests[request.path];
  EXPECT_EQ(requests, c.requests);

  EXPECT_EQ(rig.ManifestCode(kInstall), c.installedAfter);
  EXPECT_EQ(rig.ManifestCode(kTest), c.testInstalledAfter);
  for (const std::string& path : c.present) EXPECT_TRUE(rig.machine.Exists(path)) << path;
  for (const std::string& path : c.absent) EXPECT_FALSE(rig.machine.Exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Runs, UpdateWorkerTest, ::testing::ValuesIn(WorkerCases()),
                         [](const ::testing::TestParamInfo<WorkerCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------

TEST(UpdateWorker, PackageWithAnotherVersionIsFetchedAgainNextRun) {
  WorkerRig rig;
  rig.Install(kInstall, 3);
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  rig.server.SetBody("/full/5/vesk_5.7z", Package(4));
  {
    UpdateApp app(rig.platform);
    EXPECT_EQ(RunToEnd(app).status, UPDATE_ERR_INSTALL);
  }
  // The server has fixed its package: the next run sees nothing installed and fetches it.
  rig.server.SetBody("/full/5/vesk_5.7z", Package(5));
  UpdateApp app(rig.platform);
  EXPECT_EQ(RunToEnd(app).status, UPDATE_OK);
  EXPECT_EQ(rig.server.RequestCount("/full/5/vesk_5.7z"), 2);
  EXPECT_EQ(rig.ManifestCode(kInstall), 5u);
}

TEST(UpdateWorker, ConfigurationErrorsTouchNothing) {
  const struct {
    const char* name;
    const char* keys;
    const char* trace;  // the line that says what is wrong, or nullptr
  } cases[] = {
      {"no package format", "version_url=http://127.0.0.1:1/version.xml\n", nullptr},
      {"no version address", "package_url_format=http://127.0.0.1:1/%d.7z\n", nullptr},
      {"empty values", "version_url=\npackage_url_format=\n", nullptr},
      // A key that does not parse would make every token mismatch and, with buldleCheck, the
      // whole game be fetched again on every start.
      {"malformed token key",
       "version_url=http://127.0.0.1:1/version.xml\npackage_url_format=http://127.0.0.1:1/%d.7z\n"
       "bundle_token_key=5ac319e74\n",
       "UpdateApp setting bundle_token_key is malformed (10 hexadecimal digits expected)"},
  };
  for (const auto& c : cases) {
    WorkerRig rig;
    rig.WriteSettings(std::string("[vorbek]\n") + c.keys);
    UpdateApp app(rig.platform);
    const RunResult r = RunToEnd(app);
    EXPECT_EQ(r.status, UPDATE_ERR_CONFIG) << c.name;
    ExpectProgressHistory(r);
    EXPECT_EQ(rig.server.TotalRequests(), 0) << c.name;
    EXPECT_FALSE(rig.machine.Exists(kDownload)) << c.name;
    const std::vector<std::string> trace = rig.platform.Trace();
    if (c.trace != nullptr) {
      EXPECT_NE(std::find(trace.begin(), trace.end(), c.trace), trace.end()) << c.name;
    }
  }
}

// A well-formed key is used, an absent one is the built-in one: neither stops the run.
TEST(UpdateWorker, TokenKeySettingThatParsesIsNoError) {
  for (const char* key : {"", "bundle_token_key=0102030405\n", "bundle_token_key=\n"}) {
    WorkerRig rig;
    rig.WriteSettings(rig.DefaultSettings() + key);
    rig.server.SetBody("/version.xml", Manifest(5).Xml());
    rig.server.SetBody("/full/5/vesk_5.7z", Package(5));
    UpdateApp app(rig.platform);
    EXPECT_EQ(RunToEnd(app).status, UPDATE_OK) << key;
  }
}

// A package made on another machine names the installed files in another letter case: it must
// update them in place, as Windows does, and leave no second copy or second folder behind.
TEST(UpdateWorker, IncrementalPackageWithNamesInAnotherCaseUpdatesTheInstalledFiles) {
  WorkerRig rig;
  rig.Install(kInstall, 7);
  ServerManifest server = Manifest(8);
  server.inc = 8;
  rig.server.SetBody("/version.xml", server.Xml());
  SevenZipBuilder b;
  b.File("VERSION.XML", InstalledManifest(8));
  b.File("VORBEK.EXE", "build 8 exe");
  b.Dir("VORBEK_DATA");
  b.File("vorbek_data/managed/unityengine.dll", "build 8 engine");
  b.File("Vorbek_Data/MANAGED/Assembly-CSharp.DLL", "build 8 game");
  b.File("vorbek_data/StreamingAssets/level.bin", Noise(24 * 1024, 8));
  rig.server.SetBody("/inc/8.7z", b.Bytes());

  UpdateApp app(rig.platform);
  EXPECT_EQ(RunToEnd(app).status, UPDATE_OK);
  EXPECT_EQ(rig.server.RequestCount("/inc/8.7z"), 1);
  EXPECT_EQ(rig.ManifestCode(kInstall), 8u);

  // One of each name, in the case it had; the files hold the new build.
  auto names = [&](const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(rig.machine.Host(dir))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(kInstall), (std::vector<std::string>{"temp", "test", "version.xml", "vorbek.exe", "vorbek_Data"}));
  EXPECT_EQ(names(kInstall + "vorbek_Data"), (std::vector<std::string>{"Managed", "Mono", "StreamingAssets"}));
  EXPECT_EQ(names(kInstall + "vorbek_Data\\Managed"),
            (std::vector<std::string>{"Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll", "UnityEngine.Networking.dll",
                                      "UnityEngine.UI.dll", "UnityEngine.dll"}));
  EXPECT_EQ(rig.machine.ReadFile(kInstall + "vorbek.exe"), "build 8 exe");
  EXPECT_EQ(rig.machine.ReadFile(kInstall + "vorbek_Data\\Managed\\UnityEngine.dll"), "build 8 engine");
  EXPECT_EQ(rig.machine.ReadFile(kInstall + "vorbek_Data\\Managed\\Assembly-CSharp.dll"), "build 8 game");
}

TEST(UpdateWorker, UnexpandablePackageFormatEndsWithoutPackageTraffic) {
  const char* const formats[] = {"/p/%s.7z", "/p/%d/%d/%d.7z", "/p/%n.7z"};
  for (const char* format : formats) {
    WorkerRig rig;
    rig.WriteSettings("[vorbek]\nversion_url=" + rig.server.Url("/version.xml") +
                      "\npackage_url_format=" + rig.server.Url(format) + "\n");
    rig.server.SetBody("/version.xml", Manifest(5).Xml());
    UpdateApp app(rig.platform);
    EXPECT_EQ(RunToEnd(app).status, UPDATE_ERR_PACKAGE) << format;
    EXPECT_EQ(rig.server.TotalRequests(), 1) << format;  // the manifest only
    EXPECT_FALSE(rig.machine.Exists(kDownload + "vesk.7z")) << format;
  }
}

TEST(UpdateWorker, ManifestTransferFailureDeletesTheManifestFile) {
  WorkerRig rig;
  const std::string url = rig.server.Url("/version.xml");
  rig.server.Stop();  // the port now refuses connections
  rig.WriteSettings("[vorbek]\nversion_url=" + url + "\npackage_url_format=" + url + "%d\n");
  UpdateApp app(rig.platform);
  const RunResult r = RunToEnd(app);
  EXPECT_EQ(r.status, UPDATE_ERR_VERSION);
  ExpectProgressHistory(r);
  EXPECT_TRUE(rig.machine.Exists(kDownload));
  EXPECT_FALSE(rig.machine.Exists(kDownload + "version.xml"));
}

TEST(UpdateWorker, ConfiguredDownloadFolderIsUsedAsGiven) {
  WorkerRig rig;
  ASSERT_TRUE(rig.machine.WriteFile("C:\\dl\\keep.txt", "x"));
  rig.WriteSettings(rig.DefaultSettings() + "download_path=C:\\dl\\\n");
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  rig.server.SetBody("/full/5/vesk_5.7z", Package(5));
  UpdateApp app(rig.platform);
  EXPECT_EQ(RunToEnd(app).status, UPDATE_OK);
  EXPECT_FALSE(rig.machine.Exists(kDownload));  // no temp folder made
  EXPECT_FALSE(rig.machine.Exists("C:\\dl\\vesk.7z"));
  EXPECT_TRUE(rig.machine.Exists("C:\\dl\\keep.txt"));

  // A configured folder that does not exist fails at the manifest.
  rig.WriteSettings(rig.DefaultSettings() + "download_path=C:\\missing\\\n");
  UpdateApp again(rig.platform);
  EXPECT_EQ(RunToEnd(again).status, UPDATE_ERR_VERSION);
  EXPECT_EQ(rig.server.RequestCount("/version.xml"), 1);
}

// A user name outside ASCII on Windows 10 without a second installation: wide-path mode, and the
// whole run works on the wide paths.
TEST(UpdateWorker, WidePathModeInstallsUnderTheNonAsciiFolder) {
  FakeMachineOptions options;
  options.modulePath = "C:\\games\\vorbekLoader\\vorbekLoader";
  options.appDataPath = plat::Utf8ToAnsi("C:\\Users\\张三\\AppData\\Roaming");
  WorkerRig rig(options);
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  rig.server.SetBody("/full/5/vesk_5.7z", Package(5));

  UpdateApp app(rig.platform);
  ASSERT_TRUE(app.m_bUseW);
  const std::string dir = "C:\\Users\\张三\\AppData\\Roaming\\TivoranVORBEK\\";
  EXPECT_EQ(plat::WideToUtf8(app.wstrAppPath), dir);
  const RunResult r = RunToEnd(app);
  EXPECT_EQ(r.status, UPDATE_OK);
  ExpectProgressHistory(r);
  const std::string hostDir = rig.machine.root() + "/C/Users/张三/AppData/Roaming/TivoranVORBEK/";
  EXPECT_TRUE(HostPathExists(hostDir + "vorbek_Data/Managed/UnityEngine.dll"));
  EXPECT_TRUE(HostPathExists(hostDir + "temp"));
  EXPECT_FALSE(HostPathExists(hostDir + "temp/vesk.7z"));
  EXPECT_NE(ReadHostFile(hostDir + "version.xml").find("<bundleVersionCode>5<"), std::string::npos);
}

// The wide base cannot be created: the game moves to the fixed drive, and the narrow path the
// game is started from moves with it.
TEST(UpdateWorker, WidePathFallbackStartsTheGameWhereItWasInstalled) {
  FakeMachineOptions options;
  options.modulePath = "C:\\games\\vorbekLoader\\vorbekLoader";
  WorkerRig rig(options);
  rig.WriteSettings(rig.DefaultSettings() + plat::Utf8ToAnsi("app_path=C:\\缺少\\目录\\\n"));
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  rig.server.SetBody("/full/5/vesk_5.7z", Package(5));

  UpdateApp app(rig.platform);
  ASSERT_TRUE(app.m_bUseW);
  EXPECT_EQ(plat::WideToUtf8(app.wstrAppPath), "D:\\TivoranVORBEK\\");
  EXPECT_EQ(RunToEnd(app).status, UPDATE_OK);
  // The loader starts "<GetGamePath()>vorbek.exe".
  EXPECT_EQ(app.GetGamePath(), "D:\\TivoranVORBEK\\");
  EXPECT_TRUE(rig.machine.Exists(app.GetGamePath() + "vorbek.exe"));
}

// A stand-in for the game: a copy of sleep named "vorbek.exe", ended by the destructor.
class RunningGame {
 public:
  explicit RunningGame(FakeMachine& machine) {
    EXPECT_TRUE(machine.InstallProgram("C:\\stand-in\\vorbek.exe", "/bin/sleep"));
    const std::string program = machine.Host("C:\\stand-in\\vorbek.exe");
    char seconds[] = "30";
    char* argv[] = {const_cast<char*>(program.c_str()), seconds, nullptr};
    started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) == 0;
  }
  ~RunningGame() {
    if (!started_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return started_; }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
};

TEST(UpdateWorker, RunningGameStopsTheRunBeforeAnyTraffic) {
  WorkerRig rig;
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  RunningGame game(rig.machine);
  ASSERT_TRUE(game.started());
  // The process list shows the new process once exec has happened.
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(rig.platform.ListProcessNames(&names));
    if (std::find(names.begin(), names.end(), "vorbek.exe") != names.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  UpdateApp app(rig.platform);
  EXPECT_EQ(RunToEnd(app).status, UPDATE_ERR_GAME_RUNNING);
  EXPECT_EQ(rig.server.TotalRequests(), 0);
  EXPECT_FALSE(rig.machine.Exists(kDownload));
}

// ---------------------------------------------------------------------------------------------
// The thread hand-shake.

TEST(UpdateWorker, StartIsRefusedWhileARunIsUnderWay) {
  WorkerRig rig;
  // The manifest transfer waits until the test lets it go on.
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  TestHttpServer::Response manifest;
  manifest.body = Manifest(5).Xml();
  manifest.pieceSize = 16;
  manifest.beforePiece = [&](size_t sent) {
    if (sent == 0) return;
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
  };
  rig.server.Set("/version.xml", manifest);
  rig.server.SetBody("/full/5/vesk_5.7z", Package(5));

  UpdateApp app(rig.platform);
  EXPECT_TRUE(app.IsFinished());  // no thread yet
  ASSERT_TRUE(app.Start());
  EXPECT_FALSE(app.IsFinished());
  // Nobody has polled yet, so the progress still reads 0: the run is under way all the same.
  EXPECT_FALSE(app.Start());
  for (int i = 0; i < 3000 && app.GetProgress() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const int32_t during = app.GetProgress();
  EXPECT_GT(during, 0);
  EXPECT_LT(during, kProgressDone);
  EXPECT_FALSE(app.Start());
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  cv.notify_all();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(app.GetProgress() == kProgressDone && app.IsFinished()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(app.m_nResult.load(), UPDATE_OK);
  EXPECT_EQ(rig.server.RequestCount("/full/5/vesk_5.7z"), 1);

  // After the end a new run may start; it starts from 0 again, not from the old 10000.
  rig.server.SetBody("/version.xml", Manifest(5).Xml());
  const RunResult second = RunToEnd(app);
  EXPECT_EQ(second.status, UPDATE_OK);
  EXPECT_LT(second.history.front(), kProgressDone);
  EXPECT_EQ(rig.server.RequestCount("/full/5/vesk_5.7z"), 1);  // installed now: accepted
}

TEST(UpdateWorker, StartWithProgressBetweenEndsIsRefused) {
  WorkerRig rig;
  UpdateApp app(rig.platform);
  app.m_nProgress = 5000;
  EXPECT_FALSE(app.Start());
  EXPECT_TRUE(app.IsFinished());
  EXPECT_EQ(rig.server.TotalRequests(), 0);
}

TEST(UpdateWorker, GetProgressNeverUndoesTheEnd) {
  WorkerRig rig;
  UpdateApp app(rig.platform);
  const struct {
    int32_t version, package, extract, progress, expected;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {10000, 0, 0, 0, 1000},
      {10000, 5000, 0, 1000, 5000},
      {10000, 10000, 9999, 9000, 9999},   // each term truncates on its own
      {9999, 9999, 9999, 0, 999 + 7999 + 999},
      {10000, 10000, 10000, 9000, 9999},        // only Finish says "ended"
      {0, 0, 0, kProgressDone, kProgressDone},  // published end stays
  };
  for (const auto& c : cases) {
    app.m_nVersionProgress = c.version;
    app.m_nPackageProgress = c.package;
    app.m_nExtractProgress = c.extract;
    app.m_nProgress = c.progress;
    EXPECT_EQ(app.GetProgress(), c.expected);
    EXPECT_EQ(app.m_nProgress.load(), c.expected);
  }
}

// The user-interface side reads and answers while the worker waits; destroying the engine while
// it still waits gives the run up without touching any file.
TEST(UpdateWorker, DestroyedWhileWaitingForTheAnswer) {
  WorkerRig rig;
  rig.Install(kInstall, 5);
  ServerManifest m = Manifest(5);
  m.test = 6;
  rig.server.SetBody("/version.xml", m.Xml());
  rig.server.SetBody("/test/6.7z", Package(6));
  {
    UpdateApp app(rig.platform);
    ASSERT_TRUE(app.Start());
    for (int i = 0; i < 5000 && app.m_nTestAnswer.load() != -1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(app.m_nTestAnswer.load(), -1);
    EXPECT_TRUE(app.m_bTestOffered.load());
    EXPECT_EQ(app.GetGamePath(), kTest);
    EXPECT_FALSE(app.IsFinished());
  }
  EXPECT_EQ(rig.server.RequestCount("/test/6.7z"), 0);
  EXPECT_FALSE(rig.machine.Exists(kTest + "version.xml"));
  EXPECT_EQ(rig.ManifestCode(kInstall), 5u);
}

}  // namespace
