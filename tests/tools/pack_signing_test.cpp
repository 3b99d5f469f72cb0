// Signed server folders: vorbek-pack's keygen, --sign-key and verify as an operator runs them,
// and the round trip into the update engine configured with the printed update_key (a real
// HTTP server on 127.0.0.1, a fake machine).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/sha256.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/update_app.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/game_build.h"
#include "tools/vorbek-pack/pack_cli.h"
#include "tools/vorbek-pack/manifest_signing.h"
#include "tools/vorbek-pack/pack_job.h"
#include "tools/vorbek-pack/sign_commands.h"
#include "tools/vorbek-pack/signing_key.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;  // stdout only
};

// Runs vorbek-pack with arguments already quoted for the shell; stderr is dropped.
ProgramRun RunPack(const std::string& args) {
  ProgramRun run;
  const std::string command = std::string("'") + VORBEK_PACK_PATH + "' " + args + " 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// keygen into dir; the update_key value it printed, or empty.
std::string Keygen(const std::string& dir) {
  const ProgramRun run = RunPack("keygen --out " + Quote(dir));
  if (run.status != 0 || run.out.rfind("update_key=", 0) != 0 || run.out.back() != '\n') return {};
  return run.out.substr(11, run.out.size() - 12);
}

struct Outcome {
  int32_t status = 1;
  TrustCheck failed = TrustCheck::None;
};

Outcome RunUpdate(plat::IPlatform& platform) {
  UpdateApp app(platform);
  Outcome o;
  if (!app.Start()) return o;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!app.IsFinished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!app.IsFinished()) return o;
  o.status = app.m_nResult.load();
  o.failed = app.FailedCheck();
  return o;
}

void Publish(TestHttpServer* server, const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    server->SetFile("/update/" + entry.path().filename().string(), entry.path().string());
  }
}

PackOptions Options(const TempDir& tmp, const std::string& build, int32_t version) {
  PackOptions o;
  o.buildDir = tmp.Sub(build);
  o.versionCode = version;
  o.outDir = tmp.Sub("server");
  return o;
}

}  // namespace

TEST(PackKeygen, WritesAPrivateKeyOnceAndPrintsTheSettingLine) {
  TempDir tmp;
  const std::string key = Keygen(tmp.Sub("keys"));
  ASSERT_EQ(key.size(), 44u) << key;
  const std::string file = tmp.Sub("keys/update-signing.key");
  const std::string pem = ReadHostFile(file);
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second keygen into the same folder must not replace the key every loader trusts.
  const ProgramRun again = RunPack("keygen --out " + Quote(tmp.Sub("keys")));
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadHostFile(file), pem);
  // Another key each time.
  EXPECT_NE(Keygen(tmp.Sub("other")), key);

  EXPECT_EQ(RunPack("keygen").status, 2);
  EXPECT_EQ(RunPack("keygen --out").status, 2);
  EXPECT_EQ(RunPack("keygen --out " + Quote(tmp.Sub("x")) + " --force").status, 2);
}

