// The packing job of vorbek-pack: from a game build directory and a version code, write a
// server folder that a static web server can serve as the loader's update server:
//   <out>/version.xml                     the server manifest
//   <out>/<package name>                  the full package of the build
//   <out>/<incremental package name>      optional: files added or changed since the previous build
//   <out>/<test package name>             optional: the full package of a test build
// Single-threaded. Uses the loader's own bundle token code (ScanDllDigestsW and
// ComputeBundleTokenFrom), so the token the server expects is the one the loader computes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/install/game_files.h"
#include "platform/platform.h"

struct PackOptions {
  std::string buildDir;                 // host path of the game build (required)
  int32_t versionCode = 0;              // > 0 (required)
  std::string outDir;                   // host path of the server folder (required; created)
  std::string packageFormat = "vorbek_%d.7z";
  std::string prevBuildDir;             // build of versionCode - 1; empty: no incremental package
  std::string incFormat = "vorbek_inc_%d.7z";
  std::string testBuildDir;             // empty: no test package
  int32_t testVersionCode = 0;          // required with testBuildDir; above versionCode
  std::string testFormat = "vorbek_test_%d.7z";
  int32_t testStopVersionCode = 0;
  bool bundleCheck = true;              // buldleCheck of the server manifest
  BundleTokenKey tokenKey = DefaultBundleTokenKey();
  bool tokenKeyGiven = false;           // the summary then shows the bundle_token_key line
  std::string baseUrl;                  // address of the server folder, for the summary
};

struct PackageInfo {
  std::string name;        // relative to outDir, "/" separators
  uint32_t versionCode = 0;
  uint64_t bytes = 0;
  size_t files = 0;        // files packed besides version.xml
};

struct PackResult {
  PackageInfo full;
  bool hasInc = false;
  PackageInfo inc;
  size_t incAdded = 0;
  size_t incChanged = 0;
  std::vector<std::string> removed;  // in the previous build, not in this one
  bool hasTest = false;
  PackageInfo test;
  std::string bundleToken;
  std::string testBundleToken;       // token of the test build (empty without one)
  std::string manifestXml;           // what was written to <out>/version.xml
  std::vector<std::string> warnings;
};

// Runs the job. Everything is checked before anything is written; each file appears in the
// out folder only once complete, the server manifest last. False with a message on bad
// options, bad input or a write failure.
bool RunPackJob(plat::IPlatform& platform, const PackOptions& options, PackResult* result,
                std::string* error);

// The server's version.xml text.
std::string ServerManifestXml(uint32_t bundleVersionCode, uint32_t incVersionCode,
                              uint32_t testVersionCode, uint32_t testStopVersionCode,
                              bool bundleCheck, const std::string& bundleToken);

// The summary printed at the end: versions, package sizes, the token, and the setting.ini
// lines of a loader for this server.
std::string FormatSummary(const PackOptions& options, const PackResult& result);

// Expands a package name format with a version code and checks that the result is a relative
// path inside the server folder ("/"-separated, no empty, "." or ".." component, no "\").
bool ExpandPackageName(const std::string& format, int32_t versionCode, std::string* name,
                       std::string* error);
