// The packing tool's job on real folders: names, command line, what the packages hold (read
// back with libarchive and listed by 7-Zip), the server manifest as the loader reads it, and
// bad input that must be refused before anything is written.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/digest.h"
#include "loader/install/game_files.h"
#include "loader/update/version_manifest.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/game_build.h"
#include "tools/vorbek-pack/base_url.h"
#include "tools/vorbek-pack/pack_cli.h"
#include "tools/vorbek-pack/pack_job.h"
#include "tools/vorbek-pack/pack_summary.h"

namespace {

struct ArchiveEntry {
  std::string name;
  bool directory = false;
  unsigned mode = 0;
  int64_t mtime = 0;
  std::string content;
};

void ReadEntries(const std::string& path, std::vector<ArchiveEntry>* entries);

// Reads a 7z archive with libarchive: entries in archive order.
std::vector<ArchiveEntry> ReadArchive(const std::string& path) {
  std::vector<ArchiveEntry> out;
  // libarchive gives non-ASCII names only under a UTF-8 locale.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) return out;
  locale_t previous = uselocale(utf8);
  ReadEntries(path, &out);
  uselocale(previous);
  freelocale(utf8);
  return out;
}

void ReadEntries(const std::string& path, std::vector<ArchiveEntry>* entries) {
  std::vector<ArchiveEntry>& out = *entries;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) {
    archive_read_free(a);
    return;
  }
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    ArchiveEntry entry;
    const char* utf8 = archive_entry_pathname_utf8(e);
    entry.name = utf8 ? utf8 : "";
    entry.directory = archive_entry_filetype(e) == AE_IFDIR;
    entry.mode = archive_entry_perm(e);
    entry.mtime = static_cast<int64_t>(archive_entry_mtime(e));
    char buffer[8192];
    la_ssize_t n = 0;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
      entry.content.append(buffer, static_cast<size_t>(n));
    }
    out.push_back(entry);
  }
  archive_read_free(a);
}

std::map<std::string, std::string> FilesOf(const std::vector<ArchiveEntry>& entries) {
  std::map<std::string, std::string> files;
  for (const ArchiveEntry& e : entries) {
    if (!e.directory) files[e.name] = e.content;
  }
  return files;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

size_t CountFiles(const std::string& dir) {
  size_t n = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    n += it->is_regular_file() ? 1 : 0;
  }
  return n;
}

// The token computed independently of the packing tool: digests of the four DLLs in list
// order, scrambled with the key, MD5.
std::string ExpectedToken(const std::map<std::string, std::string>& files,
                          const BundleTokenKey& key) {
  const char* order[] = {"vorbek_Data/Managed/Assembly-CSharp-firstpass.dll",
                         "vorbek_Data/Managed/Assembly-CSharp.dll",
                         "vorbek_Data/Plugins/brask_pc_helper.dll",
                         "vorbek_Data/Plugins/brask_pc_function.dll"};
  std::string s;
  for (const char* rel : order) s += Md5Hex(files.at(rel));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ key[i % 5]);
  return Md5Hex(s);
}

PackOptions Options(const TempDir& tmp, int32_t version) {
  PackOptions o;
  o.buildDir = tmp.Sub("build" + std::to_string(version));
  o.versionCode = version;
  o.outDir = tmp.Sub("server");
  return o;
}

}  // namespace

TEST(PackNames, ExpandsLikeTheLoaderAndStaysInsideTheFolder) {
  struct Case {
    const char* format;
    int32_t version;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"vorbek_%d.7z", 7, "vorbek_7.7z"},
      {"%d/vorbek_%d.7z", 12, "12/vorbek_12.7z"},
      {"v%05u.7z", 42, "v00042.7z"},
      {"100%%_%d.7z", 3, "100%_3.7z"},
      {"%s.7z", 1, nullptr},
      {"%d%d%d.7z", 1, nullptr},
      {"../vorbek_%d.7z", 1, nullptr},
      {"/srv/vorbek_%d.7z", 1, nullptr},
      {"a\\vorbek_%d.7z", 1, nullptr},
      {"a//vorbek_%d.7z", 1, nullptr},
      {"./vorbek_%d.7z", 1, nullptr},
      {"pkg/", 1, nullptr},
      {"", 1, nullptr},
  };
  for (const Case& c : cases) {
    std::string name = "untouched", error;
    const bool ok = ExpandPackageName(c.format, c.version, &name, &error);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.format << ": " << error;
      EXPECT_EQ(name, c.expected) << c.format;
    } else {
      EXPECT_FALSE(ok) << c.format << " gave " << name;
      EXPECT_EQ(name, "untouched") << c.format;
      EXPECT_FALSE(error.empty()) << c.format;
    }
  }
}

