// What an answer to a package request may be taken for, byte-range requests included. Pure
// functions; any thread.
//
// A request asks either for the whole package (no Range header), for its first bytes
// ("Range: bytes=0-31"), or for everything from an offset on ("Range: bytes=N-", with
// "If-Range: <validator>" when the server gave one). The answer's head decides what its body is:
// the bytes asked for, the whole package from its first byte (the server ignored the range, or
// the file changed: a 200), or something not to be written at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "Content-Range: bytes first-last/total". total is absent for "/*".
struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;
  std::optional<uint64_t> total;
};

// Parses the value of a Content-Range header; nullopt for anything but a satisfied byte range
// with first <= last < total.
std::optional<ContentRange> ParseContentRange(std::string_view value);

// The head of the final answer (after redirects) of one request.
struct ResponseHead {
  long status = 0;
  std::optional<ContentRange> range;         // a readable Content-Range
  bool contentRangeGiven = false;            // a Content-Range header was there, readable or not
  std::optional<uint64_t> contentLength;
  std::string etag;                          // as sent, quotes included
  std::string lastModified;
  std::string acceptRanges;                  // as sent, lower case
  bool hasLocation = false;                  // a Location header (a redirect libcurl follows)

  // The header value to send as If-Range to continue this body later: a strong ETag, else the
  // Last-Modified date; "" when the answer gave neither (a weak ETag cannot serve).
  std::string Validator() const;
  // The whole length of the package as this answer tells it (Content-Range total, or the
  // Content-Length of a 200); nullopt when it does not tell.
  std::optional<uint64_t> Total() const;
};

// What was asked for.
struct RangeAsk {
  uint64_t from = 0;                 // first byte asked for
  std::optional<uint64_t> to;        // last byte asked for, when the request is bounded
  bool ranged = false;               // a Range header was sent
  std::string ifRange;               // the If-Range validator sent, "" when none
};

enum class BodyPlan {
  kAppend,       // a 206 for exactly what was asked: its body goes at `from`
  kFromZero,     // a 200 (or, for an unranged first request, any status): the body is the file
                 // from its first byte; whatever was kept before is void
  kStartOver,    // do not take this body; ask again for the whole package without a range
  kRefuse,       // do not take this body; the server's answer cannot be used at all
  kRetry,        // do not take this body; a passing failure of the server (5xx): ask again later
};

struct BodyDecision {
  BodyPlan plan = BodyPlan::kRefuse;
  std::string why;  // for the update log and a reason, when the plan is not kAppend/kFromZero
};

// Decides what the answer head is for the request. expectedTotal: the package's length as known
// before (an earlier answer, the resume record, the manifest); an answer that names another one
// is not appended to what was kept.
BodyDecision PlanBody(const RangeAsk& ask, const ResponseHead& head, std::optional<uint64_t> expectedTotal);

// True when the header line (without its line end) is a status line ("HTTP/1.1 206 ...").
bool IsStatusLine(std::string_view line);
// Adds one header line of an answer to head (status line, Content-Range, Content-Length, ETag,
// Last-Modified, Accept-Ranges, Location; others are ignored). A status line starts a new head.
void AddHeaderLine(std::string_view line, ResponseHead* head);
