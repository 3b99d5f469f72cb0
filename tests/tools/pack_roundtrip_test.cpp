// A build packed by vorbek-pack, served on 127.0.0.1, installed by the update engine and
// checked by the loader's own token code on the next runs: accepted while the DLLs are those
// of the build, rejected (and reinstalled) once one of them changes; then the next version
// arrives as the incremental package.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/update_status.h"
#include "loader/update/update_app.h"
#include "loader/update/version_manifest.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/game_build.h"
#include "tools/vorbek-pack/pack_job.h"

namespace {

constexpr char kInstall[] = "D:\\games\\TivoranVORBEK\\";

// One loader run on the fake machine; the result code, or 1 when the run did not end in time.
// A test offer is answered with acceptTest; *gamePath receives GetGamePath() when given.
int32_t RunUpdate(plat::IPlatform& platform, bool acceptTest = false,
                  std::string* gamePath = nullptr) {
  UpdateApp app(platform);
  if (!app.Start()) return 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!app.IsFinished() && std::chrono::steady_clock::now() < deadline) {
    if (app.m_nTestAnswer.load() == -1) app.AnswerTestOffer(acceptTest);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (gamePath) *gamePath = app.GetGamePath();
  return app.IsFinished() ? app.m_nResult.load() : 1;
}

// Serves every file of the server folder under prefix.
void Publish(TestHttpServer* server, const std::string& folder,
             const std::string& prefix = "/update/") {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    server->SetFile(prefix + entry.path().filename().string(), entry.path().string());
  }
}

// A loader's settings as the operator writes them once: the lines a release printed.
std::string SettingsFromRelease(const PackResult& release) {
  std::string ini = "[vorbek]\napp_path=D:\\games\\\n";
  for (const SettingLine& line : release.settings) ini += line.key + "=" + line.value + "\n";
  return ini;
}

std::string Settings(const TestHttpServer& server, const std::string& extra) {
  const std::string base = server.Url("/update/");
  return "[vorbek]\napp_path=D:\\games\\\nversion_url=" + base + "version.xml\n" +
         "package_url_format=" + base + "vorbek_%d.7z\n" + "package_inc_url_format=" + base +
         "vorbek_inc_%d.7z\n" + extra;
}

std::map<std::string, std::string> Installed(FakeMachine& machine) {
  auto tree = ReadTree(machine.Host(kInstall));
  // What the loader adds beside the game files.
  tree.erase("version.xml");
  tree.erase("vorbek_Data/BundleToken.txt");
  tree.erase("temp/version.xml");
  return tree;
}

}  // namespace

TEST(PackRoundTrip, InstalledBuildIsAcceptedUntilADllChangesThenUpdatedIncrementally) {
  TempDir tmp;
  const auto v1 = GameBuildFiles(1), v2 = GameBuildFiles(2);
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), v1));
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build2"), v2));
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  FakeMachine machine;
  QuietMachine quiet(machine);

  // The folder's address holds a blank; the loader is configured once, from the lines the
  // first release printed (a release without an incremental package).
  PackOptions o;
  o.buildDir = tmp.Sub("build1");
  o.versionCode = 1;
  o.outDir = tmp.Sub("server");
  o.baseUrl = server.Url("/up date/");
  PackResult packed;
  std::string error;
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &packed, &error)) << error;
  ASSERT_TRUE(machine.WriteSettings(SettingsFromRelease(packed)));
  Publish(&server, o.outDir, "/up date/");

  // First run: nothing installed, the full package is fetched and unpacked.
  EXPECT_EQ(RunUpdate(quiet), UPDATE_OK);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_1.7z"), 1);
  EXPECT_EQ(Installed(machine), v1);

  // Next run: up to date, the token of the installation equals the server's, no download.
  EXPECT_EQ(RunUpdate(quiet), UPDATE_OK);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_1.7z"), 1);
  EXPECT_EQ(machine.ReadFile(std::string(kInstall) + "vorbek_Data\\BundleToken.txt"),
            packed.bundleToken);

  // One DLL changed on the player's disk: the token differs, buldleCheck rejects the
  // installation and the package is fetched again, restoring the file.
  const std::string dll = std::string(kInstall) + "vorbek_Data\\Plugins\\brask_pc_helper.dll";
  ASSERT_TRUE(machine.WriteFile(dll, "patched by someone"));
  EXPECT_EQ(RunUpdate(quiet), UPDATE_OK);
  EXPECT_NE(machine.ReadFile(std::string(kInstall) + "vorbek_Data\\BundleToken.txt"),
            packed.bundleToken);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_1.7z"), 2);
  EXPECT_EQ(machine.ReadFile(dll), v1.at("vorbek_Data/Plugins/brask_pc_helper.dll"));

  // Version 2 with an incremental package: the step from 1 takes it, and the result is
  // version 2's files plus the file version 2 no longer has (the loader never deletes).
  o.buildDir = tmp.Sub("build2");
  o.versionCode = 2;
  o.prevBuildDir = tmp.Sub("build1");
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &packed, &error)) << error;
  Publish(&server, o.outDir, "/up date/");
  EXPECT_EQ(RunUpdate(quiet), UPDATE_OK);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_inc_2.7z"), 1);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_2.7z"), 0);
  auto expected = v2;
  expected["vorbek_Data/intro.txt"] = v1.at("vorbek_Data/intro.txt");
  EXPECT_EQ(Installed(machine), expected);
  EXPECT_EQ(ParseVersionManifest(machine.platform(), std::string(kInstall) + "version.xml",
                                 nullptr),
            2u);

  // And version 2 is accepted as it stands.
  EXPECT_EQ(RunUpdate(quiet), UPDATE_OK);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_inc_2.7z"), 1);
  EXPECT_EQ(server.RequestCount("/up date/vorbek_2.7z"), 0);
}

