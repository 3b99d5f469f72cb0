// Trusted updates end to end: the update engine configured with update_key, on a fake machine,
// against a real HTTP server on 127.0.0.1 that serves tampered manifests, signatures and
// packages. Each run must end with the right status, name the check that failed, make no
// package request when the manifest is bad, and leave the installed game as it was.
// Signatures are made with OpenSSL in the test (tests/support/test_signer), not with the
// packing tool.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/sha256.h"
#include "loader/update/signed_at_store.h"
#include "loader/update/update_app.h"
#include "platform/text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/critical_files.h"
#include "tests/support/fake_machine.h"
#include "tests/support/http_server.h"
#include "tests/support/test_signer.h"

namespace {

// The installation lives on the fake machine's D: drive; its temp subfolder is where the run
// downloads, so Installation() skips it and the tests check separately that nothing is left there.
const std::string kInstall = "D:\\TivoranVORBEK\\";
const std::string kDownload = kInstall + "temp\\";

// Wall-clock seconds since the system clock's epoch, the scale signedAt and expiresAt use; cases
// offset it by a minute or an hour, so a run well inside those margins gets the same result.
uint64_t Now() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Install writes this as the installed release, and Package puts the same text into each package,
// so after a successful update the installed version.xml equals InstalledManifest(5) exactly.
std::string InstalledManifest(uint32_t code) {
  return "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>" + std::to_string(code) +
         "</bundleVersionCode></package></update>\n";
}

// The package of release `code`, stored without compression so that every release's package
// has the same size: a package of another release then differs in its digest only.
std::string Package(uint32_t code) {
  // Seeding with the release code makes the noise repeatable for one release but different between
  // releases, so Package(4) and Package(5) differ in content and SHA-256.
  std::mt19937 random(code);
  std::string noise(24 * 1024, '\0');
  // Keeping only the low 8 bits gives 24 KiB of pseudo-random bytes; with kCopy they are stored as
  // they are, so their length alone sets the entry's size.
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  SevenZipBuilder b;
  b.Method(SevenZipMethod::kCopy).File("version.xml", InstalledManifest(code));
  // Each critical file gets text naming the build, such as "build 5 name", so installing changes
  // every one of them; a single-digit code keeps that text the same length for every release.
  for (const char* file : kCriticalFiles) {
    std::string name = file;
    // The critical file list uses backslashes, and the archive entries are written with forward
    // slashes.
    for (char& c : name) c = c == '\\' ? '/' : c;
    b.File(name, "build " + std::to_string(code) + " " + name);
  }
  b.File("vorbek_Data/StreamingAssets/level.bin", noise);
  return b.Bytes();
}

// A server version.xml as vorbek-pack writes it when signing.
struct SignedManifest {
  // Defaults describe release 5 with no incremental step; an unset optional leaves its element out
  // of the XML entirely, which is how cases model a missing digest or signedAt.
  uint32_t bundle = 5;
  uint32_t inc = 0;
  std::optional<std::string> fullPackage;  // its size and digest go in
  std::optional<std::string> incPackage;
  std::optional<uint64_t> signedAt;
  std::optional<uint64_t> expiresAt;

