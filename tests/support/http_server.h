// A real HTTP/1.1 server for tests (cpp-httplib), listening on 127.0.0.1 on a port the system
// picks, serving on its own thread.
//
//   TestHttpServer server;                       // listening once constructed (check ok())
//   server.SetBody("/version.xml", "<update>...</update>");
//   server.SetRedirectChain("/hop", 5, "/version.xml");   // /hop5 -> /hop4 -> ... -> /version.xml
//   DownloadToFile(platform, server.Url("/hop5"), ...);
//   EXPECT_EQ(server.RequestCount("/version.xml"), 1);
//
// Routes are keyed by the request path (the query is not part of the key but is logged). A path
// without a route answers 404 with the body "not found". Range requests are answered with the
// whole body (a server that does not honour ranges) unless HonourRanges(true): then a 200 route
// with a `body` answers "Range: bytes=a-b" or "bytes=a-" with 206 and its Content-Range, and
// announces "Accept-Ranges: bytes"; an "If-Range" that is not the route's ETag gets the whole
// body (200), a range past the end 416. Routes may be set or replaced at any time, also while a
// request is served. Every request is logged, in arrival order.
//
// Threads: the setters and the log readers may be called from any thread. Response hooks run
// on a server thread. The destructor (or Stop) shuts the listener down and joins its thread;
// connections still open are closed.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class TestHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::string location;  // sent as the Location header when not empty
    // Serve the body from this host file instead of `body` (streamed in pieces; for large
    // files). The file is opened when the request arrives; a missing file answers 404.
    std::string hostFile;
    // Without Content-Length, in the chunked transfer coding.
    bool chunked = false;
    // The body is written in pieces of this size.
    size_t pieceSize = 64 * 1024;
    // Close the connection after this many body bytes (the announced length, if any, is the
    // full one), so the client sees the body end early.
    std::optional<size_t> dropAfter;
    // Without Content-Length, chunked, `body` repeated without end: the server stops only when
    // the client goes away (or after kEndlessCapBytes, so that a test cannot hang on it).
    bool endless = false;
    // Called on the server thread before each piece with the number of body bytes already
    // written; a test can wait there for the client to have seen them.
    std::function<void(size_t sent)> beforePiece;
    // Sent as the ETag header when not empty (give it with its quotes).
    std::string etag;
    // Cuts of the package's transfer, as offsets into `body`: each answer to a request for the
    // whole body or for "bytes=a-" (never one with a last byte) whose bytes reach the first cut left is closed there (the
    // announced length stays the full one) and uses it up.
    std::vector<size_t> cutsAt;
    // A hostile server (with HonourRanges): every 206 carries this Content-Range instead of the
    // true one; and every answer without a Range is a 206 with the whole body.
    std::string contentRangeOverride;
    bool partialWithoutRange = false;
  };

  static constexpr size_t kEndlessCapBytes = size_t{4} << 30;

  struct LoggedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent, with the query
    std::string range;   // the Range header, "" when none
  };

  // Binds 127.0.0.1 on a free port and starts serving. ok() is false when that failed.
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  // Stops listening and joins the server thread; afterwards the port refuses connections.
  void Stop();

  void Set(const std::string& path, Response response);
  void SetBody(const std::string& path, std::string body, int status = 200);
  void SetFile(const std::string& path, std::string hostFile);
  void SetRedirect(const std::string& path, std::string location, int status = 302);
  // prefix + N redirects to prefix + (N-1), ..., prefix + "1" to finalPath: a request for
  // prefix + hops follows `hops` redirects before it reaches finalPath.
  void SetRedirectChain(const std::string& prefix, int hops, const std::string& finalPath);

  void HonourRanges(bool honour);

  int RequestCount(const std::string& path) const;
  int TotalRequests() const;
  std::vector<LoggedRequest> Log() const;
  void ClearLog();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  bool honourRanges_ = false;
  std::vector<LoggedRequest> log_;
};