TEST(PackRoundTrip, TokenKeyMustMatchBetweenToolAndLoader) {
  struct Case {
    const char* what;
    bool packWithKey;      // vorbek-pack --token-key 0a1b2c3d4e
    const char* setting;   // the loader's bundle_token_key line
    bool accepted;
  } cases[] = {
      {"both built-in", false, "", true},
      {"both the same key", true, "bundle_token_key=0a1b2c3d4e\n", true},
      {"key only in the tool", true, "", false},
      {"key only in the loader", false, "bundle_token_key=0a1b2c3d4e\n", false},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ASSERT_TRUE(WriteGameBuild(tmp.Sub("build"), GameBuildFiles(1)));
    TestHttpServer server;
    ASSERT_TRUE(server.ok());
    FakeMachine machine;
    QuietMachine quiet(machine);
    ASSERT_TRUE(machine.WriteSettings(Settings(server, c.setting)));
    PackOptions o;
    o.buildDir = tmp.Sub("build");
    o.versionCode = 1;
    o.outDir = tmp.Sub("server");
    if (c.packWithKey) o.tokenKey = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e};
    PackResult packed;
    std::string error;
    ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &packed, &error)) << error;
    Publish(&server, o.outDir);

    EXPECT_EQ(RunUpdate(quiet), UPDATE_OK) << c.what;
    EXPECT_EQ(RunUpdate(quiet), UPDATE_OK) << c.what;
    // Accepted: one download in all; rejected: the second run fetched the package again.
    EXPECT_EQ(server.RequestCount("/update/vorbek_1.7z"), c.accepted ? 1 : 2) << c.what;
  }
}

TEST(PackRoundTrip, TestPackageIsInstalledIntoTheTestFolderAndCheckedWithTheOneToken) {
  // The manifest carries one bundle token, that of the main build: a test build with the same
  // four DLLs is accepted on the next start, one with other DLLs is reinstalled every time.
  struct Case {
    const char* what;
    bool sameDlls;
  } cases[] = {{"same DLLs", true}, {"other DLLs", false}};
  for (const Case& c : cases) {
    TempDir tmp;
    auto test = GameBuildFiles(1);
    test["vorbek_Data/level0"] = "test level";
    if (!c.sameDlls) test["vorbek_Data/Managed/Assembly-CSharp.dll"] = "test game code";
    ASSERT_TRUE(WriteGameBuild(tmp.Sub("build"), GameBuildFiles(1)));
    ASSERT_TRUE(WriteGameBuild(tmp.Sub("test"), test));
    TestHttpServer server;
    ASSERT_TRUE(server.ok());
    FakeMachine machine;
    QuietMachine quiet(machine);
    ASSERT_TRUE(machine.WriteSettings(
        Settings(server, "package_test_url_format=" + server.Url("/update/") +
                             "vorbek_test_%d.7z\n")));
    PackOptions o;
    o.buildDir = tmp.Sub("build");
    o.versionCode = 1;
    o.testBuildDir = tmp.Sub("test");
    o.testVersionCode = 2;
    o.outDir = tmp.Sub("server");
    PackResult packed;
    std::string error;
    ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &packed, &error)) << error;
    EXPECT_EQ(packed.testBundleToken == packed.bundleToken, c.sameDlls) << c.what;
    bool warned = false;
    for (const std::string& w : packed.warnings) warned |= w.find("bundle token") != std::string::npos;
    EXPECT_EQ(warned, !c.sameDlls) << c.what;
    Publish(&server, o.outDir);

    std::string gamePath;
    EXPECT_EQ(RunUpdate(quiet, true, &gamePath), UPDATE_OK) << c.what;
    EXPECT_EQ(gamePath, std::string(kInstall) + "test\\") << c.what;
    EXPECT_EQ(ReadTree(machine.Host(std::string(kInstall) + "test")).at("vorbek_Data/level0"),
              "test level")
        << c.what;
    EXPECT_EQ(RunUpdate(quiet, true, &gamePath), UPDATE_OK) << c.what;
    EXPECT_EQ(server.RequestCount("/update/vorbek_test_2.7z"), c.sameDlls ? 1 : 2) << c.what;
    EXPECT_EQ(server.RequestCount("/update/vorbek_1.7z"), 0) << c.what;
  }
}