  std::string Xml() const {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n  <package>\n    <bundleVersionCode>" +
                    std::to_string(bundle) + "</bundleVersionCode>\n    <incVersionCode>" + std::to_string(inc) +
                    "</incVersionCode>\n";
    // Appends a size element and a SHA-256 element named with the prefix (e.g. "full" gives
    // fullPackageSize and fullPackageSha256), or nothing when that package is unset.
    auto digest = [&x](const char* prefix, const std::optional<std::string>& package) {
      if (!package) return;
      x += std::string("    <") + prefix + "PackageSize>" + std::to_string(package->size()) + "</" + prefix + "PackageSize>\n";
      x += std::string("    <") + prefix + "PackageSha256>" + Sha256Hex(*package) + "</" + prefix + "PackageSha256>\n";
    };
    digest("full", fullPackage);
    digest("inc", incPackage);
    if (signedAt) x += "    <signedAt>" + std::to_string(*signedAt) + "</signedAt>\n";
    if (expiresAt) x += "    <expiresAt>" + std::to_string(*expiresAt) + "</expiresAt>\n";
    return x + "  </package>\n</update>\n";
  }
};

// A function-local static, so the key is made once per process and the same publisher key signs
// every manifest and goes into update_key.
TestSigner& Publisher() {
  static TestSigner key;
  return key;
}
// A second key that is never the only one configured: it signs the wrong signature and sits first
// in the rollover case.
TestSigner& Stranger() {
  static TestSigner key;
  return key;
}

struct Outcome {
  // The default status also stands when Start fails or the deadline passes, so either shows up as
  // a status mismatch.
  int32_t status = 1;  // 1: the run did not end
  TrustCheck failed = TrustCheck::None;
  UpdateReason reason;
};

// The reason a failed check is reported with.
UpdateCause CauseOf(TrustCheck check) {
  // Maps each check to the cause the reason must carry; the return after the switch covers values
  // outside the enumerators.
  switch (check) {
    case TrustCheck::None: return UpdateCause::kNone;
    case TrustCheck::KeySetting: return UpdateCause::kSettingInvalid;
    case TrustCheck::SignatureFetch:
    case TrustCheck::SignatureMalformed:
    case TrustCheck::SignatureWrong: return UpdateCause::kSignatureInvalid;
    case TrustCheck::SignedAtMissing:
    case TrustCheck::Expired:
    case TrustCheck::Rollback: return UpdateCause::kManifestStale;
    case TrustCheck::PackageDigestMissing:
    case TrustCheck::PackageTooLong:
    case TrustCheck::PackageSize:
    case TrustCheck::PackageSha256: return UpdateCause::kPackageMismatch;
  }
  return UpdateCause::kNone;
}

// Starts an UpdateApp on the given platform and polls every 5 ms until the progress is done and
// the app reports itself finished, then copies out the result, the failed check and the reason.
Outcome RunToEnd(plat::IPlatform& platform) {
  UpdateApp app(platform);
  Outcome o;
  if (!app.Start()) return o;
  // A steady clock, so a change of the wall clock cannot stretch or cut the 60-second limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (app.GetProgress() == kProgressDone && app.IsFinished()) {
      o.status = app.m_nResult.load();
      o.failed = app.FailedCheck();
      o.reason = app.GetReason();
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the worker did not end within 60 s";
  return o;
}

// One fake machine, a QuietMachine over it and a local HTTP server; the members are built in
// declaration order, so machine exists before quiet(machine) uses it.
class Rig {
 public:
  explicit Rig(FakeMachineOptions options = {}) : machine(std::move(options)), quiet(machine) {
    EXPECT_TRUE(server.ok());
  }

  // Points setting.ini at the local server; the package formats carry %d, so release 5 is fetched
  // as /full/5.7z or /inc/5.7z, and an empty keys string leaves update_key out for an unsigned
  // run.
  std::string Settings(const std::string& keys, const std::string& versionPath = "/version.xml") const {
    std::string ini = "[vorbek]\nversion_url=" + server.Url(versionPath) + "\npackage_url_format=" +
                      server.Url("/full/%d.7z") + "\npackage_inc_url_format=" + server.Url("/inc/%d.7z") + "\n";
    if (!keys.empty()) ini += "update_key=" + keys + "\n";
    return ini;
  }

  // Release `code` installed, with its critical files.
  void Install(uint32_t code) {
    EXPECT_TRUE(machine.WriteFile(kInstall + "version.xml", InstalledManifest(code)));
    for (const char* file : kCriticalFiles) EXPECT_TRUE(machine.WriteFile(kInstall + file, "installed " + std::string(file)));
  }

