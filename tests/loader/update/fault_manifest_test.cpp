// Manifests that crashed the XML loader: they must now be refused (0, unusable) without
// overrunning anything, also on a thread with the 1 MiB stack a Windows worker thread gets.
// The inputs are the stored regression files of the manifest fuzz target
// (fuzz/regressions/manifest/, made by make_manifest_crashers.sh).
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>

#include "loader/update/version_manifest.h"
#include "tests/support/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VORBEK_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORBEK_STACK_SANITIZED 1
#endif
#endif

#if defined(VORBEK_STACK_SANITIZED)
constexpr size_t kStackBytes = 4u << 20;  // AddressSanitizer's frames are several times larger
#else
constexpr size_t kStackBytes = 1u << 20;
#endif

struct ParseJob {
  const std::string* bytes = nullptr;
  uint32_t result = 0xFFFFFFFFu;
  VersionManifest manifest;
};

// Parses on a fresh thread with a small, fixed stack; false when no such thread could be made.
bool ParseOnSmallStack(ParseJob* job) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, [](void* p) -> void* {
    auto* j = static_cast<ParseJob*>(p);
    j->result = ParseVersionManifestBytes(*j->bytes, &j->manifest);
    return nullptr;
  }, job) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

std::string Regression(const std::string& name) {
  return ReadHostFile(std::string(VORBEK_TEST_DATA_DIR) + "/../../fuzz/regressions/manifest/" + name);
}

std::string Nested(size_t depth, const std::string& inner) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<a>";
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

struct CrashCase {
  const char* name;
  std::string bytes;
  uint32_t expected;
};

TEST(FaultManifestTest, KnownCrashersAreRefusedOnASmallStack) {
  const std::string manifest5 =
      "<update><package><bundleVersionCode>5</bundleVersionCode><buldleTok>t</buldleTok></package></update>";
  const CrashCase cases[] = {
      {"deep_nesting_40000", Regression("deep_nesting_40000"), 0},
      {"ef00_in_element", Regression("ef00_in_element"), 0},
      {"nul_in_declaration", Regression("nul_in_declaration"), 0},
      // Just below the size cap, all nesting: the depth check must come before any parse.
      {"deep_nesting_1mb", Nested(130000, ""), 0},
      // A real manifest below a few thousand levels of wrapping is not found (update must be a
      // child of the document), and is refused without a crash.
      {"manifest_under_3000_levels", Nested(3000, manifest5), 0},
      // The control: a real manifest parses fine on the same stack.
      {"plain_manifest", manifest5, 5},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    ParseJob job;
    job.bytes = &c.bytes;
    job.manifest.buldleTok = "stale";
    ASSERT_TRUE(ParseOnSmallStack(&job));
    EXPECT_EQ(job.result, c.expected);
    EXPECT_EQ(job.manifest.buldleTok, c.expected ? "t" : "");
  }
}

}  // namespace
