#include "loader/update/http_range.h"

#include "loader/update/decimal_text.h"

#include <cctype>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

BodyDecision Decide(BodyPlan plan, std::string why = {}) { return BodyDecision{plan, std::move(why)}; }

std::string RangeText(const ContentRange& r) {
  return std::to_string(r.first) + "-" + std::to_string(r.last) + "/" +
         (r.total ? std::to_string(*r.total) : std::string("*"));
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Trim(value);
  const size_t space = value.find(' ');
  if (space == std::string_view::npos || !EqualsNoCase(value.substr(0, space), "bytes")) return std::nullopt;
  std::string_view rest = Trim(value.substr(space + 1));
  const size_t dash = rest.find('-');
  const size_t slash = rest.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = ParseDecimal(rest.substr(0, dash));
  const auto last = ParseDecimal(rest.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *first > *last) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view total = rest.substr(slash + 1);
  if (total != "*") {
    range.total = ParseDecimal(total);
    if (!range.total || *last >= *range.total) return std::nullopt;
  }
  return range;
}

std::string ResponseHead::Validator() const {
  if (!etag.empty() && etag.rfind("W/", 0) != 0 && etag.rfind("w/", 0) != 0) return etag;
  return lastModified;
}

std::optional<uint64_t> ResponseHead::Total() const {
  if (status == 206) return range ? range->total : std::nullopt;
  if (status == 200) return contentLength;
  return std::nullopt;
}

bool IsStatusLine(std::string_view line) { return line.size() >= 5 && line.substr(0, 5) == "HTTP/"; }

void AddHeaderLine(std::string_view line, ResponseHead* head) {
  line = Trim(line);
  if (IsStatusLine(line)) {
    *head = ResponseHead{};
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      if (auto status = ParseDecimal(code); status && code.size() == 3) head->status = static_cast<long>(*status);
    }
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsNoCase(name, "Content-Range")) {
    head->contentRangeGiven = true;
    head->range = ParseContentRange(value);
  } else if (EqualsNoCase(name, "Content-Length")) {
    head->contentLength = ParseDecimal(value);
  } else if (EqualsNoCase(name, "ETag")) {
    head->etag = std::string(value);
  } else if (EqualsNoCase(name, "Last-Modified")) {
    head->lastModified = std::string(value);
  } else if (EqualsNoCase(name, "Accept-Ranges")) {
    head->acceptRanges = Lower(value);
  } else if (EqualsNoCase(name, "Location")) {
    head->hasLocation = !value.empty();
  }
}

BodyDecision PlanBody(const RangeAsk& ask, const ResponseHead& head, std::optional<uint64_t> expectedTotal) {
  if (!ask.ranged) {
    // Partial content nobody asked for cannot be put anywhere.
    if (head.status == 206) return Decide(BodyPlan::kRefuse, "HTTP 206 to a request without a range");
    return Decide(BodyPlan::kFromZero);
  }
  if (head.status == 206) {
    if (!head.range) {
      return Decide(BodyPlan::kStartOver, head.contentRangeGiven ? "HTTP 206 with an unreadable Content-Range"
                                                                 : "HTTP 206 without a Content-Range");
    }
    const ContentRange& r = *head.range;
    const std::string asked = std::to_string(ask.from) + "-" + (ask.to ? std::to_string(*ask.to) : std::string());
    if (!r.total) return Decide(BodyPlan::kStartOver, "Content-Range " + RangeText(r) + " gives no length");
    const bool fits = r.first == ask.from && (ask.to ? r.last == *ask.to : r.last + 1 == *r.total);
    if (!fits) return Decide(BodyPlan::kStartOver, "Content-Range " + RangeText(r) + " for bytes " + asked);
    if (expectedTotal && *r.total != *expectedTotal) {
      return Decide(BodyPlan::kStartOver, "Content-Range " + RangeText(r) + ": the package was " +
                                              std::to_string(*expectedTotal) + " bytes long");
    }
    if (head.contentLength && *head.contentLength != r.last - r.first + 1) {
      return Decide(BodyPlan::kStartOver, "Content-Length " + std::to_string(*head.contentLength) +
                                              " for Content-Range " + RangeText(r));
    }
    // A server that ignores If-Range but honours Range would hand out bytes of another file.
    const std::string validator = head.Validator();
    if (!ask.ifRange.empty() && !validator.empty() && validator != ask.ifRange) {
      return Decide(BodyPlan::kStartOver, "the server's validator changed from " + ask.ifRange + " to " + validator);
    }
    return Decide(BodyPlan::kAppend);
  }
  // A 200 is the whole file, which a Content-Range contradicts: such a server's answers to
  // ranges are asked no more.
  if (head.status == 200 && head.contentRangeGiven) {
    return Decide(BodyPlan::kStartOver, "HTTP 200 with a Content-Range");
  }
  // The whole file: the server ignores ranges, or the file is no longer the one continued.
  if (head.status == 200) return Decide(BodyPlan::kFromZero);
  // The first request of a package takes whatever the server answers, as a request without a
  // range would: the checks of the file find an error page.
  if (ask.from == 0) return Decide(BodyPlan::kFromZero);
  if (head.status == 416) return Decide(BodyPlan::kStartOver, "HTTP 416: the server has no bytes from " +
                                                                  std::to_string(ask.from) + " on");
  if (head.status >= 500 && head.status <= 599) return Decide(BodyPlan::kRetry, "HTTP " + std::to_string(head.status));
  return Decide(BodyPlan::kRefuse, "HTTP " + std::to_string(head.status));
}
