/*
 * Turns a PartialRecord into a four-line text and back, and keeps that text in a file.
 * FormatPartialRecord writes the fixed first line, then the address, validator and size lines,
 * each ending in a line feed. ParsePartialRecord accepts only exactly that shape.
 * WritePartialRecord writes a sibling file ending in ".new", moves it onto the path, and deletes
 * it when any step fails. ReadPartialRecord reads at most one byte past the size cap and passes
 * the text to the parser.
 */
#include "loader/update/partial_record.h"

#include "loader/update/decimal_text.h"

#include <vector>

namespace {

constexpr std::string_view kFirstLine = "vorbek partial package 1";
// An address of 127 characters and a validator of a few dozen: far below this.
constexpr size_t kMaxRecordBytes = 4096;

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// "name value" -> value, when the line starts with name and one blank.
std::optional<std::string_view> Field(std::string_view line, std::string_view name) {
  // Example: "size 12" with name "size" is 7 characters, longer than 5; the prefix matches and
  // character 4 is a blank, so the result is "12". The <= test also rejects "size " with nothing
  // after it, so a parsed value is never empty.
  if (line.size() <= name.size() + 1 || line.substr(0, name.size()) != name || line[name.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(name.size() + 1);
}

}  // namespace

std::string FormatPartialRecord(const PartialRecord& record) {
  return std::string(kFirstLine) + "\naddress " + record.address + "\nvalidator " + record.validator + "\nsize " +
         std::to_string(record.size) + "\n";
}

std::optional<PartialRecord> ParsePartialRecord(std::string_view text) {
  std::vector<std::string_view> lines;
  // Text that does not end in a line feed is refused whole. Empty text gives no lines and fails
  // the count check below.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends with a line feed
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 4 || lines[0] != kFirstLine) return std::nullopt;
  const auto address = Field(lines[1], "address");
  const auto validator = Field(lines[2], "validator");
  const auto size = Field(lines[3], "size");
  if (!address || !validator || !size) return std::nullopt;
  // Lines were split at each '\n', so what this can still find is a '\r', as in a file with CRLF
  // endings.
  if (HasLineBreak(*address) || HasLineBreak(*validator)) return std::nullopt;
  const std::optional<uint64_t> value = ParseDecimal(*size);
  if (!value || *value == 0) return std::nullopt;
  return PartialRecord{std::string(*address), std::string(*validator), *value};
}

bool WritePartialRecord(plat::IPlatform& platform, const RunPath& path, const PartialRecord& record) {
  // Refuses values the parser would reject: a line break would shift the lines, and an empty
  // validator fails Field.
  if (HasLineBreak(record.address) || HasLineBreak(record.validator) || record.validator.empty()) return false;
  const RunPath temp = path.Plus(".new");
  plat::File file = temp.Open(platform, plat::OpenMode::WriteTruncate);
  if (!file.IsOpen()) return false;
  const std::string text = FormatPartialRecord(record);
  const bool written = file.Write(text.data(), text.size());
  // Close runs even after a failed write, so the handle is released before the temporary file is
  // deleted.
  const bool closed = file.Close();
  if (!written || !closed || !temp.MoveTo(platform, path)) {
    temp.Delete(platform);
    return false;
  }
  return true;
}

std::optional<PartialRecord> ReadPartialRecord(plat::IPlatform& platform, const RunPath& path) {
  plat::File file = path.Open(platform, plat::OpenMode::Read);
  if (!file.IsOpen()) return std::nullopt;
  // One byte more than the cap, so a larger file shows as used == 4097 and is refused instead of
  // being cut to a record-sized prefix.
  std::string text(kMaxRecordBytes + 1, '\0');
  size_t used = 0;
  // Read may return fewer bytes than asked, so it is called until end of file or a full buffer.
  while (used < text.size()) {
    const int64_t n = file.Read(text.data() + used, text.size() - used);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > kMaxRecordBytes) return std::nullopt;
  text.resize(used);
  return ParsePartialRecord(text);
}