  // Every file of the installation (the download folder aside), relative path -> content.
  std::map<std::string, std::string> Installation() const {
    // Walks the host folder behind kInstall with the error_code overloads, so a filesystem error
    // does not throw out of the test.
    std::map<std::string, std::string> files;
    const std::filesystem::path root = machine.Host(kInstall);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string rel = std::filesystem::relative(it->path(), root).string();
      // A prefix test: temp and everything below it are skipped, so downloads never count as
      // changes to the game.
      if (rel.rfind("temp", 0) == 0) continue;
      if (it->is_regular_file()) files[rel] = ReadHostFile(it->path().string());
    }
    return files;
  }

  std::map<std::string, int> Requests() const {
    std::map<std::string, int> count;
    // Counts requests by path, so a retried fetch shows as a count above one.
    for (const auto& r : server.Log()) ++count[r.path];
    return count;
  }

  FakeMachine machine;
  QuietMachine quiet;
  TestHttpServer server;
};

// ---------------------------------------------------------------------------------------------
// The tamper table: release 4 is installed, the server publishes release 5.

struct TamperCase {
  const char* name = "";
  std::string manifest;                  // /version.xml
  std::optional<std::string> signature;  // /version.xml.sig; none: not on the server (404 page)
  bool signatureCut = false;             // the connection drops in the middle of the signature
  std::string package;                   // /full/5.7z
  bool endlessPackage = false;
  // Zero means nothing is stored before the run: the test stores only a non-zero value.
  uint64_t newestAccepted = 0;           // stored before the run
  std::string keys;                      // update_key; default: the publisher's

  // The defaults expect success with the package fetched; BadManifest and BadPackage override
  // them.
  int32_t status = UPDATE_OK;
  TrustCheck failed = TrustCheck::None;
  bool packageRequested = true;
};

