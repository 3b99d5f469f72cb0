// The scan follows TinyXML 2.6.2's parser step by step (TiXmlDocument::Parse, TiXmlNode::Identify,
// TiXmlElement::Parse and ReadValue, TiXmlAttribute::Parse, TiXmlText::Parse, TiXmlComment,
// TiXmlUnknown and TiXmlDeclaration::Parse, ReadText, GetChar and GetEntity), keeping the
// elements being read on a list instead of on the stack. Where TinyXML gives up (a null
// position), so does the scan. Only positions are followed; texts are not kept, except the
// "encoding" of a declaration, which decides whether the rest is read as UTF-8.
#include "loader/update/xml_nesting.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Encoding { Unknown, Utf8, Legacy };

enum class NodeKind { None, Declaration, Comment, Cdata, Unknown, Element };

// TinyXML's character classes in the C locale.
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Every byte from 127 up counts as a letter.
bool IsAlpha(unsigned char c) { return c >= 127 || IsAsciiLetter(c); }
bool IsAlphaNum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes of the UTF-8 character that starts with this byte, as TinyXML's table has them.
int Utf8Step(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

const char* SkipWhiteSpace(const char* p, Encoding encoding) {
  if (p == nullptr || *p == '\0') return nullptr;
  if (encoding == Encoding::Utf8) {
    while (*p != '\0') {
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      // Byte order marks and the two non-characters EF BF BE, EF BF BF are skipped too.
      if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
        p += 3;
        continue;
      }
      if (!IsWhiteSpace(*p)) break;
      ++p;
    }
  } else {
    while (*p != '\0' && IsWhiteSpace(*p)) ++p;
  }
  return p;
}

// True when the text at p begins with tag.
bool StringEqual(const char* p, const char* tag, bool ignoreCase) {
  if (p == nullptr || *p == '\0') return false;
  while (*p != '\0' && *tag != '\0' && (ignoreCase ? AsciiLower(*p) == AsciiLower(*tag) : *p == *tag)) {
    ++p;
    ++tag;
  }
  return *tag == '\0';
}

const char* ReadName(const char* p) {
  if (p == nullptr || *p == '\0' || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
  while (*p != '\0' && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':')) {
    ++p;
  }
  return p;
}

// A character reference or one of the five named entities at p ('&'); the position after it,
// null for a malformed numeric reference. Numeric references run to the first ';' and need
// only hexadecimal (decimal) digits after the last 'x' ('#') before it. The decoded character
// goes to value outside UTF-8 documents (where a declaration's encoding can still be read).
const char* GetEntity(const char* p, Encoding encoding, std::string* value) {
  if (p[1] == '#' && p[2] != '\0') {
    const bool hex = p[2] == 'x';
    if (hex && p[3] == '\0') return nullptr;
    const char* q = std::strchr(p + (hex ? 3 : 2), ';');
    if (q == nullptr) return nullptr;
    const char* end = q;
    unsigned long ucs = 0;
    unsigned mult = 1;
    for (--q; *q != (hex ? 'x' : '#'); --q) {
      unsigned digit = 0;
      if (*q >= '0' && *q <= '9') digit = static_cast<unsigned>(*q - '0');
      else if (hex && *q >= 'a' && *q <= 'f') digit = static_cast<unsigned>(*q - 'a' + 10);
      else if (hex && *q >= 'A' && *q <= 'F') digit = static_cast<unsigned>(*q - 'A' + 10);
      else return nullptr;
      ucs += mult * digit;
      mult *= hex ? 16 : 10;
    }
    if (value != nullptr && encoding != Encoding::Utf8) value->push_back(static_cast<char>(ucs));
    return end + 1;
  }
  static const struct {
    const char* text;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : kEntities) {
    const size_t n = std::strlen(e.text);
    if (std::strncmp(e.text, p, n) == 0) {
      if (value != nullptr) value->push_back(e.value);
      return p + n;
    }
  }
  return p + 1;  // an unknown '&' is dropped
}

