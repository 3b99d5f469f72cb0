#include "fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr int kReceiveTimeoutMs = 5000;

std::string Head(int code, const char* reason, const std::string& extra) {
  return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + extra +
         "Connection: close\r\n\r\n";
}

const char* Reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;  // the client went away: nothing more to do
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FaultResponse FaultResponse::Ok(const std::string& body) { return Status(200, body); }

FaultResponse FaultResponse::Status(int code, const std::string& body) {
  FaultResponse r;
  r.head = Head(code, Reason(code),
                "Content-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");
  r.body = body;
  return r;
}

FaultResponse FaultResponse::Redirect(const std::string& location) {
  FaultResponse r;
  r.head = Head(302, "Found", "Location: " + location + "\r\nContent-Length: 0\r\n");
  return r;
}

FaultResponse FaultResponse::CutWithLength(const std::string& body, size_t sent) {
  FaultResponse r = Ok(body);
  r.body = body.substr(0, sent);
  return r;
}

FaultResponse FaultResponse::CutWithoutLength(const std::string& body, size_t sent) {
  FaultResponse r;
  r.head = Head(200, "OK", "Content-Type: application/octet-stream\r\n");
  r.body = body.substr(0, sent);
  return r;
}

FaultResponse FaultResponse::ResetAfter(const std::string& body, size_t sent) {
  FaultResponse r = CutWithLength(body, sent);
  r.end = End::kReset;
  return r;
}

FaultResponse FaultResponse::StallAfter(const std::string& body, size_t sent) {
  FaultResponse r = CutWithLength(body, sent);
  r.end = End::kHold;
  return r;
}

FaultResponse FaultResponse::ChunkedWithoutEnd(const std::string& body) {
  FaultResponse r;
  r.head = Head(200, "OK", "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n");
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < body.size(); at += kChunk) {
    const std::string piece = body.substr(at, kChunk);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    r.body += size + piece + "\r\n";
  }
  // No "0\r\n\r\n": the transfer never reaches its end marker.
  return r;
}

FaultServer::FaultServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return;
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FaultServer::~FaultServer() {
  stop_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  std::list<Worker> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (Worker& w : workers) w.thread.join();
}

std::string FaultServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FaultServer::Route(const std::string& path, const FaultResponse& response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = response;
}

void FaultServer::ClearRoutes() {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.clear();
}

std::vector<std::string> FaultServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FaultServer::ClearCounters() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  connections_ = 0;
}

void FaultServer::AcceptLoop() {
  // Polls with a short time-out so the destructor's stop flag is seen promptly.
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Joins the connection threads that have ended, so a long soak does not pile them up.
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([this, fd, done] {
                                Serve(fd);
                                done->store(true);
                              }),
                              done});
  }
}

void FaultServer::Serve(int fd) {
  timeval tv{kReceiveTimeoutMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  // Reads the request head; a client that sends no HTTP (another protocol) just times out.
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead && !stop_) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  std::string path;
  const size_t sp1 = head.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? std::string::npos : head.find(' ', sp1 + 1);
  if (head.find("\r\n\r\n") != std::string::npos && sp2 != std::string::npos) {
    path = head.substr(sp1 + 1, sp2 - sp1 - 1);
  }
  if (path.empty()) {
    ::close(fd);
    return;
  }

  FaultResponse response = FaultResponse::Status(404, "<html>not found</html>");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(path);
    auto it = routes_.find(path);
    if (it != routes_.end()) response = it->second;
  }
  if (SendAll(fd, response.head)) SendAll(fd, response.body);

  if (response.end == FaultResponse::End::kReset) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  } else if (response.end == FaultResponse::End::kHold) {
    // Bounded: 300 waits of 100 ms, ended early by the client's close or the server's stop.
    for (int i = 0; i < 300 && !stop_; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
  } else {
    ::shutdown(fd, SHUT_WR);
    // Lets the client read to the end before the socket goes; bounded by the receive time-out.
    for (int i = 0; i < 16 && ::recv(fd, buffer, sizeof buffer, 0) > 0; ++i) {
    }
  }
  ::close(fd);
}
