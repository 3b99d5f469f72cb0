// The server faults of the fault-injection tests and of the soak run, what the update worker
// must answer to each, and the check of the files a run left. Header-only so that the support
// library does not depend on the engine (the callers link vorbek_update).
//
// The installed game is version 7 (OldGame), the server offers version 8 (NewGameFiles, packed
// in tests/data/update/fault/pkg8.7z). A fault hits either the manifest address
// "/version.xml" or the package address "/pkg/8.7z".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/update_reason.h"
#include "common/update_status.h"
#include "loader/update/version_manifest.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/fault_server.h"
#include "tests/support/temp_dir.h"

namespace fault {

inline const TreeSnapshot& OldGame() {
  static const TreeSnapshot files = {
      {"version.xml", ManifestText(7)},
      {"vorbek.exe", "old game v7"},
      {"vorbek_Data/readme.txt", "readme of v7"},
      {"vorbek_Data/old_only.txt", "left alone by updates"},
  };
  return files;
}

// Version 8 as its recipe made it (not as our own extraction would show it).
inline const TreeSnapshot& NewGameFiles() {
  static const TreeSnapshot files = {
      {"version.xml",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update><package><bundleVersionCode>8"
       "</bundleVersionCode></package></update>\n"},
      {"vorbek.exe", "new game v8"},
      {"vorbek_Data/readme.txt", "readme of v8"},
  };
  return files;
}
// The one new file whose content is not spelled out above (seeded random bytes).
constexpr const char* kNewDataFile = "vorbek_Data/data.bin";
constexpr size_t kNewDataSize = 24576;

inline std::string Package8() {
  return ReadHostFile(std::string(VORBEK_TEST_DATA_DIR) + "/update/fault/pkg8.7z");
}

enum class Stage { kManifest, kPackage };

// What the install directory may hold after the run, relative to before it.
enum class After {
  kUnchanged,          // nothing in the install directory changed
  kManifestDeleted,    // version.xml gone; other files old or complete new ones
  kNew,                // version 8 unpacked: its files exact, the others untouched
};

using RouteFault = std::function<void(FaultServer&, const std::string& path, const std::string& good,
                                      const std::string& scratchHostDir)>;

struct ServerFault {
  const char* name;
  RouteFault route;
};

// The update log's folder in a FaultSandbox snapshot.
constexpr const char* kUpdateLogFolder = "appdata/vorbekLoader/";

inline std::string Big404() { return "<html>" + std::string(20 * 1024, 'e') + "</html>"; }

inline void RouteChain(FaultServer& s, const std::string& path, int hops, const std::string& good) {
  s.Route(path, FaultResponse::Redirect(hops > 1 ? "/hop" + std::to_string(hops - 1) : "/final"));
  for (int i = hops - 1; i >= 1; --i) {
    s.Route("/hop" + std::to_string(i), FaultResponse::Redirect(i > 1 ? "/hop" + std::to_string(i - 1) : "/final"));
  }
  s.Route("/final", FaultResponse::Ok(good));
}

inline const std::vector<ServerFault>& Faults() {
  static const std::vector<ServerFault> faults = {
      // A usable copy of what was asked for sits behind the file: address, so following the
      // redirect would make the run succeed.
      {"redirect_file", [](FaultServer& s, const std::string& p, const std::string& good, const std::string& scratch) {
         WriteHostFile(scratch + "/copy", good);
         s.Route(p, FaultResponse::Redirect("file://" + scratch + "/copy"));
       }},
      {"redirect_dict", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Redirect("dict://127.0.0.1:" + std::to_string(s.port()) + "/d:x"));
       }},
      {"redirect_ftp", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Redirect("ftp://127.0.0.1:" + std::to_string(s.port()) + "/x"));
       }},
      {"redirect_6_hops", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         RouteChain(s, p, 6, good);
       }},
      {"redirect_loop", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Redirect(p));
       }},
      {"status_404_short", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Status(404, "<html>not here</html>"));
       }},
      {"status_404_20k", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Status(404, Big404()));
       }},
      {"status_500_short", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Status(500, "<html>oops</html>"));
       }},
      {"status_500_20k", [](FaultServer& s, const std::string& p, const std::string&, const std::string&) {
         s.Route(p, FaultResponse::Status(500, Big404()));
       }},
      {"cut_with_length", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         s.Route(p, FaultResponse::CutWithLength(good, good.size() * 3 / 4));
       }},
      {"cut_without_length", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         s.Route(p, FaultResponse::CutWithoutLength(good, good.size() * 3 / 4));
       }},
      {"reset_mid_body", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         s.Route(p, FaultResponse::ResetAfter(good, good.size() / 2));
       }},
      {"chunked_without_end", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         s.Route(p, FaultResponse::ChunkedWithoutEnd(good));
       }},
      // The control: five hops are allowed, so this run must succeed.
      {"healthy_after_5_hops", [](FaultServer& s, const std::string& p, const std::string& good, const std::string&) {
         RouteChain(s, p, 5, good);
       }},
  };
  return faults;
}