// One character of text: a whole UTF-8 sequence in UTF-8 documents (stepped over without looking
// at its bytes), an entity, or one byte.
const char* GetChar(const char* p, Encoding encoding, std::string* value) {
  const int length = encoding == Encoding::Utf8 ? Utf8Step(static_cast<unsigned char>(*p)) : 1;
  if (length == 1) {
    if (*p == '&') return GetEntity(p, encoding, value);
    if (value != nullptr) value->push_back(*p);
    return p + 1;
  }
  if (value != nullptr) {
    for (int i = 0; p[i] != '\0' && i < length; ++i) value->push_back(p[i]);
  }
  return p + length;
}

// Text up to endTag; the position after endTag (after the end of the text when there is none).
const char* ReadText(const char* p, const char* endTag, Encoding encoding, std::string* value) {
  while (p != nullptr && *p != '\0' && !StringEqual(p, endTag, false)) p = GetChar(p, encoding, value);
  if (p != nullptr) p += std::strlen(endTag);
  return p;
}

const char* ParseAttribute(const char* p, Encoding encoding, std::string* name, std::string* value) {
  p = SkipWhiteSpace(p, encoding);
  if (p == nullptr || *p == '\0') return nullptr;
  const char* start = p;
  p = ReadName(p);
  if (p == nullptr || *p == '\0') return nullptr;
  name->assign(start, p);
  p = SkipWhiteSpace(p, encoding);
  if (p == nullptr || *p == '\0' || *p != '=') return nullptr;
  p = SkipWhiteSpace(p + 1, encoding);
  if (p == nullptr || *p == '\0') return nullptr;
  if (*p == '\'') return ReadText(p + 1, "'", encoding, value);
  if (*p == '"') return ReadText(p + 1, "\"", encoding, value);
  while (*p != '\0' && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    value->push_back(*p);
    ++p;
  }
  return p;
}

NodeKind Identify(const char* p, Encoding encoding) {
  p = SkipWhiteSpace(p, encoding);
  if (p == nullptr || *p != '<') return NodeKind::None;
  if (StringEqual(p, "<?xml", true)) return NodeKind::Declaration;
  if (StringEqual(p, "<!--", false)) return NodeKind::Comment;
  if (StringEqual(p, "<![CDATA[", false)) return NodeKind::Cdata;
  if (StringEqual(p, "<!", false)) return NodeKind::Unknown;
  if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_') return NodeKind::Element;
  return NodeKind::Unknown;
}

const char* ParseDeclaration(const char* p, Encoding encoding, std::string* declaredEncoding) {
  p = SkipWhiteSpace(p, encoding);
  if (p == nullptr || !StringEqual(p, "<?xml", true)) return nullptr;
  p += 5;
  while (p != nullptr && *p != '\0') {
    if (*p == '>') return p + 1;
    p = SkipWhiteSpace(p, encoding);
    std::string name, value;
    if (StringEqual(p, "version", true) || StringEqual(p, "standalone", true)) {
      p = ParseAttribute(p, encoding, &name, &value);
    } else if (StringEqual(p, "encoding", true)) {
      p = ParseAttribute(p, encoding, &name, &value);
      *declaredEncoding = value;
    } else {
      while (p != nullptr && *p != '\0' && *p != '>' && !IsWhiteSpace(*p)) ++p;
    }
  }
  return nullptr;
}

// Comments, CDATA sections, declarations inside elements and other "<!" and "<?" nodes.
const char* ParseLeaf(NodeKind kind, const char* p, Encoding encoding) {
  switch (kind) {
    case NodeKind::Comment:
      // Byte by byte: no references and no UTF-8 steps inside a comment.
      p = SkipWhiteSpace(p, encoding) + 4;
      while (*p != '\0' && !StringEqual(p, "-->", false)) ++p;
      return *p != '\0' ? p + 3 : p;
    case NodeKind::Cdata:
      // The section's bytes are not characters: no UTF-8 steps, no entities.
      p += 9;
      while (*p != '\0' && !StringEqual(p, "]]>", false)) ++p;
      return p + 3;
    case NodeKind::Declaration: {
      std::string ignored;
      return ParseDeclaration(p, encoding, &ignored);
    }
    case NodeKind::Unknown:
      p = SkipWhiteSpace(p, encoding);
      if (p == nullptr || *p != '<') return nullptr;
      ++p;
      while (*p != '\0' && *p != '>') ++p;
      return *p == '>' ? p + 1 : p;
    case NodeKind::None:
    case NodeKind::Element:
      break;
  }
  return nullptr;
}

