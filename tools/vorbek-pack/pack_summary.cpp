#include "tools/vorbek-pack/pack_summary.h"

#include <nlohmann/json.hpp>

#include <sstream>

#include "tools/cli/option_parser.h"
#include "tools/cli/progress_view.h"

namespace {

const char* KindName(PackageKind kind) {
  switch (kind) {
    case PackageKind::Full:
      return "full";
    case PackageKind::Incremental:
      return "incremental";
    case PackageKind::Test:
      return "test";
  }
  return "full";
}

std::vector<const PackageInfo*> Packages(const PackResult& r) {
  std::vector<const PackageInfo*> out = {&r.full};
  if (r.hasInc) out.push_back(&r.inc);
  if (r.hasTest) out.push_back(&r.test);
  return out;
}

}  // namespace

std::string FormatSummary(const PackOptions& o, const PackResult& r) {
  std::ostringstream s;
  if (o.dryRun) s << "dry run: every check passed; nothing was written\n";
  s << "server folder: " << o.outDir << "\n";
  if (!r.previous.usable) {
    s << "  before: no release (a new server folder)\n";
  } else {
    s << "  before: version " << r.previous.bundleVersionCode;
    if (r.previous.OfferedTestVersion() != 0) {
      s << ", test version " << r.previous.OfferedTestVersion();
    }
    s << (r.republished ? " (this run publishes the same version again)" : "") << "\n";
  }
  s << "  version.xml: bundleVersionCode " << o.versionCode << ", incVersionCode "
    << (r.hasInc ? o.versionCode : 0) << ", testVersionCode " << o.testVersionCode
    << ", testStopVersionCode " << o.testStopVersionCode << ", buldleCheck "
    << (o.bundleCheck ? "true" : "false") << "\n";
  s << "  bundle token (buldleTok): " << r.bundleToken << "\n";
  for (const PackageInfo* p : Packages(r)) {
    const char* label = p->kind == PackageKind::Full          ? "full package:        "
                        : p->kind == PackageKind::Incremental ? "incremental package: "
                                                              : "test package:        ";
    s << "  " << label << p->name << "  version " << p->versionCode << ", " << p->files
      << " files";
    if (p->written) {
      s << ", " << p->bytes << " bytes\n    sha256 " << p->sha256 << "\n";
    } else {
      s << ", " << FormatBytes(static_cast<double>(p->contentBytes))
        << " before compression (not written" << (p->existed ? "; a file of this name exists" : "")
        << ")\n";
    }
    if (p->kind == PackageKind::Incremental) {
      s << "    from version " << (o.versionCode - 1) << ": " << r.incAdded << " added, "
        << r.incChanged << " changed\n";
      if (!r.removed.empty()) {
        s << "    removed since the previous build, but left on players' disks (the loader "
             "never deletes files):\n";
        for (const std::string& name : r.removed) s << "      " << name << "\n";
      }
    }
    if (p->kind == PackageKind::Test) s << "    test build token: " << r.testBundleToken << "\n";
  }
  if (r.manifestSigned) {
    if (o.dryRun) {
      s << "  signed: the key loads; a real run writes version.xml.sig\n";
    } else {
      s << "  signed: version.xml.sig, signedAt " << r.signedAt;
      if (r.expiresAt) s << ", expiresAt " << *r.expiresAt;
      s << "\n";
    }
  }
  if (!r.partFilesRemoved.empty()) {
    s << (o.dryRun ? "partial files of an interrupted run (a real run removes them):\n"
                   : "removed partial files of an interrupted run:\n");
    for (const std::string& name : r.partFilesRemoved) s << "  " << name << "\n";
  }
  for (const std::string& w : r.warnings) s << "warning: " << w << "\n";

  const bool placeholder = o.baseUrl.empty();
  s << "\nsetting.ini of a loader for this server (write it once: the lines serve every later "
       "release";
  if (placeholder) s << "; replace http://SERVER/PATH/ by the folder's address, or use --base-url";
  s << "):\n[vorbek]\n";
  for (const SettingLine& line : r.settings) {
    if (!line.note.empty()) s << "; " << line.note << "\n";
    s << line.key << "=" << line.value << "\n";
  }
  return s.str();
}

std::string FormatJsonSummary(const PackOptions& o, const PackResult& r) {
  using Json = nlohmann::ordered_json;
  Json j;
  j["tool"] = "vorbek-pack";
  j["toolVersion"] = ToolsVersion();
  j["dryRun"] = o.dryRun;
  j["serverFolder"] = o.outDir;
  if (r.previous.usable) {
    j["previous"] = {{"bundleVersionCode", r.previous.bundleVersionCode},
                     {"testVersionCode", r.previous.OfferedTestVersion()}};
  } else {
    j["previous"] = nullptr;
  }
  j["versions"] = {{"bundleVersionCode", o.versionCode},
                   {"incVersionCode", r.hasInc ? o.versionCode : 0},
                   {"testVersionCode", o.testVersionCode},
                   {"testStopVersionCode", o.testStopVersionCode},
                   {"buldleCheck", o.bundleCheck}};
  j["bundleToken"] = r.bundleToken;
  j["testBundleToken"] = r.hasTest ? Json(r.testBundleToken) : Json(nullptr);
  Json packages = Json::array();
  for (const PackageInfo* p : Packages(r)) {
    Json e;
    e["kind"] = KindName(p->kind);
    e["name"] = p->name;
    e["versionCode"] = p->versionCode;
    e["files"] = p->files;
    e["contentBytes"] = p->contentBytes;
    e["bytes"] = p->written ? Json(p->bytes) : Json(nullptr);
    e["sha256"] = p->written ? Json(p->sha256) : Json(nullptr);
    e["replaced"] = p->existed;
    e["replacedWithOtherBytes"] = p->written ? Json(p->replacedOtherBytes) : Json(nullptr);
    packages.push_back(e);
  }
  j["packages"] = packages;
  if (r.hasInc) {
    j["incremental"] = {{"fromVersion", o.versionCode - 1},
                        {"added", r.incAdded},
                        {"changed", r.incChanged},
                        {"removedFiles", r.removed}};
  } else {
    j["incremental"] = nullptr;
  }
  if (r.manifestSigned) {
    j["signature"] = {{"file", "version.xml.sig"},
                      {"updateKey", r.updateKey},
                      {"signedAt", o.dryRun ? Json(nullptr) : Json(r.signedAt)},
                      {"expiresAt", r.expiresAt ? Json(*r.expiresAt) : Json(nullptr)}};
  } else {
    j["signature"] = nullptr;
  }
  j["partFilesRemoved"] = r.partFilesRemoved;
  Json lines = Json::array({"[vorbek]"});
  for (const SettingLine& line : r.settings) lines.push_back(line.key + "=" + line.value);
  j["settingLines"] = lines;
  j["warnings"] = r.warnings;
  // Replace, never throw, on bytes that are not UTF-8 (a path given by the operator).
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