std::vector<TamperCase> TamperCases() {
  // Signed a minute ago, so it is later than anything stored by default and not in the future.
  const uint64_t signedAt = Now() - 60;
  const std::string release5 = Package(5), release4 = Package(4);
  SignedManifest m;
  m.fullPackage = release5;
  m.signedAt = signedAt;
  const std::string good = m.Xml();
  const std::string goodSig = Publisher().SignatureFile(good);
  // The signature file without its last character; SignatureCut serves a prefix of this text.
  const std::string sigText = goodSig.substr(0, goodSig.size() - 1);

  // Every case starts from a run that would succeed: the good manifest, its signature, release 5's
  // package and the publisher's key.
  auto Case = [&](const char* name) {
    TamperCase c;
    c.name = name;
    c.manifest = good;
    c.signature = goodSig;
    c.package = release5;
    c.keys = Publisher().PublicKeyBase64();
    return c;
  };
  // A refused manifest ends as a version error before any package request.
  auto BadManifest = [](TamperCase c, TrustCheck check) {
    c.status = UPDATE_ERR_VERSION;
    c.failed = check;
    c.packageRequested = false;
    return c;
  };
  // A package check fails after the download started, so the package request stays expected.
  auto BadPackage = [](TamperCase c, TrustCheck check) {
    c.status = UPDATE_ERR_PACKAGE;
    c.failed = check;
    return c;
  };
  std::vector<TamperCase> cases;
  cases.push_back(Case("Genuine"));
  {
    TamperCase c = Case("KeyRolledOverNewKeySecond");
    // The stranger's key comes first and the publisher's second, and the run is expected to pass:
    // a signature matching a later key in the list is accepted.
    c.keys = Stranger().PublicKeyBase64() + "," + Publisher().PublicKeyBase64();
    cases.push_back(c);
  }
  {
    TamperCase c = Case("ManifestOneByteChanged");
    // 19 is the length of "<bundleVersionCode>", so this turns the digit 5 into 6 while the
    // signature still covers the old text.
    c.manifest[c.manifest.find("<bundleVersionCode>5") + 19] = '6';
    cases.push_back(BadManifest(c, TrustCheck::SignatureWrong));
  }
  {
    TamperCase c = Case("SignedByAnotherKey");
    c.signature = Stranger().SignatureFile(good);
    cases.push_back(BadManifest(c, TrustCheck::SignatureWrong));
  }
  {
    TamperCase c = Case("SignatureMissing");
    // No signature route: the missing file is expected as SignatureMalformed, while a dropped
    // transfer is SignatureFetch.
    c.signature.reset();
    cases.push_back(BadManifest(c, TrustCheck::SignatureMalformed));
  }
  {
    TamperCase c = Case("SignatureEmpty");
    c.signature = "";
    cases.push_back(BadManifest(c, TrustCheck::SignatureMalformed));
  }
  {
    TamperCase c = Case("SignatureCut");
    c.signature = sigText.substr(0, 44);
    cases.push_back(BadManifest(c, TrustCheck::SignatureMalformed));
  }
  {
    TamperCase c = Case("SignatureNotBase64");
    // 87 characters outside the Base64 alphabet, then padding and a newline.
    c.signature = std::string(87, '*') + "=\n";
    cases.push_back(BadManifest(c, TrustCheck::SignatureMalformed));
  }
  {
    TamperCase c = Case("SignatureTransferBroken");
    c.signatureCut = true;
    cases.push_back(BadManifest(c, TrustCheck::SignatureFetch));
  }
  {
    TamperCase c = Case("SignatureHuge");
    // One MiB of a valid Base64 character: the size alone must make it malformed.
    c.signature = std::string(1 << 20, 'A');
    cases.push_back(BadManifest(c, TrustCheck::SignatureMalformed));
  }
  {
    TamperCase c = Case("OlderManifestReplayed");
    // The stored newest signedAt is an hour after this manifest's, so the manifest counts as older
    // and is refused as a rollback.
    c.newestAccepted = signedAt + 3600;
    cases.push_back(BadManifest(c, TrustCheck::Rollback));
  }
  {
    SignedManifest expired = m;
    // Expired 10 s ago and signed again, so only the expiry can fail.
    expired.expiresAt = Now() - 10;
    TamperCase c = Case("Expired");
    c.manifest = expired.Xml();
    c.signature = Publisher().SignatureFile(c.manifest);
    cases.push_back(BadManifest(c, TrustCheck::Expired));
  }
  {
    SignedManifest fresh = m;
    // An expiry an hour ahead must not block the run.
    fresh.expiresAt = Now() + 3600;
    TamperCase c = Case("NotExpiredYet");
    c.manifest = fresh.Xml();
    c.signature = Publisher().SignatureFile(c.manifest);
    cases.push_back(c);
  }
  {
    SignedManifest undated = m;
    // Signed, but without signedAt: a valid signature alone is not enough.
    undated.signedAt.reset();
    TamperCase c = Case("NoSignedAt");
    c.manifest = undated.Xml();
    c.signature = Publisher().SignatureFile(c.manifest);
    cases.push_back(BadManifest(c, TrustCheck::SignedAtMissing));
  }
  {
    SignedManifest bare = m;
    bare.fullPackage.reset();
    TamperCase c = Case("NoDigestForThePackage");
    c.manifest = bare.Xml();
    c.signature = Publisher().SignatureFile(c.manifest);
    // The package status is expected but no package request, so a missing digest is found before
    // downloading.
    c = BadPackage(c, TrustCheck::PackageDigestMissing);
    c.packageRequested = false;
    cases.push_back(c);
  }
  {
    TamperCase c = Case("PackageOfAnotherRelease");
    // Same size (see PackagesOfTwoReleasesHaveTheSameSize), so only the SHA-256 check can catch
    // it.
    c.package = release4;
    cases.push_back(BadPackage(c, TrustCheck::PackageSha256));
  }
  {
    TamperCase c = Case("PackageOneByteLonger");
    // One byte over the signed size is expected as PackageTooLong, not as a size or digest
    // failure.
    c.package = release5 + "x";
    cases.push_back(BadPackage(c, TrustCheck::PackageTooLong));
  }
  {
    TamperCase c = Case("PackageOneByteShorter");
    // One byte short is expected as PackageSize.
    c.package = release5.substr(0, release5.size() - 1);
    cases.push_back(BadPackage(c, TrustCheck::PackageSize));
  }
  {
    TamperCase c = Case("PackageEndless");
    c.package = release5;
    c.endlessPackage = true;
    // An endless body must still end within RunToEnd's 60 s limit, as PackageTooLong.
    cases.push_back(BadPackage(c, TrustCheck::PackageTooLong));
  }
  return cases;
}

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class TamperedServer : public ::testing::TestWithParam<TamperCase> {};

