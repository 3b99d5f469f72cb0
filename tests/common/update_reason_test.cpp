// The reason type: its error category, its one-line text, and the address scrubbing every
// reason and log line goes through.
#include "common/update_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(UpdateReason, CausesAreErrorCodesOfTheirOwnCategory) {
  const std::error_code code = UpdateCause::kHttpStatus;
  EXPECT_EQ(std::string(code.category().name()), "vorbek.update");
  EXPECT_EQ(code.value(), 25);
  EXPECT_EQ(code.message(), "the server answered with an error status");
  EXPECT_TRUE(code == UpdateCause::kHttpStatus);
  EXPECT_FALSE(code == UpdateCause::kTransferFailed);
  // Not to be confused with an OS error of the same number.
  EXPECT_NE(code, std::error_code(25, std::generic_category()));

  const UpdateReason none;
  EXPECT_FALSE(none.failed());
  EXPECT_EQ(none.Text(), "");
  EXPECT_FALSE(none.code());
}

TEST(UpdateReason, TextNamesStepCauseSubjectDetailAndOsError) {
  const struct {
    UpdateReason reason;
    const char* text;
  } cases[] = {
      {UpdateReason(UpdateCause::kGameRunning, "vorbek.exe").At(UpdateStep::kGameCheck),
       "game check: the game is running: vorbek.exe"},
      {UpdateReason(UpdateCause::kHttpStatus, "http://h/p.7z", "HTTP 404").At(UpdateStep::kPackage),
       "package: the server answered with an error status: http://h/p.7z (HTTP 404)"},
      {UpdateReason(UpdateCause::kEntryWrite, "C:\\g\\a.bin", "entry a.bin", std::make_error_code(std::errc::no_space_on_device)),
       "cannot write an unpacked file: C:\\g\\a.bin (entry a.bin; No space left on device)"},
      {UpdateReason(UpdateCause::kAbandoned, "", "closed"), "the run was abandoned (closed)"},
      // A line break from a server cannot start a second line.
      {UpdateReason(UpdateCause::kEntryRefused, "a\nb\x1b[2J"), "an archive entry was refused: a?b?[2J"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason.Text(), c.text);

  // The innermost step wins; details add up.
  UpdateReason r(UpdateCause::kTransferStalled, "http://h/v.xml", "too slow");
  r.At(UpdateStep::kManifest).At(UpdateStep::kPackage).AddDetail("after 60 s").AddDetail("");
  EXPECT_EQ(r.step(), UpdateStep::kManifest);
  EXPECT_EQ(r.detail(), "too slow; after 60 s");
}

TEST(UpdateReason, SafeAddressKeepsWhereAndDropsSecrets) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://127.0.0.1:8080/pkg/8.7z", "http://127.0.0.1:8080/pkg/8.7z"},
      {"https://cdn.example.com/v.xml?Expires=1&Signature=abc", "https://cdn.example.com/v.xml?***"},
      {"https://user:secret@host/v.xml", "https://***@host/v.xml"},
      {"http://u:p@h:81/a/b#frag", "http://***@h:81/a/b#***"},
      {"http://h?token=x", "http://h?***"},
      {"HTTP://H/%d.7z", "HTTP://H/%d.7z"},
      {"file:///tmp/copy", "file:///tmp/copy"},
      {"not an address", "not an address"},
      {"", ""},
      {"://x?y", "://x?y"},  // no scheme: not an address
  };
  for (const auto& c : cases) EXPECT_EQ(SafeAddress(c.in), c.out) << c.in;
}

TEST(UpdateReason, SafeTextScrubsAddressesInsideMessages) {
  EXPECT_EQ(SafeText("Could not resolve host: example.com"), "Could not resolve host: example.com");
  EXPECT_EQ(SafeText("redirect to http://a:b@h/x?k=v refused"), "redirect to http://***@h/x?*** refused");
  EXPECT_EQ(SafeText("\"https://h/p?q\" and ftp://u@f/y"), "\"https://h/p?***\" and ftp://***@f/y");
  EXPECT_EQ(SafeText("line\nbreak"), "line?break");
}

}  // namespace