TEST(PackCommandLine, ParsesOptionsAndRefusesBadOnes) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    const char* errorPart;
  } cases[] = {
      {{"--build", "b", "--release", "3", "--out", "o"}, ParseOutcome::Run, ""},
      {{"--build", "b", "--version", "3", "--out", "o"}, ParseOutcome::Run, ""},
      {{"--version"}, ParseOutcome::Version, ""},
      {{"--build", "b", "--help"}, ParseOutcome::Help, ""},
      {{"--build", "b", "--out", "o"}, ParseOutcome::UsageError, "required"},
      {{"--build", "b", "--release", "-1", "--out", "o"}, ParseOutcome::UsageError, "whole number"},
      {{"--build", "b", "--release", "12abc", "--out", "o"}, ParseOutcome::UsageError, "whole number"},
      {{"--build", "b", "--release", "2147483648", "--out", "o"}, ParseOutcome::UsageError, "whole number"},
      {{"--build", "b", "--release", "3", "--out", "o", "--token-key", "12345"}, ParseOutcome::UsageError, "hex"},
      {{"--build", "b", "--release", "3", "--out", "o", "--token-key", "12345678zz"}, ParseOutcome::UsageError, "hex"},
      {{"--build", "b", "--release", "3", "--out", "o", "--colour", "red"}, ParseOutcome::UsageError, "unknown option: --colour"},
      {{"--build", "b", "--release", "3", "--out"}, ParseOutcome::UsageError, "needs a value"},
      {{"--build", "b", "--release", "3", "--out", ""}, ParseOutcome::UsageError, "needs a value"},
      {{"--build", "b", "--release", "3", "--out", "o", "extra"}, ParseOutcome::UsageError, "unexpected argument: extra"},
      {{"--build", "b", "--release", "3", "--out", "o", "--out", "p"}, ParseOutcome::UsageError, "--out given twice"},
  };
  for (const Case& c : cases) {
    PackCommandLine cl;
    std::string error;
    EXPECT_EQ(ParsePackArgs(c.args, &cl, &error), c.outcome) << c.args.back() << ": " << error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }

  PackCommandLine cl;
  std::string error;
  ASSERT_EQ(ParsePackArgs({"--build", "b1", "--release", "5", "--out", "srv", "--prev-build",
                           "b0", "--test-build", "t", "--test-version", "9", "--test-stop", "6",
                           "--no-bundle-check", "--token-key", "A1b2C3d4E5", "--base-url",
                           "http://h/u/", "--package-format", "%d/full.7z", "--dry-run",
                           "--allow-downgrade", "--json"},
                          &cl, &error),
            ParseOutcome::Run)
      << error;
  const PackOptions& o = cl.job;
  EXPECT_EQ(o.buildDir, "b1");
  EXPECT_EQ(o.versionCode, 5);
  EXPECT_EQ(o.prevBuildDir, "b0");
  EXPECT_EQ(o.testVersionCode, 9);
  EXPECT_EQ(o.testStopVersionCode, 6);
  EXPECT_FALSE(o.bundleCheck);
  EXPECT_TRUE(o.tokenKeyGiven);
  EXPECT_EQ(o.tokenKey, (BundleTokenKey{0xa1, 0xb2, 0xc3, 0xd4, 0xe5}));
  EXPECT_EQ(o.packageFormat, "%d/full.7z");
  EXPECT_EQ(o.incFormat, "vorbek_inc_%d.7z");
  EXPECT_TRUE(o.dryRun);
  EXPECT_TRUE(o.allowDowngrade);
  EXPECT_TRUE(cl.json);
}