TEST_P(TamperedServer, EndsWithTheStatusAndLeavesTheGameAlone) {
  const TamperCase& c = GetParam();
  Rig rig;
  rig.Install(4);
  ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(c.keys)));
  // Only a non-zero value is stored, so the default case starts with nothing remembered.
  if (c.newestAccepted != 0) {
    ASSERT_TRUE(StoreNewestSignedAt(rig.machine.platform(), c.newestAccepted));
  }
  rig.server.SetBody("/version.xml", c.manifest);
  if (c.signature) {
    TestHttpServer::Response r;
    r.body = *c.signature;
    rig.server.Set("/version.xml.sig", r);
  }
  // Replaces any signature route set above with the genuine signature dropped after 20 bytes.
  if (c.signatureCut) {
    TestHttpServer::Response r;
    r.body = Publisher().SignatureFile(c.manifest);
    r.dropAfter = 20;
    rig.server.Set("/version.xml.sig", r);
  }
  TestHttpServer::Response package;
  package.body = c.package;
  package.endless = c.endlessPackage;
  rig.server.Set("/full/5.7z", package);
  // Snapshots taken before the run, to prove afterwards that a failed run changed nothing.
  const auto before = rig.Installation();
  const uint64_t newestBefore = LoadNewestSignedAt(rig.machine.platform());

  const Outcome o = RunToEnd(rig.quiet);

  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.failed, c.failed) << TrustCheckText(o.failed);
  // The reason names the check in its words, with the step it failed in.
  if (c.failed != TrustCheck::None) {
    EXPECT_EQ(o.reason.cause(), CauseOf(c.failed)) << o.reason.Text();
    EXPECT_EQ(o.reason.step(), c.status == UPDATE_ERR_VERSION ? UpdateStep::kSignature : UpdateStep::kPackage)
        << o.reason.Text();
    EXPECT_NE(o.reason.Text().find(TrustCheckText(c.failed)), std::string::npos) << o.reason.Text();
  }
  // Exactly one request each: no retries, and the package only where the case expects it.
  std::map<std::string, int> expected = {{"/version.xml", 1}, {"/version.xml.sig", 1}};
  if (c.packageRequested) expected["/full/5.7z"] = 1;
  EXPECT_EQ(rig.Requests(), expected);
  // The downloaded package and signature are removed whatever the outcome.
  EXPECT_FALSE(rig.machine.Exists(kDownload + "vesk.7z"));
  EXPECT_FALSE(rig.machine.Exists(kDownload + "version.xml.sig"));
  if (c.status == UPDATE_OK) {
    EXPECT_NE(rig.Installation(), before);
    EXPECT_EQ(rig.machine.ReadFile(kInstall + "version.xml"), InstalledManifest(5));
    // A success remembers the manifest's signedAt.
    EXPECT_GT(LoadNewestSignedAt(rig.machine.platform()), 0u);
  } else {
    EXPECT_EQ(rig.Installation(), before) << "the installed game was touched";
    EXPECT_FALSE(rig.machine.Exists(kDownload + "version.xml")) << "the server manifest was left";
    // A manifest that was not believed is not remembered either.
    if (c.status == UPDATE_ERR_VERSION) {
      // Checked only for refused manifests; a package failure follows an accepted manifest.
      EXPECT_EQ(LoadNewestSignedAt(rig.machine.platform()), newestBefore);
    }
  }
}

