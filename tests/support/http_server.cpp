#include "tests/support/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace {

// Writes body bytes [offset, offset + n) of a response to the sink; false when the source
// could not deliver them.
using PieceReader = std::function<bool(size_t offset, size_t n, std::string* piece)>;

bool WritePiece(const TestHttpServer::Response& r, const PieceReader& read, size_t offset, size_t n,
                httplib::DataSink& sink) {
  if (r.beforePiece) r.beforePiece(offset);
  std::string piece;
  if (!read(offset, n, &piece)) return false;
  return sink.write(piece.data(), piece.size());
}

// Serves a body of `total` bytes from `read` with the options of `r`.
void ServeBody(const TestHttpServer::Response& r, size_t total, PieceReader read, httplib::Response& res) {
  size_t limit = r.dropAfter ? std::min(*r.dropAfter, total) : total;
  size_t pieceSize = std::max<size_t>(r.pieceSize, 1);
  if (r.chunked) {
    res.set_chunked_content_provider(r.contentType, [r, limit, total, pieceSize, read](size_t offset,
                                                                                       httplib::DataSink& sink) {
      if (offset >= limit) {
        if (limit < total) return false;  // drop: no final chunk, the connection closes
        sink.done();
        return true;
      }
      return WritePiece(r, read, offset, std::min(pieceSize, limit - offset), sink);
    });
  } else {
    res.set_content_provider(total, r.contentType, [r, limit, pieceSize, read](size_t offset, size_t length,
                                                                              httplib::DataSink& sink) {
      if (offset >= limit) return false;  // drop before the announced length is reached
      return WritePiece(r, read, offset, std::min({pieceSize, length, limit - offset}), sink);
    });
  }
}

}  // namespace

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {
  // Short keep-alive wait so that Stop() is not held up by an idle client connection.
  server_->set_keep_alive_timeout(1);

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Response r;
    bool found = false;
    bool honourRanges = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back({req.method, req.path, req.target, req.get_header_value("Range")});
      auto it = routes_.find(req.path);
      if (it != routes_.end()) {
        r = it->second;
        found = true;
      }
      honourRanges = honourRanges_;
    }
    // Ranges are answered here, never by the library. (The request object is the library's own,
    // handed to us read-only.)
    const_cast<httplib::Request&>(req).ranges.clear();
    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.status = r.status;
    if (!r.location.empty()) res.set_header("Location", r.location);
    if (!r.etag.empty()) res.set_header("ETag", r.etag);

    if (honourRanges && r.status == 200 && r.hostFile.empty() && !r.endless) {
      res.set_header("Accept-Ranges", "bytes");
      const size_t total = r.body.size();
      size_t first = 0;
      size_t last = total == 0 ? 0 : total - 1;
      bool ranged = false;
      bool openEnded = true;  // no range, or one without its last byte
      const std::string range = req.get_header_value("Range");
      const std::string ifRange = req.get_header_value("If-Range");
      if (range.rfind("bytes=", 0) == 0 && (ifRange.empty() || ifRange == r.etag)) {
        const std::string bytes = range.substr(6);
        const size_t dash = bytes.find('-');
        if (dash != std::string::npos && dash > 0) {
          first = std::stoull(bytes.substr(0, dash));
          openEnded = dash + 1 == bytes.size();
          if (!openEnded) last = std::min<size_t>(last, std::stoull(bytes.substr(dash + 1)));
          ranged = true;
        }
      }
      if (ranged && (first >= total || first > last)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(total));
        res.set_content("", "text/plain");
        return;
      }
      if (ranged || r.partialWithoutRange) {
        res.status = 206;
        res.set_header("Content-Range", r.contentRangeOverride.empty()
                                            ? "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                  std::to_string(total)
                                            : r.contentRangeOverride);
      }
      // The first cut this answer reaches closes it there, once.
      std::optional<size_t> cut;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<size_t>& cuts = routes_[req.path].cutsAt;
        if (openEnded && !cuts.empty() && cuts.front() >= first && cuts.front() <= last) {
          cut = cuts.front() - first;
          cuts.erase(cuts.begin());
        }
      }
      Response slice = r;
      slice.body = total == 0 ? std::string() : r.body.substr(first, last - first + 1);
      if (cut) slice.dropAfter = cut;
      auto body = std::make_shared<std::string>(std::move(slice.body));
      ServeBody(slice, body->size(), [body](size_t offset, size_t n, std::string* piece) {
        *piece = body->substr(offset, n);
        return true;
      }, res);
      return;
    }

    if (!r.hostFile.empty()) {
      auto file = std::make_shared<std::ifstream>(r.hostFile, std::ios::binary);
      if (!*file) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      }
      file->seekg(0, std::ios::end);
      size_t total = static_cast<size_t>(file->tellg());
      ServeBody(r, total, [file](size_t offset, size_t n, std::string* piece) {
        piece->resize(n);
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(piece->data(), static_cast<std::streamsize>(n));
        return static_cast<size_t>(file->gcount()) == n;
      }, res);
      return;
    }
    if (r.endless) {
      auto body = std::make_shared<std::string>(r.body.empty() ? std::string(1, '\0') : r.body);
      res.set_chunked_content_provider(r.contentType, [body](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessCapBytes) {
          sink.done();
          return true;
        }
        return sink.write(body->data(), body->size());
      });
      return;
    }
    bool plain = !r.chunked && !r.dropAfter && !r.beforePiece;
    if (plain) {
      res.set_content(r.body, r.contentType);
      return;
    }
    auto body = std::make_shared<std::string>(r.body);
    ServeBody(r, body->size(), [body](size_t offset, size_t n, std::string* piece) {
      *piece = body->substr(offset, n);
      return true;
    }, res);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    return;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket already accepts connections (the kernel queues them); wait until the loop runs
  // so that an early Stop() is not lost.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Stop() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Set(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

void TestHttpServer::SetBody(const std::string& path, std::string body, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  Set(path, std::move(r));
}

void TestHttpServer::SetFile(const std::string& path, std::string hostFile) {
  Response r;
  r.hostFile = std::move(hostFile);
  Set(path, std::move(r));
}

void TestHttpServer::SetRedirect(const std::string& path, std::string location, int status) {
  Response r;
  r.status = status;
  r.location = std::move(location);
  r.body = "moved";
  r.contentType = "text/plain";
  Set(path, std::move(r));
}

void TestHttpServer::SetRedirectChain(const std::string& prefix, int hops, const std::string& finalPath) {
  for (int i = hops; i >= 1; --i) {
    SetRedirect(prefix + std::to_string(i), i == 1 ? finalPath : prefix + std::to_string(i - 1));
  }
}

void TestHttpServer::HonourRanges(bool honour) {
  std::lock_guard<std::mutex> lock(mutex_);
  honourRanges_ = honour;
}

int TestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                        [&](const LoggedRequest& r) { return r.path == path; }));
}

int TestHttpServer::TotalRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(log_.size());
}

std::vector<TestHttpServer::LoggedRequest> TestHttpServer::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void TestHttpServer::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}
