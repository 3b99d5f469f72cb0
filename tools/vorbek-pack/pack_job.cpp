#include "tools/vorbek-pack/pack_job.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>

#include "loader/update/download_client.h"
#include "tools/vorbek-pack/base_url.h"
#include "tools/vorbek-pack/build_tree.h"
#include "tools/vorbek-pack/manifest_signing.h"
#include "tools/vorbek-pack/package_writer.h"
#include "tools/vorbek-pack/sha256.h"

namespace fs = std::filesystem;

namespace {

// Every required file the build lacks (or holds empty), all at once: an operator fixes the
// build in one go instead of learning the list one run at a time.
bool CheckCriticalFiles(const BuildTree& tree, const std::string& what, std::string* error) {
  std::vector<std::string> missing;
  for (std::string_view windowsPath : CriticalGameFilesA()) {
    std::string rel(windowsPath);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const BuildEntry* e = FindEntry(tree, rel);
    if (!e || e->isDirectory || e->size == 0) missing.push_back(rel);
  }
  if (missing.empty()) return true;
  *error = what + " lacks " + std::to_string(missing.size()) + " of the " +
           std::to_string(CriticalGameFilesA().size()) +
           " files the loader requires (missing or empty); the loader would reject the "
           "installation:";
  for (const std::string& rel : missing) *error += "\n  " + rel;
  return false;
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
// *missingDlls receives the listed DLLs the build does not hold.
bool BuildToken(plat::IPlatform& platform, const std::string& hostDir, const BundleTokenKey& key,
                std::string* token, std::vector<std::string>* missingDlls, std::string* error) {
  std::u16string dir = platform.FromHostPathW(Canonical(hostDir));
  if (dir.empty()) {
    *error = "the build folder is on no drive of the platform layer: " + hostDir;
    return false;
  }
  if (dir.back() != u'\\') dir += u'\\';
  DllDigestTable().clear();
  ScanDllDigestsW(platform, dir, u"");
  missingDlls->clear();
  for (std::string_view name : DigestedDllNamesA()) {
    if (DllDigestTable().count(std::string(name)) == 0) missingDlls->emplace_back(name);
  }
  *token = ComputeBundleTokenFrom(DllDigestTable(), key);
  DllDigestTable().clear();
  if (token->empty()) {
    *error = "the bundle token could not be computed";
    return false;
  }
  return true;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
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

void CountEntries(const std::vector<const BuildEntry*>& entries, PackageInfo* info) {
  info->files = 0;
  info->contentBytes = 0;
  for (const BuildEntry* e : entries) {
    if (e->isDirectory) continue;
    ++info->files;
    info->contentBytes += e->size;
  }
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

// One package to write, on whichever packing thread takes it.
struct PackageTask {
  PackageInfo* info = nullptr;
  std::vector<const BuildEntry*> entries;
  int64_t mtime = 0;  // of the package's version.xml
  bool ok = false;
  bool padded = false;
  std::string error;
};

// Writes <name>.part (padded up to the loader's minimum size), compares it with a package of
// the same name already in the folder, and renames it into place. The .part file never stays.
bool WriteOne(const std::string& outDir, PackageTask* task, PackageWriteControl control) {
  PackageInfo* info = task->info;
  if (!EnsureParent(outDir, info->name, &task->error)) return false;
  const std::string path = outDir + "/" + info->name;
  const std::string part = path + ".part";
  control.versionXmlMtime = task->mtime;
  PackageDigest digest;
  size_t padding = 0;
  // A package under the loader's minimum would fail on every player's machine: write it again
  // with a larger padding until it is big enough (two rounds suffice in practice).
  for (int round = 0; round < 4; ++round) {
    if (!WritePackageFile(part, task->entries, PackageVersionXml(info->versionCode, padding),
                          control, &digest, &task->error)) {
      std::remove(part.c_str());
      return false;
    }
    if (digest.bytes >= kMinPackageBytes) break;
    padding = padding == 0 ? 14000 : padding * 2;
  }
  if (digest.bytes < kMinPackageBytes) {
    std::remove(part.c_str());
    task->error = info->name + " stays under the loader's minimum package size";
    return false;
  }
  task->padded = padding > 0;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    info->existed = true;
    std::string oldSha;
    uint64_t oldBytes = 0;
    info->replacedOtherBytes = !FileSha256(path, &oldSha, &oldBytes) ||
                               oldBytes != digest.bytes || oldSha != digest.sha256;
  }
  info->bytes = digest.bytes;
  info->sha256 = digest.sha256;
  return true;
}

// Moves every package written as NAME.part into place, or (keep false) removes them all: a
// release is published whole or not at all.
bool CommitPackages(const std::string& outDir, std::vector<PackageTask>* tasks, bool keep, std::string* error) {
  bool ok = true;
  for (PackageTask& task : *tasks) {
    const std::string path = outDir + "/" + task.info->name;
    const std::string part = path + ".part";
    if (!keep || !ok) {
      std::remove(part.c_str());
      continue;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
      std::remove(part.c_str());
      *error = "cannot rename " + part + " to " + path;
      ok = false;
      continue;
    }
    task.info->written = true;
  }
  return keep && ok;
}

// The names of the packages that would replace one of the same name with other bytes.
std::string ChangedPackages(const std::vector<PackageTask>& tasks) {
  std::string names;
  for (const PackageTask& task : tasks) {
    if (!task.info->replacedOtherBytes) continue;
    names += (names.empty() ? "" : ", ") + task.info->name;
  }
  return names;
}

// Writes the packages, the largest first, on as many threads as there are cores and packages
// (libarchive's 7z writer compresses each package on one core). The first failure stops the
// others. Each package is left as NAME.part for CommitPackages to move into place or remove.
bool WritePackages(const std::string& outDir, std::vector<PackageTask>* tasks,
                   PackControl* control, std::string* error) {
  std::sort(tasks->begin(), tasks->end(), [](const PackageTask& a, const PackageTask& b) {
    return a.info->contentBytes > b.info->contentBytes;
  });
  std::atomic<bool> failed{false};
  std::atomic<size_t> next{0};
  PackageWriteControl writeControl;
  writeControl.bytesDone = control ? &control->bytesDone : nullptr;
  writeControl.cancel = control ? control->cancel : nullptr;
  writeControl.stop = &failed;
  auto worker = [&]() {
    for (size_t i = next.fetch_add(1); i < tasks->size(); i = next.fetch_add(1)) {
      PackageTask& task = (*tasks)[i];
      task.ok = WriteOne(outDir, &task, writeControl);
      if (!task.ok) failed.store(true);
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, tasks->size());
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();

  // Report the failure that caused the stop, not the packages it stopped.
  const PackageTask* firstFailure = nullptr;
  for (const PackageTask& task : *tasks) {
    if (task.ok) continue;
    if (!firstFailure || (firstFailure->error == kPackStopped && task.error != kPackStopped)) {
      firstFailure = &task;
    }
  }
  if (firstFailure) {
    *error = firstFailure->error;
    return false;
  }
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
// it must fit the loader's 127-character limit and name the file of that version.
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
  std::string full, inc, test;  // expanded names of the packages of this release
  std::string incNext, testNext;  // the same formats expanded for the setting-line checks
  int32_t testCheckVersion = 0;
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
  // Every format ends up in the setting lines, whether this release has such a package or not.
  if (!ExpandPackageName(o.incFormat, o.versionCode, &names->incNext, error)) return false;
  if (!o.prevBuildDir.empty()) names->inc = names->incNext;
  if (!o.testBuildDir.empty()) {
    if (o.testVersionCode <= o.versionCode) {
      // The loader offers a test version only when its code is above the current one.
      *error = "the test version code must be above the version code";
      return false;
    }
  } else if (o.testVersionCode != 0) {
    *error = "a test version code needs a test build folder";
    return false;
  }
  names->testCheckVersion =
      o.testVersionCode != 0 ? o.testVersionCode
                             : (o.versionCode < 2147483647 ? o.versionCode + 1 : o.versionCode);
  if (!ExpandPackageName(o.testFormat, names->testCheckVersion, &names->testNext, error)) {
    return false;
  }
  if (!o.testBuildDir.empty()) names->test = names->testNext;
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

// The release against what the folder serves now: no player may be moved back to an older
// version by accident, and a test version that is withdrawn must be stopped explicitly.
bool CheckAgainstPrevious(const PackOptions& o, PackResult* r, std::string* error) {
  const PreviousRelease& p = r->previous;
  r->republished = false;
  if (!p.usable) return true;
  const uint32_t version = static_cast<uint32_t>(o.versionCode);
  const uint32_t test = static_cast<uint32_t>(o.testVersionCode);
  const uint32_t offered = p.OfferedTestVersion();
  if (version < p.bundleVersionCode) {
    if (!o.allowDowngrade) {
      *error = "the server folder serves version " + std::to_string(p.bundleVersionCode) +
               "; version " + std::to_string(version) +
               " is below it and would move players back (give --allow-downgrade if that is "
               "what you mean)";
      return false;
    }
    r->warnings.push_back("version " + std::to_string(version) + " replaces the folder's version " +
                          std::to_string(p.bundleVersionCode) + " (--allow-downgrade)");
  }
  if (test != 0 && offered != 0 && test < offered) {
    if (!o.allowDowngrade) {
      *error = "the server folder offers test version " + std::to_string(offered) +
               "; test version " + std::to_string(test) +
               " is below it (give --allow-downgrade if that is what you mean)";
      return false;
    }
    r->warnings.push_back("test version " + std::to_string(test) +
                          " replaces the folder's test version " + std::to_string(offered) +
                          " (--allow-downgrade)");
  }
  r->republished = version == p.bundleVersionCode;
  // Players who installed the withdrawn test version are offered it again on every start while
  // it is above the current version and above testStopVersionCode.
  if (test == 0 && offered != 0 && offered > version &&
      offered > static_cast<uint32_t>(o.testStopVersionCode)) {
    r->warnings.push_back(
        "the folder offered test version " + std::to_string(offered) +
        ", which this release drops; players who installed it are offered it again on every "
        "start (and taking it can fail, as the manifest names no test version) until a release "
        "carries --test-stop " + std::to_string(offered) + " (or a version of " +
        std::to_string(offered) + " or above)");
  }
  return true;
}

// The setting.ini lines of a loader for this server. All three package formats are always
// there: a loader's settings are written once and must serve every later release.
bool MakeSettingLines(const PackOptions& o, const Formats& names, PackResult* r,
                      std::string* error) {
  std::string base = "http://SERVER/PATH/";
  if (!o.baseUrl.empty()) {
    if (!NormalizeBaseUrl(o.baseUrl, &base, error)) {
      *error = "--base-url " + o.baseUrl + ": " + *error;
      return false;
    }
  }
  SettingLine full{"package_url_format", "", ""};
  SettingLine inc{"package_inc_url_format", "", ""};
  SettingLine test{"package_test_url_format", "", ""};
  if (!UrlSetting(base, o.packageFormat, names.full, o.versionCode, &full.value, error) ||
      !UrlSetting(base, o.incFormat, names.incNext, o.versionCode, &inc.value, error) ||
      !UrlSetting(base, o.testFormat, names.testNext, names.testCheckVersion, &test.value,
                  error)) {
    return false;
  }
  if (o.prevBuildDir.empty()) {
    inc.note = "this release has no incremental package; later releases put theirs here";
  }
  if (o.testBuildDir.empty()) {
    test.note = "this release has no test package; later releases put theirs here";
  }
  r->settings.clear();
  r->settings.push_back({"version_url", base + "version.xml", ""});
  r->settings.push_back(full);
  r->settings.push_back(inc);
  r->settings.push_back(test);
  if (o.tokenKeyGiven) {
    static const char* kHex = "0123456789abcdef";
    std::string key;
    for (uint8_t b : o.tokenKey) {
      key += kHex[b >> 4];
      key += kHex[b & 15];
    }
    r->settings.push_back({"bundle_token_key", key, ""});
  }
  return true;
}

// The server manifest of the release, composed once the packages are known (written, or in a
// dry run counted): what it says about them comes from their PackageInfo.
// trustElements: the signed release's sizes, digests and times (empty when unsigned).
std::string ComposeManifest(const PackOptions& o, const PackResult& r, const std::string& trustElements = "") {
  return ServerManifestXml(
      static_cast<uint32_t>(o.versionCode), r.hasInc ? static_cast<uint32_t>(o.versionCode) : 0,
      static_cast<uint32_t>(o.testVersionCode), static_cast<uint32_t>(o.testStopVersionCode),
      o.bundleCheck, r.bundleToken, trustElements);
}

// The signing key, loaded and checked before anything is written. The key must lie neither in
// the server folder (it would be published) nor in a build (it would be packed).
bool LoadKeyForPacking(const PackOptions& o, SigningKey* key, std::string* error) {
  if (o.signKeyFile.empty()) {
    if (o.validDays != 0) {
      *error = "--valid-days needs --sign-key";
      return false;
    }
    return true;
  }
  if (o.validDays < 0 || o.validDays > kMaxValidDays) {
    *error = "--valid-days needs a number from 1 to " + std::to_string(kMaxValidDays);
    return false;
  }
  const std::string keyPath = Canonical(o.signKeyFile);
  for (const std::string* dir : {&o.outDir, &o.buildDir, &o.prevBuildDir, &o.testBuildDir}) {
    if (!dir->empty() && IsInside(keyPath, Canonical(*dir))) {
      *error = "the signing key must not lie inside " + *dir + " (it would be published or packed)";
      return false;
    }
  }
  *key = SigningKey::Load(o.signKeyFile, error);
  return key->ok();
}

// Signs the release (version.xml.sig first, then the manifest, so the folder never serves a
// manifest whose signature is still the old one for longer than the two renames), or, unsigned,
// removes an earlier release's signature, which would only ever fail.
bool PublishManifest(const PackOptions& o, const SigningKey& key, PackResult* r, std::string* error) {
  const std::string signaturePath = o.outDir + "/" + kSignatureFileName;
  std::string trustElements;
  if (key.ok() && !PrepareTrustElements(o.validDays, r, &trustElements, error)) return false;
  r->manifestXml = ComposeManifest(o, *r, trustElements);
  std::error_code ec;
  if (key.ok()) {
    const std::string signature = SignatureFileText(key, r->manifestXml);
    if (signature.empty()) {
      *error = "the manifest could not be signed";
      return false;
    }
    if (!WriteTextFile(signaturePath, signature, error)) return false;
  } else if (fs::exists(signaturePath, ec)) {
    fs::remove(signaturePath, ec);
    r->warnings.push_back(std::string("removed the ") + kSignatureFileName +
                          " of an earlier release: this manifest is not signed");
  }
  return WriteTextFile(o.outDir + "/version.xml", r->manifestXml, error);
}

bool Cancelled(const PackControl* control) {
  return control && control->cancel && control->cancel->load();
}

void SetPhase(PackControl* control, PackPhase phase, uint64_t total) {
  if (!control) return;
  control->bytesDone.store(0);
  control->bytesTotal.store(total);
  control->phase.store(phase);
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
                              bool bundleCheck, const std::string& bundleToken,
                              const std::string& extraElements) {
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
    << extraElements
    << "  </package>\n"
    << "</update>\n";
  return x.str();
}

bool RunPackJob(plat::IPlatform& platform, const PackOptions& o, PackResult* r,
                std::string* error, PackControl* control) {
  *r = PackResult();
  SetPhase(control, PackPhase::Checking, 0);
  Formats names;
  if (!CheckOptions(o, &names, error)) return false;
  if (!MakeSettingLines(o, names, r, error)) return false;
  SigningKey key;
  if (!LoadKeyForPacking(o, &key, error)) return false;
  if (key.ok()) {
    r->manifestSigned = true;
    r->updateKey = key.PublicKeyBase64();
    r->settings.push_back({"update_key", r->updateKey, ""});
  }
  r->previous = ReadPreviousRelease(o.outDir);
  if (!CheckAgainstPrevious(o, r, error)) return false;
  if (r->previous.exists && !r->previous.usable) {
    r->warnings.push_back("the folder's version.xml is not usable by the loader; it is replaced");
  }

  // Read and check every input before anything is written.
  BuildTree build, prev, test;
  if (!ListBuildTree(o.buildDir, &build, error)) return false;
  if (!o.prevBuildDir.empty() && !ListBuildTree(o.prevBuildDir, &prev, error)) return false;
  if (!o.testBuildDir.empty() && !ListBuildTree(o.testBuildDir, &test, error)) return false;
  if (!CheckCriticalFiles(build, "the build", error)) return false;
  if (!o.testBuildDir.empty() && !CheckCriticalFiles(test, "the test build", error)) return false;
  SetPhase(control, PackPhase::Reading, build.fileBytes + prev.fileBytes + test.fileBytes);
  ReadControl readControl;
  readControl.bytesDone = control ? &control->bytesDone : nullptr;
  readControl.cancel = control ? control->cancel : nullptr;
  for (BuildTree* tree : {&build, &prev, &test}) {
    if (!tree->root.empty() && !DigestBuildTree(tree, readControl, error)) return false;
  }

  std::vector<std::string> missingDlls;
  if (!BuildToken(platform, o.buildDir, o.tokenKey, &r->bundleToken, &missingDlls, error)) {
    return false;
  }
  if (!missingDlls.empty()) {
    r->warnings.push_back("the build lacks " + std::to_string(missingDlls.size()) + " of the " +
                          std::to_string(DigestedDllNamesA().size()) +
                          " digested DLLs (" + JoinNames(missingDlls) +
                          "); the bundle token covers the others");
  }
  if (!o.testBuildDir.empty()) {
    if (!BuildToken(platform, o.testBuildDir, o.tokenKey, &r->testBundleToken, &missingDlls,
                    error)) {
      return false;
    }
    if (r->testBundleToken != r->bundleToken && o.bundleCheck) {
      r->warnings.push_back(
          "the test build's DLLs give another bundle token than the main build; the manifest "
          "carries one token, so with buldleCheck true a test installation is reinstalled on "
          "every start");
    }
  }

  // What each package holds.
  std::vector<PackageTask> tasks;
  bool hadVersionXml = false;
  PackageTask fullTask;
  fullTask.entries = FullEntries(build, &hadVersionXml);
  fullTask.mtime = build.newestMtime;
  fullTask.info = &r->full;
  if (hadVersionXml) {
    r->warnings.push_back("the build's own version.xml was replaced by the package's");
  }
  r->full.kind = PackageKind::Full;
  r->full.name = names.full;
  r->full.versionCode = static_cast<uint32_t>(o.versionCode);
  CountEntries(fullTask.entries, &r->full);
  if (!o.prevBuildDir.empty()) {
    PackageTask incTask;
    incTask.mtime = build.newestMtime;
    incTask.info = &r->inc;
    for (const BuildEntry* e : fullTask.entries) {
      const BuildEntry* old = FindEntry(prev, e->relPath);
      if (!old || old->isDirectory != e->isDirectory) {
        incTask.entries.push_back(e);
        if (!e->isDirectory) ++r->incAdded;
      } else if (!e->isDirectory && (old->digest != e->digest || ExecBitsDiffer(*old, *e))) {
        incTask.entries.push_back(e);
        ++r->incChanged;
      }
    }
    for (const BuildEntry& old : prev.entries) {
      if (old.relPath != "version.xml" && !FindEntry(build, old.relPath)) {
        r->removed.push_back(old.relPath);
      }
    }
    r->hasInc = true;
    r->inc.kind = PackageKind::Incremental;
    r->inc.name = names.inc;
    r->inc.versionCode = static_cast<uint32_t>(o.versionCode);
    CountEntries(incTask.entries, &r->inc);
    tasks.push_back(std::move(incTask));
  }
  if (!o.testBuildDir.empty()) {
    PackageTask testTask;
    bool testHadVersionXml = false;
    testTask.entries = FullEntries(test, &testHadVersionXml);
    testTask.mtime = test.newestMtime;
    testTask.info = &r->test;
    r->hasTest = true;
    r->test.kind = PackageKind::Test;
    r->test.name = names.test;
    r->test.versionCode = static_cast<uint32_t>(o.testVersionCode);
    CountEntries(testTask.entries, &r->test);
    tasks.push_back(std::move(testTask));
  }
  tasks.push_back(std::move(fullTask));

  if (o.dryRun) {
    r->manifestXml = ComposeManifest(o, *r);
    // Everything above was checked; say what a real run would find and leave the folder as it is.
    r->partFilesRemoved = FindPartFiles(o.outDir);
    std::error_code ec;
    for (PackageTask& task : tasks) task.info->existed = fs::exists(o.outDir + "/" + task.info->name, ec);
    return true;
  }
  if (Cancelled(control)) {
    *error = kPackInterrupted;
    return false;
  }

  std::error_code ec;
  fs::create_directories(o.outDir, ec);
  if (ec) {
    *error = "cannot create the server folder " + o.outDir + ": " + ec.message();
    return false;
  }
  FolderLock lock;
  if (!lock.Acquire(o.outDir, error)) return false;
  // Under the lock, the folder may have moved on since it was first read.
  const PreviousRelease seen = r->previous;
  r->previous = ReadPreviousRelease(o.outDir);
  if (r->previous.bundleVersionCode != seen.bundleVersionCode ||
      r->previous.testVersionCode != seen.testVersionCode) {
    *error = "the server folder's version.xml changed while the build was read; run again";
    return false;
  }

  // Partial files of an interrupted run: never served as packages, so they go.
  for (const std::string& rel : FindPartFiles(o.outDir)) {
    if (fs::remove(o.outDir + "/" + rel, ec)) r->partFilesRemoved.push_back(rel);
  }

  SetPhase(control, PackPhase::Packing,
           r->full.contentBytes + (r->hasInc ? r->inc.contentBytes : 0) +
               (r->hasTest ? r->test.contentBytes : 0));
  if (!WritePackages(o.outDir, &tasks, control, error)) {
    CommitPackages(o.outDir, &tasks, false, error);
    if (Cancelled(control)) *error = kPackInterrupted;
    return false;
  }
  // The same version again is a rebuild: harmless while its packages come out byte for byte as
  // published (players, caches and CDNs keep what they have), a silent change of a published
  // release otherwise.
  const std::string changed = ChangedPackages(tasks);
  if (r->republished && !changed.empty() && !o.allowDowngrade) {
    CommitPackages(o.outDir, &tasks, false, error);
    *error = "the server folder serves version " + std::to_string(o.versionCode) +
             " already, with other bytes in " + changed +
             "; give a higher --release (or --allow-downgrade to replace the published packages)";
    return false;
  }
  if (!CommitPackages(o.outDir, &tasks, true, error)) return false;
  for (const PackageTask& task : tasks) {
    if (task.padded) {
      r->warnings.push_back(task.info->name + " was padded to the loader's minimum package size of " +
                            std::to_string(kMinPackageBytes) + " bytes");
    }
    if (task.info->replacedOtherBytes) {
      r->warnings.push_back(
          task.info->name + " replaced a package of the same name with other bytes: players, "
          "caches and CDNs that fetched the old one keep it" +
          (r->republished && task.info->kind == PackageKind::Full
               ? "; players already on version " + std::to_string(o.versionCode) +
                     " are not updated to the new files"
               : std::string()));
    }
  }

  // The manifest goes last: until it is replaced, players keep getting the previous release.
  SetPhase(control, PackPhase::Finishing, 0);
  return PublishManifest(o, key, r, error);
}
