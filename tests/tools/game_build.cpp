#include "tests/tools/game_build.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

std::map<std::string, std::string> GameBuildFiles(int version) {
  const std::string v = std::to_string(version);
  std::map<std::string, std::string> files = {
      {"vorbek.exe", "#!/bin/sh\necho Zorvane \"$@\"\n"},
      {"vorbek_Data/Mono/mono.dll", "mono runtime"},
      {"vorbek_Data/Managed/Assembly-CSharp.dll", "game code " + v},
      {"vorbek_Data/Managed/Assembly-CSharp-firstpass.dll", "first pass"},
      {"vorbek_Data/Managed/UnityEngine.dll", "engine"},
      {"vorbek_Data/Managed/UnityEngine.UI.dll", "engine ui"},
      {"vorbek_Data/Managed/UnityEngine.Networking.dll", "engine net"},
      {"vorbek_Data/Plugins/brask_pc_helper.dll", "helper"},
      {"vorbek_Data/Plugins/brask_pc_function.dll", "functions " + v},
      {"vorbek_Data/level0", "level data " + v},
  };
  if (version == 1) {
    files["vorbek_Data/intro.txt"] = "old intro";
  } else {
    files["vorbek_Data/StreamingAssets/news.txt"] = "news " + v;
    files["vorbek_Data/StreamingAssets/公告/说明.txt"] = "notice " + v;
  }
  return files;
}

bool WriteGameBuild(const std::string& hostDir, const std::map<std::string, std::string>& files) {
  for (const auto& [rel, content] : files) {
    if (!WriteHostFile(hostDir + "/" + rel, content)) return false;
  }
  return ::chmod((hostDir + "/vorbek.exe").c_str(), 0755) == 0 || !files.count("vorbek.exe");
}

std::map<std::string, std::string> ReadTree(const std::string& hostDir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(hostDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) {
      out[fs::relative(it->path(), hostDir).generic_string()] = ReadHostFile(it->path().string());
    }
  }
  return out;
}
