#include "tools/vorbek-pack/pack_cli.h"

namespace {

constexpr int64_t kMaxCode = 2147483647;  // the loader's version codes are 32-bit

}  // namespace

const std::vector<OptionDef>& PackOptionDefs() {
  using O = OptionDef;
  static const std::vector<OptionDef> table = {
      O::Value("--build", "DIR", "the game build, laid out as in the install folder"),
      O::Number("--release", "N", "its version code (1..2147483647); --version N is the same", 1,
                kMaxCode, "--version"),
      O::Value("--out", "DIR", "the server folder to write (created when missing)"),
      O::Value("--package-format", "FMT", "full package name, %d = version (default vorbek_%d.7z)"),
      O::Value("--prev-build", "DIR", "the build of version N-1: also write an incremental package"),
      O::Value("--inc-format", "FMT", "incremental package name (default vorbek_inc_%d.7z)"),
      O::Value("--test-build", "DIR", "a test build, offered to players as version --test-version"),
      O::Number("--test-version", "T", "its version code (above N)", 1, kMaxCode),
      O::Value("--test-format", "FMT", "test package name (default vorbek_test_%d.7z)"),
      O::Number("--test-stop", "S",
                "testStopVersionCode (default 0): a player whose installed test copy is S or\n"
                "below is no longer offered it. When a release drops a test version, give\n"
                "--test-stop with that test version, or its players keep being offered it",
                0, kMaxCode),
      O::Flag("--no-bundle-check", "write buldleCheck false (the token is still written)"),
      O::Value("--token-key", "HEX",
               "the loaders' bundle_token_key (10 hex digits; default: the built-in key)"),
      O::Value("--base-url", "URL",
               "the folder's address, for the setting.ini lines of the summary (http or\n"
               "https; blanks and other characters are percent-encoded)"),
      O::Value("--sign-key", "FILE",
               "sign version.xml with this Ed25519 key (from vorbek-pack keygen): package\n"
               "sizes and SHA-256 and <signedAt> go into it, version.xml.sig beside it"),
      O::Number("--valid-days", "N", "with --sign-key: the manifest expires N days after signing", 1, 36500),
      O::Flag("--allow-downgrade", "accept a version (or test version) below the one the folder serves, or its version again with packages of other bytes"),
      O::Flag("--dry-run", "every check and the summary; nothing is written or removed"),
      O::Flag("--json", "print the summary as one JSON document"),
      O::Flag("--help", "this text (also -h); --version alone prints the program's version"),
  };
  return table;
}

std::string PackUsage() {
  return "usage: vorbek-pack [pack] --build DIR --release N --out DIR [options]\n"
         "       vorbek-pack keygen --out DIR\n"
         "       vorbek-pack verify DIR --key BASE64[,BASE64...] [options]\n"

         "Writes an update server folder: version.xml and the packages of a game build.\n" +
         OptionsHelp(PackOptionDefs()) +
         "The same build gives the same package bytes (entries in name order, times from the\n"
         "build). On a terminal a progress bar is drawn on stderr. Exit code 0: written (or, with\n"
         "--dry-run, every check passed); 1: refused or failed (message on stderr); 2: usage;\n"
         "130: interrupted by Ctrl-C (128 + the signal for others; partial files removed).\n";
}

ParseOutcome ParsePackArgs(const std::vector<std::string>& args, PackCommandLine* commandLine,
                           std::string* error) {
  ParsedArgs parsed;
  const ParseOutcome outcome = ParseArgs(PackOptionDefs(), 0, args, &parsed, error);
  if (outcome != ParseOutcome::Run) return outcome;
  PackCommandLine result;
  PackOptions& o = result.job;
  if (!parsed.Has("--build") || !parsed.Has("--release") || !parsed.Has("--out")) {
    *error = "--build, --release (or --version) and --out are required";
    return ParseOutcome::UsageError;
  }
  o.buildDir = parsed.Text("--build");
  o.versionCode = static_cast<int32_t>(parsed.Number("--release"));
  o.outDir = parsed.Text("--out");
  for (const auto& [name, field] :
       {std::pair<const char*, std::string*>{"--package-format", &o.packageFormat},
        {"--prev-build", &o.prevBuildDir},
        {"--inc-format", &o.incFormat},
        {"--test-build", &o.testBuildDir},
        {"--test-format", &o.testFormat},
        {"--base-url", &o.baseUrl}}) {
    if (parsed.Has(name)) *field = parsed.Text(name);
  }
  o.testVersionCode = static_cast<int32_t>(parsed.Number("--test-version"));
  o.testStopVersionCode = static_cast<int32_t>(parsed.Number("--test-stop"));
  o.bundleCheck = !parsed.Has("--no-bundle-check");
  if (parsed.Has("--token-key")) {
    if (!ParseBundleTokenKey(parsed.Text("--token-key"), &o.tokenKey)) {
      *error = "--token-key needs 10 hexadecimal digits";
      return ParseOutcome::UsageError;
    }
    o.tokenKeyGiven = true;
  }
  o.signKeyFile = parsed.Text("--sign-key");
  o.validDays = static_cast<int32_t>(parsed.Number("--valid-days"));
  o.allowDowngrade = parsed.Has("--allow-downgrade");
  o.dryRun = parsed.Has("--dry-run");
  result.json = parsed.Has("--json");
  *commandLine = std::move(result);
  return ParseOutcome::Run;
}
