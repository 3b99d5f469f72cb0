#include "tools/vorbek-pack/pack_job.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "loader/update/download_client.h"
#include "tools/vorbek-pack/build_tree.h"
#include "tools/vorbek-pack/package_writer.h"

namespace fs = std::filesystem;

namespace {

// The files the loader requires in an installation; a build without one of them would be
// installed and then rejected on every start.
const char* const kCriticalFiles[] = {
    "vorbek.exe",
    "vorbek_Data/Mono/mono.dll",
    "vorbek_Data/Managed/Assembly-CSharp.dll",
    "vorbek_Data/Managed/Assembly-CSharp-firstpass.dll",
    "vorbek_Data/Managed/UnityEngine.dll",
    "vorbek_Data/Managed/UnityEngine.UI.dll",
    "vorbek_Data/Managed/UnityEngine.Networking.dll",
};

bool CheckCriticalFiles(const BuildTree& tree, const std::string& what, std::string* error) {
  for (const char* rel : kCriticalFiles) {
    const BuildEntry* e = FindEntry(tree, rel);
    if (!e || e->isDirectory || e->size == 0) {
      *error = what + " lacks the game file " + rel + " (or it is empty): the loader would "
               "reject the installation";
      return false;
    }
  }
  return true;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? std::string() : p.string();
}

// True when inner is dir itself or lies below it.
bool IsInside(const std::string& inner, const std::string& dir) {
  if (inner.empty() || dir.empty()) return false;
  if (inner == dir) return true;
  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

// The bundle token of a build, computed exactly as the loader computes it for an installation.
bool BuildToken(plat::IPlatform& platform, const std::string& hostDir, const BundleTokenKey& key,
                std::string* token, size_t* dllsFound, std::string* error) {
  std::u16string dir = platform.FromHostPathW(Canonical(hostDir));
  if (dir.empty()) {
    *error = "the build folder is on no drive of the platform layer: " + hostDir;
    return false;
  }
  if (dir.back() != u'\\') dir += u'\\';
  DllDigestTable().clear();
  ScanDllDigestsW(platform, dir, u"");
  *dllsFound = DllDigestTable().size();
  *token = ComputeBundleTokenFrom(DllDigestTable(), key);
  DllDigestTable().clear();
  if (token->empty()) {
    *error = "the bundle token could not be computed";
    return false;
  }
  return true;
}

// Entries of a full package: everything but a top-level version.xml, which the package's own
// manifest replaces.
std::vector<const BuildEntry*> FullEntries(const BuildTree& tree, bool* hadVersionXml) {
  std::vector<const BuildEntry*> out;
  *hadVersionXml = false;
  for (const BuildEntry& e : tree.entries) {
    if (e.relPath == "version.xml") {
      *hadVersionXml = true;
      continue;
    }
    out.push_back(&e);
  }
  return out;
}

bool ExecBitsDiffer(const BuildEntry& a, const BuildEntry& b) {
  return ((a.mode & 0111u) != 0) != ((b.mode & 0111u) != 0);
}

bool EnsureParent(const std::string& outDir, const std::string& name, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(outDir + "/" + name).parent_path(), ec);
  if (ec) {
    *error = "cannot create the folder for " + name + ": " + ec.message();
    return false;
  }
  return true;
}

bool WriteOne(const std::string& outDir, PackageInfo* info,
              const std::vector<const BuildEntry*>& entries, std::vector<std::string>* warnings,
              std::string* error) {
  if (!EnsureParent(outDir, info->name, error)) return false;
  const std::string path = outDir + "/" + info->name;
  std::error_code ec;
  size_t padding = 0;
  // A package under the loader's minimum would fail on every player's machine: write it again
  // with a larger padding until it is big enough (two rounds suffice in practice).
  for (int round = 0; round < 4; ++round) {
    if (!WritePackage(path, entries, PackageVersionXml(info->versionCode, padding), error)) {
      return false;
    }
    info->bytes = fs::file_size(path, ec);
    if (ec) {
      *error = "cannot read the size of " + path;
      return false;
    }
    if (info->bytes >= kMinPackageBytes) break;
    padding = padding == 0 ? 14000 : padding * 2;
  }
  if (info->bytes < kMinPackageBytes) {
    *error = info->name + " stays under the loader's minimum package size";
    return false;
  }
  if (padding > 0) {
    warnings->push_back(info->name + " was padded to the loader's minimum package size of " +
                        std::to_string(kMinPackageBytes) + " bytes");
  }
  info->files = 0;
  for (const BuildEntry* e : entries) info->files += e->isDirectory ? 0 : 1;
  return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(part.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(part.c_str());
    *error = "cannot write " + path;
  }
  return ok;
}

std::string BaseWithSlash(const std::string& base) {
  if (base.empty() || base.back() == '/') return base;
  return base + "/";
}

// A literal text used inside a printf-style setting: "%" must be doubled.
std::string EscapePercent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// The setting.ini value of a package address format, checked with the loader's own expansion:
// it must fit the loader's 127-character limit and name the file just written.
bool UrlSetting(const std::string& base, const std::string& format, const std::string& name,
                int32_t version, std::string* value, std::string* error) {
  *value = EscapePercent(base) + format;
  std::string url;
  if (!FormatPackageUrl(*value, version, &url)) {
    *error = "the package address " + base + name +
             " is refused by the loader (over 127 characters, or a bad format)";
    return false;
  }
  if (url != base + name) {
    *error = "the package address format does not expand to " + base + name;
    return false;
  }
  return true;
}

struct Formats {
  std::string full, inc, test;  // expanded names
};

bool CheckOptions(const PackOptions& o, Formats* names, std::string* error) {
  if (o.buildDir.empty() || o.outDir.empty()) {
    *error = "the build folder and the server folder are required";
    return false;
  }
  if (o.versionCode <= 0) {
    *error = "the version code must be a number from 1 to 2147483647";
    return false;
  }
  if (!ExpandPackageName(o.packageFormat, o.versionCode, &names->full, error)) return false;
  if (!o.prevBuildDir.empty() &&
      !ExpandPackageName(o.incFormat, o.versionCode, &names->inc, error)) {
    return false;
  }
  if (!o.testBuildDir.empty()) {
    if (o.testVersionCode <= o.versionCode) {
      // The loader offers a test version only when its code is above the current one.
      *error = "the test version code must be above the version code";
      return false;
    }
    if (!ExpandPackageName(o.testFormat, o.testVersionCode, &names->test, error)) return false;
  } else if (o.testVersionCode != 0) {
    *error = "a test version code needs a test build folder";
    return false;
  }
  const std::string all[] = {names->full, names->inc, names->test};
  for (int i = 0; i < 3; ++i) {
    if (all[i] == "version.xml") {
      *error = "a package cannot be named version.xml";
      return false;
    }
    for (int j = i + 1; j < 3; ++j) {
      if (!all[i].empty() && all[i] == all[j]) {
        *error = "two packages would have the same name: " + all[i];
        return false;
      }
    }
  }
  const std::string out = Canonical(o.outDir);
  for (const std::string* dir : {&o.buildDir, &o.prevBuildDir, &o.testBuildDir}) {
    if (dir->empty()) continue;
    const std::string build = Canonical(*dir);
    if (IsInside(out, build) || IsInside(build, out)) {
      *error = "the server folder and the build folder " + *dir + " must not contain each other";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExpandPackageName(const std::string& format, int32_t versionCode, std::string* name,
                       std::string* error) {
  std::string expanded;
  if (!FormatPackageUrl(format, versionCode, &expanded)) {
    *error = "bad package name format \"" + format +
             "\": only %d, %i, %u (at most two) and %% are allowed, 127 characters at most";
    return false;
  }
  if (expanded.empty() || expanded.front() == '/' || expanded.back() == '/' ||
      expanded.find('\\') != std::string::npos) {
    *error = "the package name \"" + expanded + "\" must be a relative path with / separators";
    return false;
  }
  size_t start = 0;
  while (start <= expanded.size()) {
    size_t end = expanded.find('/', start);
    if (end == std::string::npos) end = expanded.size();
    const std::string part = expanded.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
      *error = "the package name \"" + expanded + "\" must stay inside the server folder";
      return false;
    }
    start = end + 1;
  }
  *name = expanded;
  return true;
}

std::string ServerManifestXml(uint32_t bundleVersionCode, uint32_t incVersionCode,
                              uint32_t testVersionCode, uint32_t testStopVersionCode,
                              bool bundleCheck, const std::string& bundleToken) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<update>\n"
    << "  <package>\n"
    << "    <bundleVersionCode>" << bundleVersionCode << "</bundleVersionCode>\n"
    << "    <incVersionCode>" << incVersionCode << "</incVersionCode>\n"
    << "    <testVersionCode>" << testVersionCode << "</testVersionCode>\n"
    << "    <testStopVersionCode>" << testStopVersionCode << "</testStopVersionCode>\n"
    << "    <buldleCheck>" << (bundleCheck ? "true" : "false") << "</buldleCheck>\n"
    << "    <buldleTok>" << bundleToken << "</buldleTok>\n"
    << "  </package>\n"
    << "</update>\n";
  return x.str();
}

bool RunPackJob(plat::IPlatform& platform, const PackOptions& o, PackResult* r,
                std::string* error) {
  *r = PackResult();
  Formats names;
  if (!CheckOptions(o, &names, error)) return false;

  // Check the setting lines against the loader's address rules before publishing.
  if (!o.baseUrl.empty()) {
    const std::string base = BaseWithSlash(o.baseUrl);
    std::string value;
    if (!UrlSetting(base, o.packageFormat, names.full, o.versionCode, &value, error)) return false;
    if (!names.inc.empty() &&
        !UrlSetting(base, o.incFormat, names.inc, o.versionCode, &value, error)) {
      return false;
    }
    if (!names.test.empty() &&
        !UrlSetting(base, o.testFormat, names.test, o.testVersionCode, &value, error)) {
      return false;
    }
  }

  // Read and check every input before anything is written.
  BuildTree build, prev, test;
  if (!ReadBuildTree(o.buildDir, &build, error)) return false;
  if (!CheckCriticalFiles(build, "the build", error)) return false;
  if (!o.prevBuildDir.empty() && !ReadBuildTree(o.prevBuildDir, &prev, error)) return false;
  if (!o.testBuildDir.empty()) {
    if (!ReadBuildTree(o.testBuildDir, &test, error)) return false;
    if (!CheckCriticalFiles(test, "the test build", error)) return false;
  }

  size_t dlls = 0;
  if (!BuildToken(platform, o.buildDir, o.tokenKey, &r->bundleToken, &dlls, error)) return false;
  if (dlls < 4) {
    r->warnings.push_back("only " + std::to_string(dlls) +
                          " of the four digested DLLs are in the build; the token covers those");
  }
  if (!o.testBuildDir.empty()) {
    if (!BuildToken(platform, o.testBuildDir, o.tokenKey, &r->testBundleToken, &dlls, error)) {
      return false;
    }
    if (r->testBundleToken != r->bundleToken && o.bundleCheck) {
      r->warnings.push_back(
          "the test build's DLLs give another bundle token than the main build; the manifest "
          "carries one token, so with buldleCheck true a test installation is reinstalled on "
          "every start");
    }
  }

  std::error_code ec;
  fs::create_directories(o.outDir, ec);
  if (ec) {
    *error = "cannot create the server folder " + o.outDir + ": " + ec.message();
    return false;
  }

  bool hadVersionXml = false;
  const std::vector<const BuildEntry*> fullEntries = FullEntries(build, &hadVersionXml);
  if (hadVersionXml) {
    r->warnings.push_back("the build's own version.xml was replaced by the package's");
  }
  r->full.name = names.full;
  r->full.versionCode = static_cast<uint32_t>(o.versionCode);
  if (!WriteOne(o.outDir, &r->full, fullEntries, &r->warnings, error)) return false;

  if (!o.prevBuildDir.empty()) {
    std::vector<const BuildEntry*> incEntries;
    for (const BuildEntry* e : fullEntries) {
      const BuildEntry* old = FindEntry(prev, e->relPath);
      if (!old || old->isDirectory != e->isDirectory) {
        incEntries.push_back(e);
        if (!e->isDirectory) ++r->incAdded;
      } else if (!e->isDirectory && (old->digest != e->digest || ExecBitsDiffer(*old, *e))) {
        incEntries.push_back(e);
        ++r->incChanged;
      }
    }
    for (const BuildEntry& old : prev.entries) {
      if (old.relPath != "version.xml" && !FindEntry(build, old.relPath)) {
        r->removed.push_back(old.relPath);
      }
    }
    r->hasInc = true;
    r->inc.name = names.inc;
    r->inc.versionCode = static_cast<uint32_t>(o.versionCode);
    if (!WriteOne(o.outDir, &r->inc, incEntries, &r->warnings, error)) return false;
  }

  if (!o.testBuildDir.empty()) {
    bool testHadVersionXml = false;
    const std::vector<const BuildEntry*> testEntries = FullEntries(test, &testHadVersionXml);
    r->hasTest = true;
    r->test.name = names.test;
    r->test.versionCode = static_cast<uint32_t>(o.testVersionCode);
    if (!WriteOne(o.outDir, &r->test, testEntries, &r->warnings, error)) return false;
  }

  // The manifest goes last: until it is replaced, players keep getting the previous release.
  r->manifestXml = ServerManifestXml(
      static_cast<uint32_t>(o.versionCode), r->hasInc ? static_cast<uint32_t>(o.versionCode) : 0,
      static_cast<uint32_t>(o.testVersionCode), static_cast<uint32_t>(o.testStopVersionCode),
      o.bundleCheck, r->bundleToken);

  return WriteTextFile(o.outDir + "/version.xml", r->manifestXml, error);
}

std::string FormatSummary(const PackOptions& o, const PackResult& r) {
  std::ostringstream s;
  auto package = [&s](const char* what, const PackageInfo& p) {
    s << "  " << what << p.name << "  version " << p.versionCode << ", " << p.files
      << " files, " << p.bytes << " bytes\n";
  };
  s << "server folder: " << o.outDir << "\n";
  s << "  version.xml: bundleVersionCode " << o.versionCode << ", incVersionCode "
    << (r.hasInc ? o.versionCode : 0) << ", testVersionCode " << o.testVersionCode
    << ", testStopVersionCode " << o.testStopVersionCode << ", buldleCheck "
    << (o.bundleCheck ? "true" : "false") << "\n";
  s << "  bundle token (buldleTok): " << r.bundleToken << "\n";
  package("full package:        ", r.full);
  if (r.hasInc) {
    package("incremental package: ", r.inc);
    s << "    from version " << (o.versionCode - 1) << ": " << r.incAdded << " added, "
      << r.incChanged << " changed\n";
    if (!r.removed.empty()) {
      s << "    removed since the previous build, but left on players' disks (the loader never "
           "deletes files):\n";
      for (const std::string& name : r.removed) s << "      " << name << "\n";
    }
  }
  if (r.hasTest) {
    package("test package:        ", r.test);
    s << "    test build token: " << r.testBundleToken << "\n";
  }
  for (const std::string& w : r.warnings) s << "warning: " << w << "\n";

  const bool placeholder = o.baseUrl.empty();
  const std::string base = placeholder ? "http://SERVER/PATH/" : BaseWithSlash(o.baseUrl);
  s << "\nsetting.ini of a loader for this server";
  if (placeholder) s << " (replace http://SERVER/PATH/ by the folder's address, or use --base-url)";
  s << ":\n[vorbek]\n";
  s << "version_url=" << base << "version.xml\n";
  s << "package_url_format=" << EscapePercent(base) << o.packageFormat << "\n";
  if (r.hasInc) s << "package_inc_url_format=" << EscapePercent(base) << o.incFormat << "\n";
  if (r.hasTest) s << "package_test_url_format=" << EscapePercent(base) << o.testFormat << "\n";
  if (o.tokenKeyGiven) {
    static const char* kHex = "0123456789abcdef";
    s << "bundle_token_key=";
    for (uint8_t b : o.tokenKey) s << kHex[b >> 4] << kHex[b & 15];
    s << "\n";
  }
  return s.str();
}