TEST(PackBaseUrl, EncodesWhatItMustAndRefusesWhatItCannot) {
  struct Case {
    const char* given;
    const char* expected;  // nullptr: refused
    const char* errorPart;
  } cases[] = {
      {"http://h/u", "http://h/u/", ""},
      {"https://cdn.example.com:8443/zorvane/", "https://cdn.example.com:8443/zorvane/", ""},
      {"HTTP://h", "http://h/", ""},
      {"http://h/my game/", "http://h/my%20game/", ""},
      {"http://h/a%20b/", "http://h/a%20b/", ""},        // an escape already
      {"http://h/100%/", "http://h/100%25/", ""},        // a lone %
      {"http://h/游戏/", "http://h/%E6%B8%B8%E6%88%8F/", ""},
      {"http://h/a\"b<c>{d}|e^f`g/", "http://h/a%22b%3Cc%3E%7Bd%7D%7Ce%5Ef%60g/", ""},
      {"http://user:pw@h/u", "http://user:pw@h/u/", ""},
      {"http://[::1]:8080/u", "http://[::1]:8080/u/", ""},
      {"ftp://h/u", nullptr, "http:// or https://"},
      {"h/u", nullptr, "http:// or https://"},
      {"http:///u", nullptr, "no host"},
      {"http://游戏.cn/u", nullptr, "xn--"},
      {"http://my host/u", nullptr, "host"},
      {"http://h:0/u", nullptr, "port"},
      {"http://h:99999/u", nullptr, "port"},
      {"http://h:80a/u", nullptr, "port"},
      {"http://h/u?x=1", nullptr, "\"?\""},
      {"http://h/u#top", nullptr, "\"#\""},
      {"http://h/a\\b", nullptr, "backslash"},
      {"http://h/a\tb", nullptr, "control"},
      {"http://[zz]/u", nullptr, "IPv6"},
  };
  for (const Case& c : cases) {
    std::string url = "untouched", error;
    const bool ok = NormalizeBaseUrl(c.given, &url, &error);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.given << ": " << error;
      EXPECT_EQ(url, c.expected) << c.given;
    } else {
      EXPECT_FALSE(ok) << c.given << " gave " << url;
      EXPECT_EQ(url, "untouched") << c.given;
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.given << ": " << error;
    }
  }
}