// keygen -> pack --sign-key -> verify -> the engine with the printed update_key; then what a
// tampered folder looks like to verify and to the engine.
TEST(PackSigning, RoundTripIntoTheEngine) {
  TempDir tmp;
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), GameBuildFiles(1)));
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build2"), GameBuildFiles(2)));
  const std::string key = Keygen(tmp.Sub("keys"));
  ASSERT_FALSE(key.empty());
  const std::string keyFile = Quote(tmp.Sub("keys/update-signing.key"));
  const std::string server = Quote(tmp.Sub("server"));

  const ProgramRun pack = RunPack("--build " + Quote(tmp.Sub("build1")) + " --version 1 --out " + server +
                                  " --sign-key " + keyFile + " --valid-days 30");
  ASSERT_EQ(pack.status, 0) << pack.out;
  EXPECT_NE(pack.out.find("update_key=" + key + "\n"), std::string::npos) << pack.out;
  const std::string manifest = ReadHostFile(tmp.Sub("server/version.xml"));
  const ManifestTrust trust = ReadManifestTrust(manifest);
  const std::string package = ReadHostFile(tmp.Sub("server/vorbek_1.7z"));
  EXPECT_EQ(trust.full.size, package.size());
  EXPECT_EQ(trust.full.sha256, Sha256Hex(package));
  ASSERT_TRUE(trust.signedAt.has_value());
  EXPECT_EQ(trust.expiresAt, *trust.signedAt + 30u * 86400u);

  const ProgramRun verify = RunPack("verify " + server + " --key " + key);
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_NE(verify.out.find("full package vorbek_1.7z: " + std::to_string(package.size()) + " bytes, SHA-256 matches"),
            std::string::npos)
      << verify.out;

  TestHttpServer http;
  ASSERT_TRUE(http.ok());
  Publish(&http, tmp.Sub("server"));
  FakeMachine machine;
  QuietMachine quiet(machine);
  const std::string base = http.Url("/update/");
  ASSERT_TRUE(machine.WriteSettings("[vorbek]\napp_path=D:\\games\\\nversion_url=" + base +
                                    "version.xml\npackage_url_format=" + base + "vorbek_%d.7z\npackage_inc_url_format=" +
                                    base + "vorbek_inc_%d.7z\nupdate_key=" + key + "\n"));
  Outcome o = RunUpdate(quiet);
  EXPECT_EQ(o.status, UPDATE_OK) << TrustCheckText(o.failed);
  EXPECT_EQ(http.RequestCount("/update/version.xml.sig"), 1);
  EXPECT_EQ(http.RequestCount("/update/vorbek_1.7z"), 1);

  // Version 2 with its incremental package, signed in the same folder: the step takes the
  // incremental package, held to its own digest.
  ASSERT_EQ(RunPack("--build " + Quote(tmp.Sub("build2")) + " --version 2 --prev-build " + Quote(tmp.Sub("build1")) +
                    " --out " + server + " --sign-key " + keyFile)
                .status,
            0);
  EXPECT_EQ(RunPack("verify " + server + " --key update_key=" + key).status, 0);
  Publish(&http, tmp.Sub("server"));
  o = RunUpdate(quiet);
  EXPECT_EQ(o.status, UPDATE_OK) << TrustCheckText(o.failed);
  EXPECT_EQ(http.RequestCount("/update/vorbek_inc_2.7z"), 1);
  EXPECT_EQ(http.RequestCount("/update/vorbek_2.7z"), 0);

  // A folder tampered with after signing: verify and the engine both refuse it.
  const std::string changed = ReadHostFile(tmp.Sub("server/version.xml")) + "<!-- -->";
  ASSERT_TRUE(WriteHostFile(tmp.Sub("server/version.xml"), changed));
  const ProgramRun tampered = RunPack("verify " + server + " --key " + key);
  EXPECT_EQ(tampered.status, 1);
  EXPECT_NE(tampered.out.find("signature: FAILED: version.xml.sig does not verify"), std::string::npos) << tampered.out;
  ASSERT_TRUE(machine.WriteFile("D:\\games\\TivoranVORBEK\\version.xml", "lost"));
  Publish(&http, tmp.Sub("server"));
  o = RunUpdate(quiet);
  EXPECT_EQ(o.status, UPDATE_ERR_VERSION);
  EXPECT_EQ(o.failed, TrustCheck::SignatureWrong);

  // Another operator's key does not verify the folder.
  const std::string stranger = Keygen(tmp.Sub("stranger"));
  ASSERT_TRUE(WriteHostFile(tmp.Sub("server/version.xml"), changed.substr(0, changed.size() - 8)));
  EXPECT_EQ(RunPack("verify " + server + " --key " + key).status, 0);
  EXPECT_EQ(RunPack("verify " + server + " --key " + stranger).status, 1);
  EXPECT_EQ(RunPack("verify " + server + " --key " + stranger + "," + key).status, 0);
  // A package changed after signing.
  ASSERT_TRUE(WriteHostFile(tmp.Sub("server/vorbek_inc_2.7z"), "not the package"));
  const ProgramRun changedPackage = RunPack("verify " + server + " --key " + key);
  EXPECT_EQ(changedPackage.status, 1);
  EXPECT_NE(changedPackage.out.find("incremental package vorbek_inc_2.7z: FAILED"), std::string::npos)
      << changedPackage.out;
  EXPECT_EQ(RunPack("verify " + server).status, 2);
  EXPECT_EQ(RunPack("verify " + server + " --key nonsense").status, 2);
}