// Test names come from the case names, which are single CamelCase words.
INSTANTIATE_TEST_SUITE_P(Runs, TamperedServer, ::testing::ValuesIn(TamperCases()),
                         [](const ::testing::TestParamInfo<TamperCase>& info) { return info.param.name; });

// The mix-and-match case relies on this: the other release's package passes the size check.
TEST(SignedUpdate, PackagesOfTwoReleasesHaveTheSameSize) { EXPECT_EQ(Package(4).size(), Package(5).size()); }

// ---------------------------------------------------------------------------------------------

// A newer release was accepted; later the server (or someone between) hands out the older,
// validly signed manifest again, while the installation needs a package.
TEST(SignedUpdate, OlderManifestIsRefusedAfterANewerOneWasAccepted) {
  Rig rig;
  rig.Install(3);
  ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(Publisher().PublicKeyBase64())));
  const uint64_t now = Now();
  SignedManifest old, current;
  old.bundle = 4;
  old.fullPackage = Package(4);
  old.signedAt = now - 7200;
  current.bundle = 5;
  current.fullPackage = Package(5);
  current.signedAt = now - 60;
  rig.server.SetBody("/full/4.7z", Package(4));
  rig.server.SetBody("/full/5.7z", Package(5));

  rig.server.SetBody("/version.xml", current.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(current.Xml()));
  // The first run accepts release 5 and stores its signedAt, a minute ago.
  EXPECT_EQ(RunToEnd(rig.quiet).status, UPDATE_OK);
  EXPECT_EQ(LoadNewestSignedAt(rig.machine.platform()), now - 60);

  // The installation is lost (its manifest deleted): any release would be downloaded now.
  ASSERT_TRUE(rig.machine.WriteFile(kInstall + "version.xml", "damaged"));
  rig.server.SetBody("/version.xml", old.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(old.Xml()));
  rig.server.ClearLog();
  const Outcome o = RunToEnd(rig.quiet);
  EXPECT_EQ(o.status, UPDATE_ERR_VERSION);
  EXPECT_EQ(o.failed, TrustCheck::Rollback);
  // The rollback is caught before any package request, and the stored value stays as it was.
  EXPECT_EQ(rig.server.RequestCount("/full/4.7z"), 0);
  EXPECT_EQ(LoadNewestSignedAt(rig.machine.platform()), now - 60);

  // The current manifest is accepted again (the same signedAt is no rollback).
  rig.server.SetBody("/version.xml", current.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(current.Xml()));
  // A signedAt equal to the stored one passes, so the same manifest can be installed again.
  EXPECT_EQ(RunToEnd(rig.quiet).status, UPDATE_OK);
  EXPECT_EQ(rig.machine.ReadFile(kInstall + "version.xml"), InstalledManifest(5));
}

TEST(SignedUpdate, BadUpdateKeyIsAConfigurationErrorBeforeAnyTraffic) {
  TestSigner a, b, c, d, e;
  const std::string five = a.PublicKeyBase64() + "," + b.PublicKeyBase64() + "," + c.PublicKeyBase64() + "," +
                           d.PublicKeyBase64() + "," + e.PublicKeyBase64();
  // Refused settings: not a key, a key missing its first character, a trailing comma, Base64 of 31
  // bytes and a list of five keys.
  for (const std::string& keys : {std::string("not-a-key"), a.PublicKeyBase64().substr(1), a.PublicKeyBase64() + ",",
                                  TestBase64(std::string(31, 'k')), five}) {
    Rig rig;
    ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(keys)));
    rig.server.SetBody("/version.xml", "<update/>");
    const Outcome o = RunToEnd(rig.quiet);
    EXPECT_EQ(o.status, UPDATE_ERR_CONFIG) << keys;
    EXPECT_EQ(o.failed, TrustCheck::KeySetting) << keys;
    EXPECT_EQ(o.reason.cause(), UpdateCause::kSettingInvalid) << o.reason.Text();
    EXPECT_EQ(o.reason.subject(), "update_key") << o.reason.Text();
    // The setting is rejected before any request and before the download folder is made.
    EXPECT_EQ(rig.server.TotalRequests(), 0) << keys;
    EXPECT_FALSE(rig.machine.Exists(kDownload)) << keys;
  }
}

