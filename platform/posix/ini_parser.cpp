/*
 * Decodes a settings file's bytes to UTF-16 and finds one key's value in that text. DecodeIniText
 * settles the encoding once from a leading byte-order mark. FindIniValue then walks the text line
 * by line, moving through three states: before the wanted section, inside it, and past it. Small
 * helpers trim blanks and compare names with case folded for ASCII letters only.
 */
#include "platform/posix/ini_parser.h"


#include "platform/text.h"

namespace plat::posix {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only A to Z fold, so "É" and "é" stay different names, while "opts" and "OPTS" are equal.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::u16string DecodeIniText(std::string_view bytes, unsigned ansiCodePage) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Units are little-endian pairs, so bytes 41 00 give u'A'. The condition i + 1 < size drops an
    // odd last byte: five bytes give the mark and one unit.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToWide(bytes.substr(3));
  return CodePageToWide(ansiCodePage, bytes);
}

std::optional<std::u16string> FindIniValue(std::u16string_view text, std::u16string_view section,
                                           std::u16string_view key) {
  section = Trim(section);
  key = Trim(key);
  enum class State { Before, Inside, After } state = State::Before;
  size_t pos = 0;
  while (pos < text.size() && state != State::After) {
    // CR and LF each end a line. A CRLF pair therefore yields an empty line between them, which
    // the empty-line check skips.
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    // A ';' counts as a comment only as the first character after trimming. Later in a line it
    // stays part of the value.
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      // Only the first section with this name is searched.
      if (state == State::Inside) {
        state = State::After;
        break;
      }
      size_t close = line.find(u']');
      // Without ']' the name runs to the line's end, so "[Opts" still matches section "Opts". Text
      // after ']' is ignored: "[ Opts ]x" gives " Opts ", which then trims to "Opts".
      std::u16string_view name = line.substr(1, close == std::u16string_view::npos ? line.npos : close - 1);
      if (NamesEqual(Trim(name), section)) state = State::Inside;
      continue;
    }
    if (state != State::Inside) continue;
    size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    if (!NamesEqual(Trim(line.substr(0, eq)), key)) continue;
    std::u16string_view value = Trim(line.substr(eq + 1));
    // Quotes come off only when the same character opens and closes the value, so 'a" is returned
    // as written.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // Returning at once makes the first matching key in the section win over later duplicates.
    return std::u16string(value);
  }
  return std::nullopt;
}

}  // namespace plat::posix