inline const ServerFault* FaultNamed(const std::string& name) {
  for (const ServerFault& f : Faults()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

struct Expectation {
  const char* fault;
  Stage stage;
  int32_t status;
  bool serverManifestLeft;  // the download folder keeps the (unusable) server manifest
  After after;
  // What the run's reason must name as the cause (kNone: the run succeeds). Its subject is the
  // faulty address, except for a package that arrived but is no archive: the archive file.
  UpdateCause cause = UpdateCause::kNone;
};

// The worker's failure rules applied to each fault. An error status does not fail a transfer,
// and a body without a length ends where the connection ends, so such faults are only found
// by the manifest reader, the size check or the unpacking.
inline const std::vector<Expectation>& Expectations() {
  static const std::vector<Expectation> table = {
      {"redirect_file", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_dict", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_ftp", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_6_hops", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_loop", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"status_404_short", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"status_404_20k", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"status_500_short", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"status_500_20k", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"cut_with_length", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"cut_without_length", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kUnchanged,
       UpdateCause::kManifestUnusable},
      {"reset_mid_body", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"chunked_without_end", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"healthy_after_5_hops", Stage::kManifest, UPDATE_OK, false, After::kNew,
       UpdateCause::kNone},

      {"redirect_file", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_dict", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_ftp", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_6_hops", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"redirect_loop", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kRedirectRefused},
      {"status_404_short", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"status_404_20k", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kManifestDeleted,
       UpdateCause::kHttpStatus},
      {"status_500_short", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kHttpStatus},
      {"status_500_20k", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kManifestDeleted,
       UpdateCause::kHttpStatus},
      {"cut_with_length", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"cut_without_length", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kManifestDeleted,
       UpdateCause::kArchiveUnreadable},
      {"reset_mid_body", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"chunked_without_end", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kUnchanged,
       UpdateCause::kTransferFailed},
      {"healthy_after_5_hops", Stage::kPackage, UPDATE_OK, false, After::kNew,
       UpdateCause::kNone},
  };
  return table;
}

inline std::string CaseName(const Expectation& e) {
  return std::string(e.stage == Stage::kManifest ? "manifest_" : "package_") + e.fault;
}

// Routes the healthy server, then the case's fault on its address.
inline bool RouteCase(FaultServer& server, const Expectation& e, const std::string& scratchHostDir) {
  const ServerFault* fault = FaultNamed(e.fault);
  if (!fault) return false;
  server.ClearRoutes();
  const std::string manifest = ManifestText(8);
  const std::string package = Package8();
  server.Route("/version.xml", FaultResponse::Ok(manifest));
  server.Route("/pkg/8.7z", FaultResponse::Ok(package));
  const bool onManifest = e.stage == Stage::kManifest;
  fault->route(server, onManifest ? "/version.xml" : "/pkg/8.7z", onManifest ? manifest : package,
               scratchHostDir);
  return true;
}

// Checks the files one run left against the expectation. before/after are snapshots of the
// whole sandbox; install is the install directory's prefix in them ("games/Vorbek/"). Returns
// an empty text when all holds, else what is wrong (one line per finding).
inline std::string CheckRunFiles(const Expectation& e, const TreeSnapshot& before, const TreeSnapshot& after,
                                 const std::string& install) {
  std::string problems;
  auto fail = [&problems](const std::string& what) { problems += what + "\n"; };
  auto inInstall = [&install](const std::string& path) { return path.rfind(install, 0) == 0; };
  auto isDir = [](const std::string& path) { return !path.empty() && path.back() == '/'; };

  // Outside the install directory nothing may change (the scratch folder of a test is its own),
  // except the update log in the application-data folder.
  auto isLog = [](const std::string& path) { return path.rfind(kUpdateLogFolder, 0) == 0; };
  for (const auto& [path, content] : before) {
    if (inInstall(path) || isLog(path)) continue;
    auto it = after.find(path);
    if (it == after.end()) fail("removed outside the install folder: " + path);
    else if (it->second != content) fail("changed outside the install folder: " + path);
  }
  for (const auto& [path, content] : after) {
    if (!inInstall(path) && !isLog(path) && !before.count(path)) fail("appeared outside the install folder: " + path);
    if (path.find(".unpack") != std::string::npos) fail("unpacking leftover: " + path);
    if (content == "<other>") fail("neither file nor folder: " + path);
  }

  // The download folder: never the archive; the server manifest only where the rules keep it,
  // and then never a usable one.
  if (after.count(install + "temp/vesk.7z")) fail("archive left in the download folder");
  auto left = after.find(install + "temp/version.xml");
  if ((left != after.end()) != e.serverManifestLeft) {
    fail(e.serverManifestLeft ? "server manifest not kept" : "server manifest left behind");
  }
  if (left != after.end() && ParseVersionManifestBytes(left->second, nullptr) != 0) {
    fail("a usable manifest was kept in the download folder");
  }

  // The game files.
  const TreeSnapshot& fresh = NewGameFiles();
  std::vector<std::string> names;
  for (const auto& [path, content] : before) names.push_back(path);
  for (const auto& [path, content] : after) names.push_back(path);
  for (const std::string& path : names) {
    if (!inInstall(path) || isDir(path) || path.rfind(install + "temp/", 0) == 0) continue;
    const std::string rel = path.substr(install.size());
    auto b = before.find(path);
    auto a = after.find(path);
    const bool had = b != before.end();
    const bool has = a != after.end();
    auto n = fresh.find(rel);
    const bool isNew = has && ((n != fresh.end() && a->second == n->second) ||
                               (rel == kNewDataFile && a->second.size() == kNewDataSize));
    const bool isOld = has && had && a->second == b->second;
    const bool inPackage = n != fresh.end() || rel == kNewDataFile;
    switch (e.after) {
      case After::kUnchanged:
        if (had != has || (has && !isOld)) fail(rel + " changed");
        break;
      case After::kManifestDeleted:
        if (rel == "version.xml") {
          if (has) fail("installed manifest kept after a failed install");
        } else if (had && !has) {
          fail(rel + " removed");
        } else if (has && !isOld && !isNew) {
          fail(rel + " is neither the old nor the complete new file");
        } else if (has && !had && !inPackage) {
          fail(rel + " appeared");
        }
        break;
      case After::kNew:
        if (inPackage) {
          if (!isNew) fail(rel + " is not the new file");
        } else if (had != has || (has && !isOld)) {
          fail(rel + " changed though the package does not hold it");
        }
        break;
    }
  }
  return problems;
}

}  // namespace fault