TEST(PackSigning, KeyProblemsAreRefusedBeforeAnythingIsWritten) {
  TempDir tmp;
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), GameBuildFiles(1)));
  ASSERT_FALSE(Keygen(tmp.Sub("keys")).empty());
  ASSERT_TRUE(WriteHostFile(tmp.Sub("not-a-key.pem"), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
  // An RSA key is a PEM private key, but not one the loaders can check.
  ASSERT_EQ(std::system(("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                         Quote(tmp.Sub("rsa.pem")) + " 2>/dev/null").c_str()),
            0);
  const struct {
    const char* what;
    std::string keyFile;
    int32_t validDays;
    const char* errorPart;
  } cases[] = {
      {"no key file", tmp.Sub("missing.key"), 0, "cannot read"},
      {"not a key", tmp.Sub("not-a-key.pem"), 0, "not an unencrypted PEM"},
      {"not Ed25519", tmp.Sub("rsa.pem"), 0, "not an Ed25519 key"},
      {"expiry without a key", "", 7, "--valid-days needs --sign-key"},
      {"key in the server folder", tmp.Sub("server/update-signing.key"), 0, "must not lie inside"},
      {"key in the build", tmp.Sub("build1/update-signing.key"), 0, "must not lie inside"},
  };
  for (const auto& c : cases) {
    PackOptions o = Options(tmp, "build1", 1);
    o.signKeyFile = c.keyFile;
    o.validDays = c.validDays;
    if (c.keyFile.find("/server/") != std::string::npos || c.keyFile.find("/build1/") != std::string::npos) {
      ASSERT_TRUE(WriteHostFile(c.keyFile, ReadHostFile(tmp.Sub("keys/update-signing.key"))));
    }
    PackResult r;
    std::string error;
    EXPECT_FALSE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << c.what;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(HostPathExists(tmp.Sub("server/version.xml"))) << c.what;
    EXPECT_FALSE(HostPathExists(tmp.Sub("server/vorbek_1.7z"))) << c.what;
    std::filesystem::remove_all(tmp.Sub("server"));
    std::filesystem::remove(tmp.Sub("build1/update-signing.key"));
  }

  PackCommandLine line;
  std::string error;
  EXPECT_EQ(ParsePackArgs({"--build", "b", "--release", "3", "--out", "o", "--sign-key", "k", "--valid-days", "30"},
                          &line, &error),
            ParseOutcome::Run)
      << error;
  EXPECT_EQ(line.job.signKeyFile, "k");
  EXPECT_EQ(line.job.validDays, 30);
  for (const char* days : {"0", "-1", "36501", "7d"}) {
    EXPECT_EQ(ParsePackArgs({"--build", "b", "--release", "3", "--out", "o", "--valid-days", days}, &line, &error),
              ParseOutcome::UsageError)
        << days;
  }
}

// Packing without a key after a signed release: the old signature would only ever fail.
TEST(PackSigning, UnsignedReleaseRemovesAnOldSignature) {
  TempDir tmp;
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), GameBuildFiles(1)));
  ASSERT_FALSE(Keygen(tmp.Sub("keys")).empty());
  PackOptions o = Options(tmp, "build1", 1);
  o.signKeyFile = tmp.Sub("keys/update-signing.key");
  PackResult r;
  std::string error;
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << error;
  EXPECT_TRUE(r.manifestSigned);
  EXPECT_TRUE(HostPathExists(tmp.Sub("server/version.xml.sig")));
  EXPECT_NE(r.manifestXml.find("<signedAt>"), std::string::npos);

  o.signKeyFile.clear();
  o.versionCode = 2;
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << error;
  EXPECT_FALSE(r.manifestSigned);
  EXPECT_FALSE(HostPathExists(tmp.Sub("server/version.xml.sig")));
  bool warned = false;
  for (const std::string& w : r.warnings) warned = warned || w.find("removed the version.xml.sig") != std::string::npos;
  EXPECT_TRUE(warned);
  // An unsigned manifest is the one vorbek-pack always wrote.
  EXPECT_EQ(r.manifestXml.find("Sha256"), std::string::npos);
  EXPECT_EQ(r.manifestXml.find("signedAt"), std::string::npos);
}

// verify on folders whose signature holds but whose times do not.
TEST(PackVerify, ReportsTheTimesALoaderWouldRefuse) {
  const SigningKey key = SigningKey::Generate();
  ASSERT_TRUE(key.ok());
  const uint64_t now = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  const std::string package(20000, 'p');
  const std::string digest = "<fullPackageSize>20000</fullPackageSize><fullPackageSha256>" + Sha256Hex(package) +
                             "</fullPackageSha256>";
  const struct {
    const char* name;
    std::string times;
    int status;
    const char* line;
  } cases[] = {
      {"fresh", "<signedAt>" + std::to_string(now - 10) + "</signedAt>", 0, "expiresAt: none\n"},
      {"expired",
       "<signedAt>" + std::to_string(now - 100) + "</signedAt><expiresAt>" + std::to_string(now - 50) + "</expiresAt>",
       1, "manifest: FAILED: the signed manifest has expired"},
      {"undated", "", 1, "manifest: FAILED: the signed manifest has no valid <signedAt>"},
      {"signed in the future", "<signedAt>" + std::to_string(now + 3 * 86400) + "</signedAt>", 1,
       "signedAt: FAILED: it lies in the future"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    const std::string manifest =
        "<update><package><bundleVersionCode>7</bundleVersionCode>" + digest + c.times + "</package></update>";
    ASSERT_TRUE(WriteHostFile(tmp.Sub("version.xml"), manifest));
    ASSERT_TRUE(WriteHostFile(tmp.Sub("version.xml.sig"), SignatureFileText(key, manifest)));
    ASSERT_TRUE(WriteHostFile(tmp.Sub("vorbek_7.7z"), package));
    PackConsole console;
    console.out = std::fopen(tmp.Sub("out.txt").c_str(), "w");
    ASSERT_NE(console.out, nullptr);
    const int status = RunVerifyCommand({tmp.path(), "--key", key.PublicKeyBase64()}, console);
    std::fclose(console.out);
    const std::string out = ReadHostFile(tmp.Sub("out.txt"));
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find("full package vorbek_7.7z: 20000 bytes, SHA-256 matches"), std::string::npos) << c.name;
  }
}
