#include "tools/vorbek-pack/sign_commands.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "loader/update/manifest_signature.h"
#include "loader/update/manifest_trust.h"
#include "loader/update/signed_manifest.h"
#include "loader/update/version_manifest.h"
#include "tools/cli/option_parser.h"
#include "tools/vorbek-pack/manifest_signing.h"
#include "tools/vorbek-pack/pack_job.h"
#include "tools/vorbek-pack/sha256.h"
#include "tools/vorbek-pack/signing_key.h"

namespace fs = std::filesystem;

namespace {

// A signing time this far ahead of the checking machine's clock is a wrong clock somewhere.
constexpr uint64_t kMaxClockAheadSeconds = 24 * 3600;

const std::vector<OptionDef>& KeygenOptions() {
  static const std::vector<OptionDef> table = {
      OptionDef::Value("--out", "DIR", "the folder for update-signing.key (created when missing)"),
      OptionDef::Flag("--help", "this text (also -h)"),
  };
  return table;
}

const std::vector<OptionDef>& VerifyOptions() {
  static const std::vector<OptionDef> table = {
      OptionDef::Value("--key", "BASE64", "the loaders' update_key value (one to four keys, commas between)"),
      OptionDef::Value("--package-format", "FMT", "full package name, %d = version (default vorbek_%d.7z)"),
      OptionDef::Value("--inc-format", "FMT", "incremental package name (default vorbek_inc_%d.7z)"),
      OptionDef::Value("--test-format", "FMT", "test package name (default vorbek_test_%d.7z)"),
      OptionDef::Flag("--help", "this text (also -h)"),
  };
  return table;
}

std::string KeygenUsage() {
  return "usage: vorbek-pack keygen --out DIR\n"
         "Makes the publisher's Ed25519 signing key: DIR/update-signing.key (PEM, mode 0600; an\n"
         "existing file is never replaced), and prints the loaders' update_key line on stdout.\n" +
         OptionsHelp(KeygenOptions());
}

std::string VerifyUsage() {
  return "usage: vorbek-pack verify DIR --key BASE64[,BASE64...] [options]\n"
         "Checks a server folder as a loader with that update_key will: version.xml.sig, the\n"
         "signing and expiry times, and the size and SHA-256 of every package version.xml names.\n"
         "Exit code 0: it passes; 1: it does not (each failed check on stdout); 2: usage.\n" +
         OptionsHelp(VerifyOptions());
}

// Help, version and usage errors alike for both commands; -1 when the command is to run.
int HandleOutcome(ParseOutcome outcome, const char* command, const std::string& usage, const std::string& error,
                  const PackConsole& console) {
  switch (outcome) {
    case ParseOutcome::Help:
      std::fputs(usage.c_str(), console.out);
      return kExitOk;
    case ParseOutcome::Version:
      std::fputs(ToolVersionLine("vorbek-pack").c_str(), console.out);
      return kExitOk;
    case ParseOutcome::UsageError:
      std::fprintf(console.err, "vorbek-pack %s: %s\n%s", command, error.c_str(), usage.c_str());
      return kExitUsage;
    case ParseOutcome::Run:
      break;
  }
  return -1;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string UtcText(uint64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char text[32] = "?";
  if (gmtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

// One package the manifest names: its size and digest must be there and match the file.
bool CheckPackage(const std::string& dir, const char* what, const std::string& format, uint32_t version,
                  const PackageExpectation& expected, std::ostream& out) {
  std::string name, error;
  if (!ExpandPackageName(format, static_cast<int32_t>(version), &name, &error)) {
    out << what << " package: " << error << "\n";
    return false;
  }
  out << what << " package " << name << ": ";
  if (!expected.Complete()) {
    out << "FAILED: the manifest gives no size and SHA-256 for it (the loader refuses it)\n";
    return false;
  }
  uint64_t size = 0;
  std::string sha256;
  if (!FileSha256(dir + "/" + name, &sha256, &size)) {
    out << "FAILED: cannot read " << dir << "/" << name << "\n";
    return false;
  }
  if (size != *expected.size) {
    out << "FAILED: " << size << " bytes, the manifest says " << *expected.size << "\n";
    return false;
  }
  if (sha256 != expected.sha256) {
    out << "FAILED: SHA-256 " << sha256 << ", the manifest says " << expected.sha256 << "\n";
    return false;
  }
  out << size << " bytes, SHA-256 matches\n";
  return true;
}

// The checks of verify; the report goes to out. True when the folder passes.
bool VerifyFolder(const std::string& dir, const std::vector<UpdateKey>& keys, const PackOptions& formats,
                  std::ostream& out) {
  std::string manifest;
  if (!ReadWhole(dir + "/version.xml", &manifest)) {
    out << "version.xml: FAILED: cannot read " << dir << "/version.xml\n";
    return false;
  }
  SignatureFile signature;
  signature.fetched = ReadWhole(dir + "/" + kSignatureFileName, &signature.bytes);
  signature.tooLarge = signature.fetched && signature.bytes.size() > kMaxSignatureFileBytes;
  const auto clock = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  const uint64_t now = clock < 0 ? 0 : static_cast<uint64_t>(clock);
  ManifestTrust trust;
  // As a loader that has accepted nothing yet: a rollback shows only on players' machines.
  const TrustCheck failed = CheckSignedManifest(manifest, signature, keys, now, 0, &trust);
  bool ok = true;
  if (failed == TrustCheck::SignatureFetch) {
    out << "signature: FAILED: cannot read " << dir << "/" << kSignatureFileName << "\n";
    ok = false;
  } else if (failed == TrustCheck::SignatureMalformed || failed == TrustCheck::SignatureWrong) {
    out << "signature: FAILED: " << TrustCheckText(failed) << "\n";
    ok = false;
  } else {
    out << "signature: verifies with update_key\n";
    if (trust.signedAt) out << "signedAt: " << *trust.signedAt << " (" << UtcText(*trust.signedAt) << ")\n";
    // A loader that accepts a time from a clock set ahead refuses every later manifest signed
    // before that time.
    if (trust.signedAt && *trust.signedAt > now + kMaxClockAheadSeconds) {
      out << "signedAt: FAILED: it lies in the future (the signing machine's clock?); loaders that accept it "
             "refuse every manifest signed before that time\n";
      ok = false;
    }
    if (trust.expiresAt) {
      out << "expiresAt: " << *trust.expiresAt << " (" << UtcText(*trust.expiresAt) << ")\n";
    } else if (!trust.expiresAtGiven) {
      out << "expiresAt: none\n";
    }
    if (failed != TrustCheck::None) {
      out << "manifest: FAILED: " << TrustCheckText(failed) << "\n";
      ok = false;
    }
  }

  // The packages are checked whatever the signature says: the operator wants every problem.
  const ManifestTrust fields = ReadManifestTrust(manifest);
  VersionManifest details;
  const uint32_t version = ParseVersionManifestBytes(manifest, &details);
  if (version == 0) {
    out << "version.xml: FAILED: no usable bundleVersionCode (the loader reports a version error)\n";
    return false;
  }
  ok = CheckPackage(dir, "full", formats.packageFormat, version, fields.full, out) && ok;
  // The loader fetches an incremental package for the target version itself.
  if (details.incVersionCode != 0) {
    ok = CheckPackage(dir, "incremental", formats.incFormat, version, fields.inc, out) && ok;
  }
  if (details.testVersionCode != 0) {
    ok = CheckPackage(dir, "test", formats.testFormat, details.testVersionCode, fields.test, out) && ok;
  }
  return ok;
}

}  // namespace

int RunKeygenCommand(const std::vector<std::string>& args, const PackConsole& console) {
  ParsedArgs parsed;
  std::string error;
  const ParseOutcome outcome = ParseArgs(KeygenOptions(), 0, args, &parsed, &error);
  if (outcome == ParseOutcome::Run && !parsed.Has("--out")) {
    error = "--out DIR is required";
    const int code = HandleOutcome(ParseOutcome::UsageError, "keygen", KeygenUsage(), error, console);
    return code;
  }
  if (const int code = HandleOutcome(outcome, "keygen", KeygenUsage(), error, console); code >= 0) return code;

  const std::string dir = parsed.Text("--out");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(console.err, "vorbek-pack keygen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return kExitFailure;
  }
  const std::string path = dir + "/" + kSigningKeyFileName;
  const SigningKey key = SigningKey::Generate();
  if (!key.ok()) {
    std::fprintf(console.err, "vorbek-pack keygen: no key could be made\n");
    return kExitFailure;
  }
  if (!key.WriteNew(path, &error)) {
    std::fprintf(console.err, "vorbek-pack keygen: %s\n", error.c_str());
    return kExitFailure;
  }
  std::fprintf(console.err,
               "wrote %s (mode 0600): keep it offline and off the update server.\n"
               "Put this line into the [vorbek] section of every loader's setting.ini:\n",
               path.c_str());
  std::fflush(console.err);
  std::fprintf(console.out, "update_key=%s\n", key.PublicKeyBase64().c_str());
  return kExitOk;
}

int RunVerifyCommand(const std::vector<std::string>& args, const PackConsole& console) {
  ParsedArgs parsed;
  std::string error;
  ParseOutcome outcome = ParseArgs(VerifyOptions(), 1, args, &parsed, &error);
  std::vector<UpdateKey> keys;
  if (outcome == ParseOutcome::Run) {
    // The whole setting line pasted from keygen's output is taken as well.
    std::string keyText = parsed.Text("--key");
    if (keyText.rfind("update_key=", 0) == 0) keyText.erase(0, 11);
    if (parsed.words.empty() || !parsed.Has("--key")) {
      error = "the server folder and --key are required";
      outcome = ParseOutcome::UsageError;
    } else if (ParseUpdateKeys(keyText, &keys) != KeySetting::Valid) {
      error = "--key needs one to four base64 public keys separated by commas (the update_key value)";
      outcome = ParseOutcome::UsageError;
    }
  }
  if (const int code = HandleOutcome(outcome, "verify", VerifyUsage(), error, console); code >= 0) return code;

  PackOptions formats;
  if (parsed.Has("--package-format")) formats.packageFormat = parsed.Text("--package-format");
  if (parsed.Has("--inc-format")) formats.incFormat = parsed.Text("--inc-format");
  if (parsed.Has("--test-format")) formats.testFormat = parsed.Text("--test-format");
  std::ostringstream report;
  const bool ok = VerifyFolder(parsed.words[0], keys, formats, report);
  report << (ok ? "verify: the folder passes the loader's checks\n" : "verify: FAILED\n");
  std::fputs(report.str().c_str(), console.out);
  return ok ? kExitOk : kExitFailure;
}
