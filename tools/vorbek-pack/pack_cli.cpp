#include "tools/vorbek-pack/pack_cli.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A version code: decimal digits only, 0..2147483647 (the loader's codes are 32-bit).
bool ParseCode(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > 2147483647LL) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::string PackUsage() {
  return "usage: vorbek-pack --build DIR --version N --out DIR [options]\n"
         "Writes an update server folder: version.xml and the packages of a game build.\n"
         "  --build DIR           the game build, laid out as in the install folder\n"
         "  --version N           its version code (1..2147483647)\n"
         "  --out DIR             the server folder to write (created when missing)\n"
         "  --package-format FMT  full package name, %d = version (default vorbek_%d.7z)\n"
         "  --prev-build DIR      the build of version N-1: also write an incremental package\n"
         "  --inc-format FMT      incremental package name (default vorbek_inc_%d.7z)\n"
         "  --test-build DIR      a test build, offered to players as version --test-version\n"
         "  --test-version T      its version code (above N)\n"
         "  --test-format FMT     test package name (default vorbek_test_%d.7z)\n"
         "  --test-stop S         testStopVersionCode (default 0)\n"
         "  --no-bundle-check     write buldleCheck false (the token is still written)\n"
         "  --token-key HEX       the loaders' bundle_token_key (10 hex digits; default:\n"
         "                        the built-in key)\n"
         "  --base-url URL        the folder's address, for the setting.ini lines of the summary\n";
}

bool ParsePackArgs(const std::vector<std::string>& args, PackOptions* o, bool* help,
                   std::string* error) {
  *o = PackOptions();
  *help = false;
  bool haveVersion = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      *help = true;
      return true;
    }
    if (name == "--no-bundle-check") {
      o->bundleCheck = false;
      continue;
    }
    if (name.rfind("--", 0) != 0) {
      *error = "unexpected argument: " + name;
      return false;
    }
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (name == "--build") {
      o->buildDir = value;
    } else if (name == "--out") {
      o->outDir = value;
    } else if (name == "--prev-build") {
      o->prevBuildDir = value;
    } else if (name == "--test-build") {
      o->testBuildDir = value;
    } else if (name == "--package-format") {
      o->packageFormat = value;
    } else if (name == "--inc-format") {
      o->incFormat = value;
    } else if (name == "--test-format") {
      o->testFormat = value;
    } else if (name == "--base-url") {
      o->baseUrl = value;
    } else if (name == "--version" || name == "--test-version" || name == "--test-stop") {
      int32_t code = 0;
      if (!ParseCode(value, &code)) {
        *error = name + " needs a number from 0 to 2147483647, not \"" + value + "\"";
        return false;
      }
      if (name == "--version") {
        o->versionCode = code;
        haveVersion = true;
      } else if (name == "--test-version") {
        o->testVersionCode = code;
      } else {
        o->testStopVersionCode = code;
      }
    } else if (name == "--token-key") {
      if (!ParseBundleTokenKey(value, &o->tokenKey)) {
        *error = "--token-key needs 10 hexadecimal digits";
        return false;
      }
      o->tokenKeyGiven = true;
    } else {
      *error = "unknown option: " + name;
      return false;
    }
  }
  if (o->buildDir.empty() || o->outDir.empty() || !haveVersion) {
    *error = "--build, --version and --out are required";
    return false;
  }
  return true;
}
