// The record_args helper program, as seen from a test.
//
//   setenv("RECORD_ARGS_OUT", tmp.Sub("args").c_str(), 1);
//   machine.InstallProgram("D:\\game\\vorbek.exe", RecordArgsProgram());
//   platform.CreateProcessA("\"D:\\game\\vorbek.exe\" ID=1 Key=k");
//   RecordedArgs got;
//   ASSERT_TRUE(WaitForRecordedArgs(tmp.Sub("args"), &got));
//   EXPECT_EQ(got.tail, "ID=1 Key=k");
#pragma once

#include <string>

// Host path of the built record_args program.
std::string RecordArgsProgram();

struct RecordedArgs {
  std::string tail;  // the command-line tail, byte for byte
  std::string cwd;   // the program's current directory (host path)
};

// Waits (polling, at most timeoutMs) until record_args has written outPath, then reads it and
// outPath + ".cwd". False on time-out.
bool WaitForRecordedArgs(const std::string& outPath, RecordedArgs* got, int timeoutMs = 10000);