// The signature's address keeps the manifest address's query behind the ".sig".
TEST(SignedUpdate, SignatureIsFetchedBesideTheManifestBeforeItsQuery) {
  Rig rig;
  ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(Publisher().PublicKeyBase64(), "/version.xml?channel=live")));
  SignedManifest m;
  m.fullPackage = Package(5);
  m.signedAt = Now();
  rig.server.SetBody("/version.xml", m.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(m.Xml()));
  rig.server.SetBody("/full/5.7z", Package(5));
  EXPECT_EQ(RunToEnd(rig.quiet).status, UPDATE_OK);
  const auto log = rig.server.Log();
  ASSERT_GE(log.size(), 2u);
  // The query stays on the manifest address, and ".sig" goes into the path before the query.
  EXPECT_EQ(log[0].target, "/version.xml?channel=live");
  EXPECT_EQ(log[1].target, "/version.xml.sig?channel=live");
}

// The chosen package's digest is the one checked: an incremental step needs the incremental
// package's size and SHA-256.
TEST(SignedUpdate, IncrementalPackageIsHeldToItsOwnDigest) {
  Rig rig;
  rig.Install(4);
  ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(Publisher().PublicKeyBase64())));
  SignedManifest m;
  // Release 4 is installed and inc is 5, so the incremental package is chosen, and only the full
  // package has a digest.
  m.inc = 5;
  m.fullPackage = Package(5);
  m.signedAt = Now();
  rig.server.SetBody("/inc/5.7z", Package(5));
  rig.server.SetBody("/full/5.7z", Package(5));
  rig.server.SetBody("/version.xml", m.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(m.Xml()));
  Outcome o = RunToEnd(rig.quiet);
  EXPECT_EQ(o.status, UPDATE_ERR_PACKAGE);
  EXPECT_EQ(o.failed, TrustCheck::PackageDigestMissing);
  // With no digest for the chosen package, the incremental package is never requested.
  EXPECT_EQ(rig.server.RequestCount("/inc/5.7z"), 0);

  // Once the incremental package carries its own digest, the run fetches it and never the full
  // one.
  m.incPackage = Package(5);
  rig.server.SetBody("/version.xml", m.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(m.Xml()));
  o = RunToEnd(rig.quiet);
  EXPECT_EQ(o.status, UPDATE_OK);
  EXPECT_EQ(rig.server.RequestCount("/inc/5.7z"), 1);
  EXPECT_EQ(rig.server.RequestCount("/full/5.7z"), 0);
}

// A user name outside the code page: every file of the signed run goes through wide paths.
TEST(SignedUpdate, WidePathMode) {
  FakeMachineOptions options;
  // With this module path and a non-ASCII application-data folder, the installation goes under
  // AppData\Roaming\TivoranVORBEK.
  options.modulePath = "C:\\games\\vorbekLoader\\vorbekLoader";
  options.appDataPath = plat::Utf8ToAnsi("C:\\Users\\张三\\AppData\\Roaming");
  Rig rig(options);
  ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings(Publisher().PublicKeyBase64())));
  SignedManifest m;
  m.fullPackage = Package(5);
  m.signedAt = Now();
  rig.server.SetBody("/version.xml", m.Xml());
  rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(m.Xml()));
  rig.server.SetBody("/full/5.7z", Package(5));
  // A separate UpdateApp, built only to confirm that wide paths are in use before the real run.
  UpdateApp probe(rig.quiet);
  ASSERT_TRUE(probe.m_bUseW);
  EXPECT_EQ(RunToEnd(rig.quiet).status, UPDATE_OK);
  EXPECT_EQ(LoadNewestSignedAt(rig.machine.platform()), *m.signedAt);
  const std::string dir = rig.machine.root() + "/C/Users/张三/AppData/Roaming/TivoranVORBEK/";
  EXPECT_TRUE(HostPathExists(dir + "vorbek.exe"));
  EXPECT_FALSE(HostPathExists(dir + "temp/version.xml.sig"));
}