// One element at p, with everything inside it; the position after its end tag, null where
// TinyXML fails. *deepest grows to the deepest nesting seen; past limit the scan stops (null).
const char* ParseElement(const char* p, Encoding encoding, size_t limit, size_t* deepest) {
  std::vector<std::string> open;  // the elements whose content is being read, outermost first
  const char* withWhiteSpace = nullptr;
  bool atStartTag = true;
  for (;;) {
    if (atStartTag) {
      atStartTag = false;
      const size_t depth = open.size() + 1;
      if (depth > *deepest) *deepest = depth;
      if (depth > limit) return nullptr;
      p = SkipWhiteSpace(p, encoding);
      if (p == nullptr || *p != '<') return nullptr;
      p = SkipWhiteSpace(p + 1, encoding);
      const char* nameStart = p;
      p = ReadName(p);
      if (p == nullptr || *p == '\0') return nullptr;
      const std::string name(nameStart, p);
      std::set<std::string> attributes;
      bool empty = false;
      for (;;) {
        p = SkipWhiteSpace(p, encoding);
        if (p == nullptr || *p == '\0') return nullptr;
        if (*p == '/') {
          if (p[1] != '>') return nullptr;
          p += 2;
          empty = true;
          break;
        }
        if (*p == '>') {
          ++p;
          break;
        }
        std::string attribute, value;
        p = ParseAttribute(p, encoding, &attribute, &value);
        if (p == nullptr || *p == '\0') return nullptr;
        if (!attributes.insert(attribute).second) return nullptr;  // a repeated attribute fails
      }
      if (empty && open.empty()) return p;
      if (!empty) open.push_back(name);
      withWhiteSpace = p;
      p = SkipWhiteSpace(p, encoding);
    }
    // The content of open.back(), up to its end tag.
    if (p == nullptr || *p == '\0') return nullptr;
    if (*p != '<') {
      // Text, read from before the white space that was skipped.
      const char* after = ReadText(withWhiteSpace, "<", encoding, nullptr);
      p = after != nullptr && *after != '\0' ? after - 1 : nullptr;
    } else if (StringEqual(p, "</", false)) {
      const std::string endTag = "</" + open.back();
      if (!StringEqual(p, endTag.c_str(), false)) return nullptr;
      p = SkipWhiteSpace(p + endTag.size(), encoding);
      if (p == nullptr || *p != '>') return nullptr;
      ++p;
      open.pop_back();
      if (open.empty()) return p;
    } else {
      const NodeKind kind = Identify(p, encoding);
      if (kind == NodeKind::Element) {
        atStartTag = true;
        continue;
      }
      p = ParseLeaf(kind, p, encoding);
    }
    withWhiteSpace = p;
    p = SkipWhiteSpace(p, encoding);
  }
}

Encoding DeclaredEncoding(const std::string& value) {
  if (value.empty() || StringEqual(value.c_str(), "UTF-8", true) || StringEqual(value.c_str(), "UTF8", true)) {
    return Encoding::Utf8;
  }
  return Encoding::Legacy;
}

}  // namespace

size_t DeepestXmlNesting(const char* text, size_t limit) {
  size_t deepest = 0;
  const char* p = text;
  if (p == nullptr || *p == '\0') return 0;
  Encoding encoding = Encoding::Unknown;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) encoding = Encoding::Utf8;
  p = SkipWhiteSpace(p, encoding);
  while (p != nullptr && *p != '\0') {
    const NodeKind kind = Identify(p, encoding);
    if (kind == NodeKind::None) break;  // text at the top level ends the document
    if (kind == NodeKind::Element) {
      p = ParseElement(p, encoding, limit, &deepest);
      if (deepest > limit) return deepest;
    } else if (kind == NodeKind::Declaration) {
      std::string declared;
      p = ParseDeclaration(p, encoding, &declared);
      // The first declaration of a document without a byte order mark sets its encoding.
      if (encoding == Encoding::Unknown) encoding = DeclaredEncoding(declared);
    } else {
      p = ParseLeaf(kind, p, encoding);
    }
    p = SkipWhiteSpace(p, encoding);
  }
  return deepest;
}
