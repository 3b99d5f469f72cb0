// A small HTTP/1.1 server on 127.0.0.1 for fault-injection tests: each path answers with bytes
// written exactly as the test scripted them, so a test can send what a well-behaved server
// library would refuse to (a body shorter than its Content-Length, a chunked body without its
// last chunk, a connection reset half-way through the body, raw redirects to other schemes).
//
// Threads: one accept thread plus one thread per connection, all joined by the destructor.
// Every socket has a receive time-out and every loop is bounded, so a client that misbehaves
// cannot hang the server. One request per connection; the server closes (or resets) after its
// answer. Routes may be changed between requests from the test thread (guarded by a mutex).
#pragma once

#include <atomic>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FaultResponse {
  enum class End {
    kClose,  // orderly close after the last byte
    kReset,  // RST after the last byte (SO_LINGER 0): the client sees "connection reset"
    kHold,   // nothing more is sent, the connection stays open until the client gives up (at
             // most 30 s, or until the server is destroyed)
  };
  std::string head;  // status line and headers, ending with the empty line
  std::string body;  // bytes sent after the head (may disagree with what the head announces)
  End end = End::kClose;

  // 200 with a Content-Length that matches the body.
  static FaultResponse Ok(const std::string& body);
  // Any status with a matching Content-Length and a text/html body.
  static FaultResponse Status(int code, const std::string& body);
  // 302 to location, empty body.
  static FaultResponse Redirect(const std::string& location);
  // Announces the whole body's length but sends only its first sent bytes, then closes.
  static FaultResponse CutWithLength(const std::string& body, size_t sent);
  // No Content-Length, no chunking: the body ends where the connection closes (after sent).
  static FaultResponse CutWithoutLength(const std::string& body, size_t sent);
  // Sends the first sent bytes of a Content-Length body, then resets the connection.
  static FaultResponse ResetAfter(const std::string& body, size_t sent);
  // Chunked transfer of the whole body without the terminating zero-size chunk, then closes.
  static FaultResponse ChunkedWithoutEnd(const std::string& body);
  // Announces the whole body's length, sends its first sent bytes, then sends nothing more and
  // keeps the connection open: a stalled transfer.
  static FaultResponse StallAfter(const std::string& body, size_t sent);
};

class FaultServer {
 public:
  // Binds 127.0.0.1 on a free port and starts accepting. port() is 0 when that failed.
  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // The answer for a request path (the query is part of the path). Unrouted paths get a short
  // 404 page.
  void Route(const std::string& path, const FaultResponse& response);
  void ClearRoutes();

  // Connections accepted so far (also those that sent no HTTP request, such as a client that
  // was sent to another protocol on this port).
  int Connections() const { return connections_.load(); }
  // Request paths received so far, in order.
  std::vector<std::string> Requests() const;
  void ClearCounters();

 private:
  void AcceptLoop();
  void Serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::map<std::string, FaultResponse> routes_;
  std::vector<std::string> requests_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> workers_;  // guarded by mutex_; finished ones are joined on the next accept
  std::thread acceptThread_;
};
