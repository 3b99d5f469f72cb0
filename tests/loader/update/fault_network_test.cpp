// A hostile or broken update server, seen through the whole update worker: every fault must end
// the run with its status and leave exactly the files the worker's failure rules allow.
//
// The manifest faults hit "version.xml", the package faults hit the package address; the
// installed game is version 7 and the server offers version 8 (tests/data/update/fault/make.sh).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/update_status.h"
#include "loader/update/version_manifest.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/fault_server.h"
#include "tests/support/temp_dir.h"

namespace {

const TreeSnapshot kOldGame = {
    {"version.xml", ManifestText(7)},
    {"vorbek.exe", "old game v7"},
    {"vorbek_Data/readme.txt", "readme of v7"},
    {"vorbek_Data/old_only.txt", "left alone by updates"},
};

std::string Package8() { return ReadHostFile(std::string(VORBEK_TEST_DATA_DIR) + "/update/fault/pkg8.7z"); }

// The files of version 8 as they must look once unpacked.
// The expected contents come from the package's recipe, not from our own extraction.
TreeSnapshot NewGameFiles() {
  return {
      {"version.xml",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update><package><bundleVersionCode>8"
       "</bundleVersionCode></package></update>\n"},
      {"vorbek.exe", "new game v8"},
      {"vorbek_Data/readme.txt", "readme of v8"},
  };
}

enum class Stage { kManifest, kPackage };

// What the install directory may hold after the run.
enum class After {
  kOld,                  // the old game untouched
  kOldWithoutManifest,   // the old game, its version.xml deleted; files may be old or new
  kNew,                  // version 8 unpacked over the old game
};

struct ServerFault {
  const char* name;
  // Routes `path` (and whatever it points to) on the server; `good` is the body a healthy
  // server would send; `sandbox` for faults that point at local files.
  std::function<void(FaultServer&, const std::string& path, const std::string& good,
                     FaultSandbox& sandbox)>
      route;
};

std::string Big404() { return "<html>" + std::string(20 * 1024, 'e') + "</html>"; }

const std::vector<ServerFault>& Faults() {
  static const std::vector<ServerFault> faults = {
      {"redirect_file", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox& box) {
         // A usable copy of what was asked for sits behind the file: address, so following
         // the redirect would make the run succeed.
         const std::string local = box.root() + "/secret/copy";
         WriteHostFile(local, good);
         s.Route(p, FaultResponse::Redirect("file://" + local));
       }},
      {"redirect_dict", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Redirect("dict://127.0.0.1:" + std::to_string(s.port()) + "/d:x"));
       }},
      {"redirect_ftp", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Redirect("ftp://127.0.0.1:" + std::to_string(s.port()) + "/x"));
       }},
      {"redirect_6_hops", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::Redirect("/hop5"));
         for (int i = 5; i > 1; --i) s.Route("/hop" + std::to_string(i), FaultResponse::Redirect("/hop" + std::to_string(i - 1)));
         s.Route("/hop1", FaultResponse::Redirect("/final"));
         s.Route("/final", FaultResponse::Ok(good));
       }},
      {"redirect_loop", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Redirect(p));
       }},
      {"status_404_short", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Status(404, "<html>not here</html>"));
       }},
      {"status_404_20k", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Status(404, Big404()));
       }},
      {"status_500_short", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Status(500, "<html>oops</html>"));
       }},
      {"status_500_20k", [](FaultServer& s, const std::string& p, const std::string&, FaultSandbox&) {
         s.Route(p, FaultResponse::Status(500, Big404()));
       }},
      {"cut_with_length", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::CutWithLength(good, good.size() * 3 / 4));
       }},
      {"cut_without_length", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::CutWithoutLength(good, good.size() * 3 / 4));
       }},
      {"reset_mid_body", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::ResetAfter(good, good.size() / 2));
       }},
      {"chunked_without_end", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::ChunkedWithoutEnd(good));
       }},
      {"healthy_after_5_hops", [](FaultServer& s, const std::string& p, const std::string& good, FaultSandbox&) {
         s.Route(p, FaultResponse::Redirect("/hop4"));
         for (int i = 4; i > 1; --i) s.Route("/hop" + std::to_string(i), FaultResponse::Redirect("/hop" + std::to_string(i - 1)));
         s.Route("/hop1", FaultResponse::Redirect("/final"));
         s.Route("/final", FaultResponse::Ok(good));
       }},
  };
  return faults;
}

struct Expectation {
  const char* fault;
  Stage stage;
  int32_t status;
  bool serverManifestLeft;  // download folder still holds the (unusable) server manifest
  After after;
};

// The worker's failure rules applied to each fault. An error status does not fail a transfer;
// a body without a length ends where the connection ends, so a cut there is only found by the
// manifest reader or the unpacking.
const Expectation kExpectations[] = {
    {"redirect_file", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"redirect_dict", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"redirect_ftp", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"redirect_6_hops", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"redirect_loop", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"status_404_short", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kOld},
    {"status_404_20k", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kOld},
    {"status_500_short", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kOld},
    {"status_500_20k", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kOld},
    {"cut_with_length", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"cut_without_length", Stage::kManifest, UPDATE_ERR_VERSION, true, After::kOld},
    {"reset_mid_body", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"chunked_without_end", Stage::kManifest, UPDATE_ERR_VERSION, false, After::kOld},
    {"healthy_after_5_hops", Stage::kManifest, UPDATE_OK, false, After::kNew},

    {"redirect_file", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"redirect_dict", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"redirect_ftp", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"redirect_6_hops", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"redirect_loop", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"status_404_short", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"status_404_20k", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kOldWithoutManifest},
    {"status_500_short", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"status_500_20k", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kOldWithoutManifest},
    {"cut_with_length", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"cut_without_length", Stage::kPackage, UPDATE_ERR_INSTALL, false, After::kOldWithoutManifest},
    {"reset_mid_body", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"chunked_without_end", Stage::kPackage, UPDATE_ERR_PACKAGE, false, After::kOld},
    {"healthy_after_5_hops", Stage::kPackage, UPDATE_OK, false, After::kNew},
};

