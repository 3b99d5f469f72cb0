#include "common/debug_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class RecordingTrace : public plat::ITrace {
 public:
  void OutputDebugStringA(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};
}  // namespace

TEST(DebugTrace, FormatsAndCutsAt10237Bytes) {
  RecordingTrace trace;
  DebugTrace(trace, "UpdateApp strAppPath=%s m_bUseW=%d", "C:\\x\\", 1);
  std::string longText(20000, 'a');
  DebugTrace(trace, "%s", longText.c_str());
  DebugTrace(trace, "%s", std::string(10237, 'b').c_str());
  ASSERT_EQ(trace.lines.size(), 3u);
  EXPECT_EQ(trace.lines[0], "UpdateApp strAppPath=C:\\x\\ m_bUseW=1");
  EXPECT_EQ(trace.lines[1], std::string(10237, 'a'));
  EXPECT_EQ(trace.lines[2], std::string(10237, 'b'));
}
