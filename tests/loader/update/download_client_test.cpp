// DownloadToFile against a real HTTP server on 127.0.0.1: bodies, statuses, redirects, refused
// schemes, broken connections, targets that cannot be written, progress and diagnostics.

#include "loader/update/download_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/support/http_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// The real machine, with the debugger output captured instead of printed.
class TracingPlatform : public plat::PosixPlatform {
 public:
  TracingPlatform() : plat::PosixPlatform(plat::MachineConfig::FromEnvironment()) {}
  void OutputDebugStringA(std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(text);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TestHttpServer::Response Body(std::string body, int status = 200) {
  TestHttpServer::Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

TestHttpServer::Response Chunked(std::string body) {
  TestHttpServer::Response r = Body(std::move(body));
  r.chunked = true;
  return r;
}

TestHttpServer::Response Dropped(TestHttpServer::Response r, size_t after) {
  r.dropAfter = after;
  return r;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  std::string Target(const std::string& relative) { return platform_.FromHostPathA(dir_.Sub(relative)); }

  TracingPlatform platform_;
  TempDir dir_;
  TestHttpServer server_;
};

TEST_F(DownloadTest, BodiesAndStatuses) {
  const std::string body = RandomBytes(300 * 1024, 1);
  const std::string large = RandomBytes(3 * 1024 * 1024 + 17, 2);  // several write-buffer flushes
  const std::string page = "<html><body>404 Not Found</body></html>";
  struct Case {
    const char* name;
    TestHttpServer::Response response;
    bool ok;
    std::string file;  // expected content afterwards
  };
  const std::vector<Case> cases = {
      {"body with Content-Length", Body(body), true, body},
      {"chunked body without Content-Length", Chunked(body), true, body},
      {"body larger than the write buffer", Body(large), true, large},
      {"chunked body larger than the write buffer", Chunked(large), true, large},
      {"404 with a short page", Body(page, 404), true, page},
      {"500 with a page", Body("error", 500), true, "error"},
      {"empty body", Body(""), true, ""},
      {"connection dropped in the body", Dropped(Body(body), 100000), false, body.substr(0, 100000)},
      {"connection dropped in a chunked body", Dropped(Chunked(body), 100000), false, body.substr(0, 100000)},
      {"connection dropped before the body", Dropped(Body(body), 0), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/file", c.response);
    // An older, longer file at the target is replaced, not overwritten in part.
    ASSERT_TRUE(WriteHostFile(dir_.Sub("out.bin"), std::string(4 * 1024 * 1024, 'o')));
    std::atomic<int32_t> progress{0};
    EXPECT_EQ(DownloadToFile(platform_, server_.Url("/file"), Target("out.bin"), &progress), c.ok);
    EXPECT_EQ(progress.load(), 10000);
    std::string file = ReadHostFile(dir_.Sub("out.bin"));
    EXPECT_EQ(file.size(), c.file.size());
    EXPECT_TRUE(file == c.file);
  }
}

// The share is written only when the length is announced; a chunked body shows 0 until the end.
TEST_F(DownloadTest, ProgressDuringTheTransfer) {
  const std::string body = RandomBytes(200000, 3);
  struct Case {
    const char* name;
    bool chunked;
    int32_t halfway;
  };
  const std::vector<Case> cases = {{"with Content-Length", false, 5000}, {"chunked", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int32_t> progress{0};
    // Written on the server thread; the socket is no synchronisation a race checker can see.
    std::atomic<int32_t> seenHalfway{-1};
    TestHttpServer::Response r = c.chunked ? Chunked(body) : Body(body);
    r.pieceSize = 100000;
    // Before the second half is sent, give the client time to report the first half.
    r.beforePiece = [&](size_t sent) {
      if (sent != 100000) return;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.chunked ? 1 : 5);
      while (progress.load() < 5000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      seenHalfway.store(progress.load());
    };
    server_.Set("/file", r);
    EXPECT_TRUE(DownloadToFile(platform_, server_.Url("/file"), Target("out.bin"), &progress));
    EXPECT_EQ(seenHalfway.load(), c.halfway);
    EXPECT_EQ(progress.load(), 10000);
  }
}

TEST_F(DownloadTest, RedirectChains) {
  const std::string payload = "payload after the redirects";
  server_.SetBody("/final", payload);
  struct Case {
    int hops;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{1, true}, {5, true}, {6, false}}) {
    SCOPED_TRACE(::testing::Message() << c.hops << " hops");
    const std::string prefix = "/r" + std::to_string(c.hops) + "-";
    server_.SetRedirectChain(prefix, c.hops, "/final");
    server_.ClearLog();
    std::atomic<int32_t> progress{0};
    EXPECT_EQ(DownloadToFile(platform_, server_.Url(prefix + std::to_string(c.hops)), Target("out.bin"), &progress),
              c.ok);
    EXPECT_EQ(progress.load(), 10000);
    EXPECT_EQ(server_.RequestCount("/final"), c.ok ? 1 : 0);
    EXPECT_EQ(server_.TotalRequests(), c.ok ? c.hops + 1 : 6);
    if (c.ok) {
      EXPECT_EQ(ReadHostFile(dir_.Sub("out.bin")), payload);  // only the final body
    }
  }
}

// Only http and https: neither the settings nor a server's redirect can reach a local file.
TEST_F(DownloadTest, OtherSchemesAreRefused) {
  const std::string secret = "local secret";
  ASSERT_TRUE(WriteHostFile(dir_.Sub("secret.txt"), secret));
  const std::string fileUrl = "file://" + dir_.Sub("secret.txt");
  server_.SetRedirect("/to-file", fileUrl);
  server_.SetRedirect("/to-file-301", fileUrl, 301);
  for (const std::string& url : {fileUrl, server_.Url("/to-file"), server_.Url("/to-file-301")}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(DownloadToFile(platform_, url, Target("out.bin"), nullptr));
    EXPECT_EQ(ReadHostFile(dir_.Sub("out.bin")).find(secret), std::string::npos);
  }
}

// Failures of the transfer itself: the target exists afterwards and is empty, progress ends at
// 10000.
TEST_F(DownloadTest, TransferFailures) {
  TestHttpServer closed;
  ASSERT_TRUE(closed.ok());
  const std::string closedUrl = closed.Url("/version.xml");
  closed.Stop();
  for (const std::string& url : {std::string(), closedUrl, std::string("http://"),
                                 std::string("not a url"), std::string("http://127.0.0.1:99999/x")}) {
    SCOPED_TRACE(url);
    ASSERT_TRUE(WriteHostFile(dir_.Sub("out.bin"), "old"));
    std::atomic<int32_t> progress{0};
    EXPECT_FALSE(DownloadToFile(platform_, url, Target("out.bin"), &progress));
    EXPECT_EQ(progress.load(), 10000);
    EXPECT_TRUE(HostPathExists(dir_.Sub("out.bin")));
    EXPECT_EQ(ReadHostFile(dir_.Sub("out.bin")), "");
  }
  EXPECT_EQ(server_.TotalRequests(), 0);
}

// A server that stops sending but keeps the connection open ends the transfer once nothing came
// for the stall limit; a slow server that keeps sending is not cut off.
TEST_F(DownloadTest, StalledServerFailsSlowServerDoesNot) {
  const std::string body = RandomBytes(8000, 3);
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  struct Case {
    const char* name;
    std::function<void(size_t)> beforePiece;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"stalls after 3000 bytes",
       [&](size_t sent) {
         if (sent < 3000) return;
         std::unique_lock<std::mutex> lock(mutex);
         released.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
       },
       false},
      {"a piece every 300 ms", [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer::Response r = Body(body);
    r.pieceSize = 1000;
    r.beforePiece = c.beforePiece;
    server_.Set("/file", r);
    std::atomic<int32_t> progress{0};
    EXPECT_EQ(DownloadToFileWithStallLimit(platform_, server_.Url("/file"), Target("out.bin"), &progress, 1), c.ok);
    EXPECT_EQ(progress.load(), 10000);
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    released.notify_all();
    if (c.ok) {
      EXPECT_EQ(ReadHostFile(dir_.Sub("out.bin")), body);
    }
  }
}

// A target that cannot be created fails before any request, and the progress keeps its value.
TEST_F(DownloadTest, UnwritableTargetsFailBeforeAnyTraffic) {
  server_.SetBody("/vesk.7z", "package");
  ASSERT_TRUE(WriteHostFile(dir_.Sub("readonly.bin"), "kept"));
  ASSERT_TRUE(platform_.SetFileAttributes(Target("readonly.bin"), plat::kFileAttributeReadOnly));
  ASSERT_TRUE(WriteHostFile(dir_.Sub("folder/inside.bin"), "x"));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"missing folder", "missing/vesk.7z"},
      {"read-only file", "readonly.bin"},
      {"a directory", "folder"},
  };
  for (const auto& [name, relative] : cases) {
    SCOPED_TRACE(name);
    std::atomic<int32_t> progress{1234};
    EXPECT_FALSE(DownloadToFile(platform_, server_.Url("/vesk.7z"), Target(relative), &progress));
    EXPECT_EQ(progress.load(), 1234);
    std::atomic<int32_t> wideProgress{1234};
    EXPECT_FALSE(DownloadToFile(platform_, server_.Url("/vesk.7z"), platform_.FromHostPathW(dir_.Sub(relative)),
                                &wideProgress));
    EXPECT_EQ(wideProgress.load(), 1234);
  }
  EXPECT_FALSE(HostPathExists(dir_.Sub("missing")));
  EXPECT_EQ(ReadHostFile(dir_.Sub("readonly.bin")), "kept");
  EXPECT_EQ(server_.TotalRequests(), 0);
}

TEST_F(DownloadTest, WidePathTargetAndNoProgress) {
  const std::string body = RandomBytes(70000, 4);
  server_.SetBody("/vesk.7z", body);
  // A folder name outside ASCII, as an install directory of a Chinese system has.
  const std::string host = dir_.Sub("\xE4\xB8\x8B\xE8\xBD\xBD/vesk.7z");
  ASSERT_TRUE(WriteHostFile(host, ""));
  EXPECT_TRUE(DownloadToFile(platform_, server_.Url("/vesk.7z"), platform_.FromHostPathW(host), nullptr));
  EXPECT_TRUE(ReadHostFile(host) == body);
  EXPECT_TRUE(DownloadToFile(platform_, server_.Url("/vesk.7z?user=1"), platform_.FromHostPathA(host), nullptr));
  EXPECT_TRUE(ReadHostFile(host) == body);
  ASSERT_EQ(server_.Log().size(), 2u);
  EXPECT_EQ(server_.Log()[1].target, "/vesk.7z?user=1");
}

// libcurl's verbose output goes to the debugger output, never to the player's terminal.
TEST_F(DownloadTest, DiagnosticsGoToTheTrace) {
  server_.SetBody("/trace-me", "x");
  ::testing::internal::CaptureStderr();
  bool ok = DownloadToFile(platform_, server_.Url("/trace-me"), Target("out.bin"), nullptr);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok);
  EXPECT_EQ(printed, "");
  bool sawRequest = false;
  for (const std::string& line : platform_.lines()) {
    if (line.rfind("> GET /trace-me HTTP/1.1", 0) == 0) sawRequest = true;
  }
  EXPECT_TRUE(sawRequest);
}

}  // namespace
