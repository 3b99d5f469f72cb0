// The packing job of vorbek-pack: from a game build directory and a version code, write a
// server folder that a static web server can serve as the loader's update server:
//   <out>/version.xml                     the server manifest
//   <out>/<package name>                  the full package of the build
//   <out>/<incremental package name>      optional: files added or changed since the previous build
//   <out>/<test package name>             optional: the full package of a test build
// Uses the loader's own bundle token code (ScanDllDigestsW and ComputeBundleTokenFrom), so the
// token the server expects is the one the loader computes.
// Threads: RunPackJob runs on the calling thread and writes the packages of one release on up
// to two threads of its own (one per package: the 7z writer compresses on one core); it joins
// them before it returns. PackControl is the only thing shared with the caller meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader/install/game_files.h"
#include "loader/update/version_manifest.h"
#include "platform/platform.h"
#include "tools/vorbek-pack/server_folder.h"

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
  std::string baseUrl;                  // address of the server folder, for the setting lines
  bool dryRun = false;                  // every check and the summary; nothing written or removed
  bool allowDowngrade = false;          // accept a version below the one the folder serves
  std::string signKeyFile;              // Ed25519 PEM key: sign the manifest; empty: unsigned
  int32_t validDays = 0;                // with a key: <expiresAt> this many days on; 0: none
};

// One package of the release. Filled in one place (the job) for the summary, the JSON summary
// and whatever else needs a package's size and SHA-256.
struct PackageInfo {
  PackageKind kind = PackageKind::Full;
  std::string name;         // relative to outDir, "/" separators
  uint32_t versionCode = 0;
  size_t files = 0;         // files packed besides version.xml
  uint64_t contentBytes = 0;  // their bytes before compression
  bool written = false;     // false in a dry run
  uint64_t bytes = 0;       // size of the package file, when written
  std::string sha256;       // SHA-256 of the package file (64 lowercase hex digits), when written
  bool existed = false;     // the folder held a file of this name before the run
  bool replacedOtherBytes = false;  // ... and it had other bytes than the new package
};

// One line of the setting.ini of a loader for this server.
struct SettingLine {
  std::string key;
  std::string value;
  std::string note;  // why the line is there although this release does not use it, or empty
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
  std::string manifestXml;           // what was (or, in a dry run, would be) written as version.xml
  PreviousRelease previous;          // what the folder served before
  bool republished = false;          // the same version as the folder's: a release published again
  std::vector<std::string> partFilesRemoved;  // leftovers of an interrupted run (dry run: found)
  std::vector<SettingLine> settings;
  std::vector<std::string> warnings;
  bool manifestSigned = false;       // version.xml.sig was (or, in a dry run, would be) written
  uint64_t signedAt = 0;             // UTC seconds, when written
  std::optional<uint64_t> expiresAt;
  std::string updateKey;             // the public key's base64: the loaders' update_key
};

enum class PackPhase { Checking, Reading, Packing, Finishing };

// Shared with the thread that shows progress: written by the job, read by anyone.
struct PackControl {
  std::atomic<PackPhase> phase{PackPhase::Checking};
  std::atomic<uint64_t> bytesDone{0};   // of the current phase
  std::atomic<uint64_t> bytesTotal{0};  // of the current phase
  // Set by the caller (for example on SIGINT) to stop the job: it then removes its partial files
  // and fails with "interrupted" within about a second. Read only.
  const std::atomic<bool>* cancel = nullptr;
};

// Runs the job. Every input is checked before anything is written; each file appears in the out
// folder only once complete, the server manifest last; leftover "*.part" files of an
// interrupted run are removed first. False with a message on bad options, bad input, a version
// below the folder's (without allowDowngrade), a write failure or an interruption. control may
// be null.
bool RunPackJob(plat::IPlatform& platform, const PackOptions& options, PackResult* result,
                std::string* error, PackControl* control = nullptr);

// The server's version.xml text; extraElements (whole lines) go last inside <package>.
std::string ServerManifestXml(uint32_t bundleVersionCode, uint32_t incVersionCode,
                              uint32_t testVersionCode, uint32_t testStopVersionCode,
                              bool bundleCheck, const std::string& bundleToken,
                              const std::string& extraElements = "");

// Expands a package name format with a version code and checks that the result is a relative
// path inside the server folder ("/"-separated, no empty, "." or ".." component, no "\").
bool ExpandPackageName(const std::string& format, int32_t versionCode, std::string* name,
                       std::string* error);