// ---------------------------------------------------------------------------------------------
// Without update_key: the same signed server, and the run is the one without signatures.

TEST(UnsignedUpdate, SignedServerIsReadAsBeforeWithoutTheSignature) {
  SignedManifest m;
  m.fullPackage = Package(5);
  m.signedAt = Now();
  std::string changed = m.Xml();
  // The unknown element no longer matches the served signature; without update_key that must not
  // matter.
  changed.insert(changed.find("</package>"), "<unknown>x</unknown>");
  for (const std::string& manifest : {m.Xml(), changed}) {
    Rig rig;
    rig.Install(4);
    ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings("")));
    rig.server.SetBody("/version.xml", manifest);
    rig.server.SetBody("/version.xml.sig", Publisher().SignatureFile(m.Xml()));
    rig.server.SetBody("/full/5.7z", Package(5));
    const Outcome o = RunToEnd(rig.quiet);
    EXPECT_EQ(o.status, UPDATE_OK);
    EXPECT_EQ(o.failed, TrustCheck::None);
    const auto log = rig.server.Log();
    // Exactly two requests: without a key the signature is never fetched.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/version.xml");
    EXPECT_EQ(log[1].target, "/full/5.7z");
    EXPECT_EQ(rig.machine.ReadFile(kInstall + "version.xml"), InstalledManifest(5));
    EXPECT_EQ(LoadNewestSignedAt(rig.machine.platform()), 0u) << "nothing is remembered without a key";
  }
}

// Sizes and digests a manifest carries still catch a corrupt transfer; without them nothing is
// checked beyond what the loader always checked.
TEST(UnsignedUpdate, DigestsInTheManifestAreStillChecked) {
  const std::string release5 = Package(5);
  std::string corrupt = release5;
  // Flips one bit in the middle byte, so the size still matches and only the SHA-256 differs.
  corrupt[corrupt.size() / 2] ^= 0x20;
  SignedManifest withDigest;
  withDigest.fullPackage = release5;
  // No package, so no size or digest elements, and no signedAt either.
  SignedManifest without;
  const struct {
    const char* name;
    std::string manifest, package;
    int32_t status;
    TrustCheck failed;
  } cases[] = {
      {"digest, right package", withDigest.Xml(), release5, UPDATE_OK, TrustCheck::None},
      {"digest, corrupt package", withDigest.Xml(), corrupt, UPDATE_ERR_PACKAGE, TrustCheck::PackageSha256},
      {"digest, one byte longer", withDigest.Xml(), release5 + "x", UPDATE_ERR_PACKAGE, TrustCheck::PackageTooLong},
      {"no digest, another release's package", without.Xml(), Package(4), UPDATE_ERR_INSTALL, TrustCheck::None},
  };
  for (const auto& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.machine.WriteSettings(rig.Settings("")));
    rig.server.SetBody("/version.xml", c.manifest);
    rig.server.SetBody("/full/5.7z", c.package);
    const Outcome o = RunToEnd(rig.quiet);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.failed, c.failed) << c.name;
    // No key means no signature request, even when the manifest carries digests.
    EXPECT_EQ(rig.server.RequestCount("/version.xml.sig"), 0) << c.name;
    EXPECT_FALSE(rig.machine.Exists(kDownload + "vesk.7z")) << c.name;
  }
}

}  // namespace
