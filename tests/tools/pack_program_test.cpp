// The vorbek-pack program as an operator runs it: exit status and output per command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/tools/game_build.h"

namespace {

// Runs the program with arguments (already quoted for the shell); stdout and stderr together.
int RunPack(const std::string& args, std::string* output) {
  const std::string command = std::string("'") + VORBEK_PACK_PATH + "' " + args + " 2>&1";
  output->clear();
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output->append(buffer, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PackProgram, ExitStatusAndOutputPerCommandLine) {
  TempDir tmp;
  ASSERT_TRUE(WriteGameBuild(tmp.Sub("build"), GameBuildFiles(1)));
  const std::string build = "'" + tmp.Sub("build") + "'";
  const std::string out = "'" + tmp.Sub("srv") + "'";
  struct Case {
    std::string args;
    int status;
    const char* outputPart;
  } cases[] = {
      {"--help", 0, "usage: vorbek-pack"},
      {"--build " + build + " --out " + out, 2, "--version"},
      {"--build " + build + " --version 3 --out " + out + " --token-key xyz", 2, "usage:"},
      {"--build '" + tmp.Sub("missing") + "' --version 3 --out " + out, 1, "not a folder"},
      {"--build " + build + " --version 3 --out " + out + " --base-url http://127.0.0.1:9/u",
       0, "package_url_format=http://127.0.0.1:9/u/vorbek_%d.7z\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunPack(c.args, &output), c.status) << c.args << "\n" << output;
    EXPECT_NE(output.find(c.outputPart), std::string::npos) << c.args << "\n" << output;
  }
  EXPECT_TRUE(HostPathExists(tmp.Sub("srv/vorbek_3.7z")));
  EXPECT_TRUE(HostPathExists(tmp.Sub("srv/version.xml")));
}
