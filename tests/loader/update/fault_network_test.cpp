// A hostile or broken update server, seen through the whole update worker: every fault must end
// the run with its status and leave exactly the files the worker's failure rules allow.
//
// The faults, their expected outcomes and the file check are shared with the soak run
// (tests/support/fault_cases.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fault_cases.h"

namespace {

using fault::Expectation;

class ServerFaultTest : public ::testing::TestWithParam<Expectation> {};

TEST_P(ServerFaultTest, EndsWithItsStatusAndLeavesTheAllowedFiles) {
  const Expectation& e = GetParam();
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  FaultSandbox box;
  box.WriteSettings(server.Url("/version.xml"), server.Url("/pkg/%d.7z"));
  box.Install(fault::OldGame());
  ASSERT_GT(fault::Package8().size(), 10000u);
  ASSERT_TRUE(fault::RouteCase(server, e, box.root() + "/scratch"));

  const TreeSnapshot before = box.Snapshot();
  UpdateReason reason;
  EXPECT_EQ(RunUpdate(box.machine(), 60, &reason), e.status);
  EXPECT_EQ(fault::CheckRunFiles(e, before, box.Snapshot(), "games/Vorbek/"), "");

  // The reason names the cause and what it concerns: the faulty address, or the archive that
  // arrived from it and does not open.
  EXPECT_EQ(reason.cause(), e.cause) << reason.Text();
  if (e.cause != UpdateCause::kNone) {
    const bool onManifest = e.stage == fault::Stage::kManifest;
    const std::string subject = e.cause == UpdateCause::kArchiveUnreadable ? "C:\\games\\Vorbek\\temp\\vesk.7z"
                                : server.Url(onManifest ? "/version.xml" : "/pkg/8.7z");
    EXPECT_EQ(reason.subject(), subject) << reason.Text();
    EXPECT_EQ(reason.step(), onManifest ? UpdateStep::kManifest
                             : e.status == UPDATE_ERR_INSTALL ? UpdateStep::kUnpacking
                                                              : UpdateStep::kPackage)
        << reason.Text();
  }
  // A redirect to another protocol must not even open a connection for it: every connection
  // the server saw carried an HTTP request.
  EXPECT_EQ(server.Connections(), static_cast<int>(server.Requests().size()));
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaultTest, ::testing::ValuesIn(fault::Expectations()),
                         [](const ::testing::TestParamInfo<Expectation>& info) {
                           return fault::CaseName(info.param);
                         });

}  // namespace