const ServerFault& FaultNamed(const std::string& name) {
  for (const ServerFault& f : Faults()) {
    if (name == f.name) return f;
  }
  ADD_FAILURE() << "no fault " << name;
  return Faults().front();
}

std::string CaseName(const Expectation& e) {
  return std::string(e.stage == Stage::kManifest ? "manifest_" : "package_") + e.fault;
}

// Checks the install directory against the expectation; everything else under the sandbox
// must be as it was before the run.
void CheckFiles(const Expectation& e, const TreeSnapshot& before, const TreeSnapshot& after) {
  const std::string install = "games/Vorbek/";
  for (const auto& [path, content] : before) {
    if (path.rfind(install, 0) == 0) continue;
    auto it = after.find(path);
    ASSERT_TRUE(it != after.end()) << "removed outside the install folder: " << path;
    EXPECT_EQ(it->second, content) << "changed outside the install folder: " << path;
  }
  for (const auto& [path, content] : after) {
    if (path.rfind(install, 0) != 0) {
      EXPECT_TRUE(before.count(path)) << "appeared outside the install folder: " << path;
    }
  }

  const TreeSnapshot newFiles = NewGameFiles();
  for (const auto& [path, content] : after) {
    if (path.rfind(install, 0) != 0) continue;
    const std::string rel = path.substr(install.size());
    if (rel.empty() || rel == "temp/" || rel == "test/" || rel == "vorbek_Data/") continue;
    if (rel == "temp/version.xml") {
      EXPECT_TRUE(e.serverManifestLeft) << "server manifest left behind";
      // What stays is the unusable body the server sent, never a usable manifest.
      EXPECT_FALSE(content.empty());
      EXPECT_EQ(ParseVersionManifestBytes(content, nullptr), 0u) << content;
      continue;
    }
    if (rel == "vorbek_Data/data.bin") {  // only in the new package
      EXPECT_EQ(e.after, After::kNew) << "unexpected " << rel;
      continue;
    }
    auto old = kOldGame.find(rel);
    auto neu = newFiles.find(rel);
    const bool isOld = old != kOldGame.end() && old->second == content;
    const bool isNew = neu != newFiles.end() && neu->second == content;
    switch (e.after) {
      case After::kOld:
        EXPECT_TRUE(isOld) << rel << " is not the old file";
        break;
      case After::kOldWithoutManifest:
        EXPECT_NE(rel, "version.xml") << "installed manifest kept after a failed install";
        EXPECT_TRUE(isOld || isNew) << rel << " is neither the old nor the new file";
        break;
      case After::kNew:
        EXPECT_TRUE(isNew || (neu == newFiles.end() && isOld)) << rel << " is not the new file";
        break;
    }
  }
  if (e.serverManifestLeft) {
    EXPECT_TRUE(after.count(install + "temp/version.xml")) << "server manifest not left";
  }
  if (e.after == After::kOld) {
    for (const auto& [rel, content] : kOldGame) {
      EXPECT_TRUE(after.count(install + rel)) << rel << " of the old game is gone";
    }
  }
  if (e.after == After::kNew) {
    for (const auto& [rel, content] : newFiles) {
      auto it = after.find(install + rel);
      ASSERT_TRUE(it != after.end()) << rel << " not unpacked";
      EXPECT_EQ(it->second, content);
    }
  }
  EXPECT_FALSE(after.count(install + "temp/vesk.7z")) << "archive left in the download folder";
}

class ServerFaultTest : public ::testing::TestWithParam<Expectation> {};

TEST_P(ServerFaultTest, EndsWithItsStatusAndLeavesTheAllowedFiles) {
  const Expectation& e = GetParam();
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  FaultSandbox box;
  box.WriteSettings(server.Url("/version.xml"), server.Url("/pkg/%d.7z"));
  box.Install(kOldGame);

  const std::string manifest = ManifestText(8);
  const std::string package = Package8();
  ASSERT_GT(package.size(), 10000u);
  server.Route("/version.xml", FaultResponse::Ok(manifest));
  server.Route("/pkg/8.7z", FaultResponse::Ok(package));
  const std::string path = e.stage == Stage::kManifest ? "/version.xml" : "/pkg/8.7z";
  const std::string good = e.stage == Stage::kManifest ? manifest : package;
  FaultNamed(e.fault).route(server, path, good, box);

  const TreeSnapshot before = box.Snapshot();
  const int32_t status = RunUpdate(box.machine());
  EXPECT_EQ(status, e.status);

  CheckFiles(e, before, box.Snapshot());
  // A redirect to another protocol must not even open a connection for it: every connection
  // the server saw carried an HTTP request.
  EXPECT_EQ(server.Connections(), static_cast<int>(server.Requests().size()));
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaultTest, ::testing::ValuesIn(kExpectations),
                         [](const ::testing::TestParamInfo<Expectation>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