TEST(PackJob, WritesFullIncrementalAndTestPackagesAndTheManifest) {
  TempDir tmp;
  const auto v1 = GameBuildFiles(1), v2 = GameBuildFiles(2), v3 = GameBuildFiles(3);
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), v1));
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build2"), v2));
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build3"), v3));
  // A read-only file of the build must not arrive read-only in an installation.
  ASSERT_EQ(::chmod(tmp.Sub("build2/vorbek_Data/level0").c_str(), 0444), 0);

  PackOptions o = Options(tmp, 2);
  o.prevBuildDir = tmp.Sub("build1");
  o.testBuildDir = tmp.Sub("build3");
  o.testVersionCode = 3;
  o.testStopVersionCode = 1;
  o.tokenKey = {1, 2, 3, 4, 5};
  o.tokenKeyGiven = true;
  o.baseUrl = "http://127.0.0.1:8080/update";
  PackResult r;
  std::string error;
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << error;

  // Full package: version.xml first, every build file, "/" separators, modes fixed.
  const auto full = ReadArchive(tmp.Sub("server/vorbek_2.7z"));
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.front().name, "version.xml");
  VersionManifest none;
  EXPECT_EQ(ParseVersionManifestBytes(full.front().content, &none), 2u);
  auto files = FilesOf(full);
  files.erase("version.xml");
  EXPECT_EQ(files, v2);
  for (const ArchiveEntry& e : full) {
    EXPECT_EQ(e.name.find('\\'), std::string::npos) << e.name;
    if (e.name == "vorbek.exe") {
      EXPECT_EQ(e.mode, 0755u);
    }
    if (e.name == "vorbek_Data/level0") {
      EXPECT_EQ(e.mode, 0644u);
    }
  }
  EXPECT_EQ(r.full.files, v2.size());
  EXPECT_EQ(r.full.bytes, std::filesystem::file_size(tmp.Sub("server/vorbek_2.7z")));

  // 7-Zip itself reads the package and names the method.
  const std::string listing = RunCommand("LC_ALL=C.UTF-8 7zz l -slt '" + tmp.Sub("server/vorbek_2.7z") + "'");
  EXPECT_NE(listing.find("Method = LZMA2"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Path = vorbek_Data/Managed/UnityEngine.UI.dll"), std::string::npos);
  EXPECT_NE(listing.find("Path = vorbek_Data/StreamingAssets/公告/说明.txt"), std::string::npos);

  // Incremental package: only what changed or was added, plus version.xml.
  const auto inc = FilesOf(ReadArchive(tmp.Sub("server/vorbek_inc_2.7z")));
  std::map<std::string, std::string> expectedInc = {
      {"vorbek_Data/Managed/Assembly-CSharp.dll", v2.at("vorbek_Data/Managed/Assembly-CSharp.dll")},
      {"vorbek_Data/Plugins/brask_pc_function.dll", v2.at("vorbek_Data/Plugins/brask_pc_function.dll")},
      {"vorbek_Data/level0", v2.at("vorbek_Data/level0")},
      {"vorbek_Data/StreamingAssets/news.txt", v2.at("vorbek_Data/StreamingAssets/news.txt")},
      {"vorbek_Data/StreamingAssets/公告/说明.txt",
       v2.at("vorbek_Data/StreamingAssets/公告/说明.txt")},
  };
  auto incFiles = inc;
  ASSERT_EQ(incFiles.count("version.xml"), 1u);
  EXPECT_EQ(ParseVersionManifestBytes(incFiles["version.xml"], &none), 2u);
  incFiles.erase("version.xml");
  EXPECT_EQ(incFiles, expectedInc);
  EXPECT_EQ(r.incAdded, 2u);
  EXPECT_EQ(r.incChanged, 3u);
  EXPECT_EQ(r.removed, std::vector<std::string>{"vorbek_Data/intro.txt"});

  // Test package carries the test version.
  const auto test = FilesOf(ReadArchive(tmp.Sub("server/vorbek_test_3.7z")));
  ASSERT_EQ(test.count("version.xml"), 1u);
  EXPECT_EQ(ParseVersionManifestBytes(test.at("version.xml"), &none), 3u);

  // The server manifest, as the loader reads it.
  VersionManifest m;
  EXPECT_EQ(ParseVersionManifest(plat::DefaultPlatform(),
                                 plat::DefaultPlatform().FromHostPathA(tmp.Sub("server/version.xml")),
                                 &m),
            2u);
  EXPECT_EQ(m.incVersionCode, 2u);
  EXPECT_EQ(m.testVersionCode, 3u);
  EXPECT_EQ(m.testStopVersionCode, 1u);
  EXPECT_TRUE(m.buldleCheck);
  EXPECT_EQ(m.buldleTok, ExpectedToken(v2, o.tokenKey));
  EXPECT_EQ(r.testBundleToken, ExpectedToken(v3, o.tokenKey));

  // The summary names the setting lines for this server, with "%" left for the loader.
  const std::string summary = FormatSummary(o, r);
  for (const char* line : {"version_url=http://127.0.0.1:8080/update/version.xml\n",
                           "package_url_format=http://127.0.0.1:8080/update/vorbek_%d.7z\n",
                           "package_inc_url_format=http://127.0.0.1:8080/update/vorbek_inc_%d.7z\n",
                           "package_test_url_format=http://127.0.0.1:8080/update/vorbek_test_%d.7z\n",
                           "vorbek_Data/intro.txt", "0102030405"}) {
    EXPECT_NE(summary.find(line), std::string::npos) << line << "\n" << summary;
  }
  EXPECT_NE(summary.find(m.buldleTok), std::string::npos);
  // The small builds are padded up to the loader's minimum package size; 7-Zip finds every
  // package intact.
  for (const PackageInfo* p : {&r.full, &r.inc, &r.test}) {
    EXPECT_GE(p->bytes, 10000u) << p->name;
    EXPECT_LT(p->bytes, 20000u) << p->name;
    const std::string check =
        RunCommand("7zz t '" + tmp.Sub("server/" + p->name) + "' 2>&1");
    EXPECT_NE(check.find("Everything is Ok"), std::string::npos) << check;
  }
  EXPECT_NE(summary.find("padded"), std::string::npos);
  // No partial files are left behind.
  EXPECT_EQ(CountFiles(tmp.Sub("server")), 4u);
}

TEST(PackJob, RefusesBadInputBeforeWritingAnything) {
  struct Case {
    const char* what;
    void (*prepare)(const TempDir& tmp, PackOptions* o);
    const char* errorPart;
  } cases[] = {
      {"symbolic link",
       [](const TempDir& t, PackOptions*) {
         ASSERT_EQ(::symlink("/etc/passwd", t.Sub("build1/vorbek_Data/passwd").c_str()), 0);
       },
       "links"},
      {"missing critical file",
       [](const TempDir& t, PackOptions*) {
         std::filesystem::remove(t.Sub("build1/vorbek_Data/Managed/UnityEngine.Networking.dll"));
       },
       "UnityEngine.Networking.dll"},
      {"empty vorbek.exe",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/vorbek.exe"), ""); },
       "vorbek.exe"},
      {"names differing in case",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/Vorbek.EXE"), "x"); },
       "letter case"},
      {"name invalid on Windows",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/a:b.txt"), "x"); },
       "Windows"},
      {"name that is not UTF-8",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/\xb9\xab.txt"), "x"); },
       "Windows"},
      {"name with a backslash",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/a\\b.txt"), "x"); },
       "Windows"},
      // Devices on the players' machines, with or without an extension, files or folders.
      {"device name", [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/CON"), "x"); }, "Windows"},
      {"device name with an extension",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/vorbek_Data/nul.txt"), "x"); },
       "Windows"},
      {"device name as a folder",
       [](const TempDir& t, PackOptions*) { WriteHostFile(t.Sub("build1/lpt1.dll/x.txt"), "x"); },
       "Windows"},
      {"server folder inside the build",
       [](const TempDir& t, PackOptions* o) { o->outDir = t.Sub("build1/vorbek_Data/srv"); },
       "contain"},
      {"test version not above the version",
       [](const TempDir& t, PackOptions* o) {
         o->testBuildDir = t.Sub("build1");
         o->testVersionCode = 1;
       },
       "above"},
      {"package address too long for the loader",
       [](const TempDir&, PackOptions* o) { o->baseUrl = "http://h/" + std::string(120, 'x'); },
       "127"},
      {"missing build folder",
       [](const TempDir& t, PackOptions* o) { o->buildDir = t.Sub("nothing"); },
       "not a folder"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), GameBuildFiles(1)));
    PackOptions o = Options(tmp, 1);
    c.prepare(tmp, &o);
    PackResult r;
    std::string error;
    EXPECT_FALSE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << c.what;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(CountFiles(o.outDir), 0u) << c.what;
  }
}

// Packages list their files in name order with the times of the build, and their own
// version.xml carries the build's newest time: nothing comes from the clock.
TEST(PackJob, FilesInNameOrderWithTheBuildsTimes) {
  TempDir tmp;
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build1"), GameBuildFiles(1)));
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build2"), GameBuildFiles(2)));
  constexpr int64_t kOld = 1000000000, kNewest = 1000000777;
  auto setTime = [](const std::string& path, int64_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  for (const char* build : {"build1", "build2"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Sub(build))) {
      ASSERT_TRUE(setTime(e.path().string(), kOld));
    }
  }
  ASSERT_TRUE(setTime(tmp.Sub("build2/vorbek_Data/StreamingAssets/news.txt"), kNewest));

  PackOptions o = Options(tmp, 2);
  o.prevBuildDir = tmp.Sub("build1");
  PackResult r;
  std::string error;
  ASSERT_TRUE(RunPackJob(plat::DefaultPlatform(), o, &r, &error)) << error;

  for (const char* package : {"server/vorbek_2.7z", "server/vorbek_inc_2.7z"}) {
    const auto entries = ReadArchive(tmp.Sub(package));
    ASSERT_GT(entries.size(), 2u) << package;
    EXPECT_EQ(entries.front().name, "version.xml") << package;
    EXPECT_EQ(entries.front().mtime, kNewest) << package;
    std::string previousFile;
    for (size_t i = 1; i < entries.size(); ++i) {
      // Files in name order (the writer lists the folders after them, in an order of its own).
      if (!entries[i].directory) {
        EXPECT_LT(previousFile, entries[i].name) << package;
        previousFile = entries[i].name;
      }
      const bool newest = entries[i].name == "vorbek_Data/StreamingAssets/news.txt";
      EXPECT_EQ(entries[i].mtime, newest ? kNewest : kOld) << package << ": " << entries[i].name;
    }
  }
}
