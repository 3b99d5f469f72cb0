// version.xml reader: documents as a hostile or careless server might send them, and the file
// readers over real files in both path forms.

#include "loader/update/version_manifest.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <vector>

#include "loader/update/version_text.h"
#include "loader/update/xml_nesting.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

namespace {

VersionManifest Record(uint32_t test, uint32_t stop, uint32_t inc, bool check, std::string tok) {
  VersionManifest m;
  m.testVersionCode = test;
  m.testStopVersionCode = stop;
  m.incVersionCode = inc;
  m.buldleCheck = check;
  m.buldleTok = std::move(tok);
  return m;
}

// A record full of values that no case produces: every read must start by clearing it.
VersionManifest Stale() { return Record(77, 78, 79, true, "stale"); }

void ExpectRecord(const VersionManifest& actual, const VersionManifest& expected) {
  EXPECT_EQ(actual.testVersionCode, expected.testVersionCode);
  EXPECT_EQ(actual.testStopVersionCode, expected.testStopVersionCode);
  EXPECT_EQ(actual.incVersionCode, expected.incVersionCode);
  EXPECT_EQ(actual.buldleCheck, expected.buldleCheck);
  EXPECT_EQ(actual.buldleTok, expected.buldleTok);
}

std::string Package(const std::string& inner) { return "<update><package>" + inner + "</package></update>"; }

struct DocumentCase {
  const char* name;
  std::string document;
  uint32_t code;
  VersionManifest record;
};

TEST(VersionManifestTest, DocumentTable) {
  const VersionManifest cleared;
  const std::vector<DocumentCase> cases = {
      {"every element",
       Package("<bundleVersionCode>12</bundleVersionCode><testVersionCode>14</testVersionCode>"
               "<testStopVersionCode>13</testStopVersionCode><incVersionCode>12</incVersionCode>"
               "<buldleTok>9e107d9d372bb6826bd81d3542a419d6</buldleTok><buldleCheck>true</buldleCheck>"),
       12, Record(14, 13, 12, true, "9e107d9d372bb6826bd81d3542a419d6")},
      {"byte-order mark, declaration, comment, CR LF, attributes",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- packer -->\r\n"
       "<update kind=\"full\">\r\n <package id=\"1\">\r\n  <bundleVersionCode>7</bundleVersionCode>\r\n"
       "  <incVersionCode>7</incVersionCode>\r\n </package>\r\n</update>\r\n",
       7, Record(0, 0, 7, false, "")},
      {"another top-level element before update",
       "<meta/>" + Package("<bundleVersionCode>3</bundleVersionCode>"), 3, cleared},
      {"update without package", "<update><pkg><bundleVersionCode>5</bundleVersionCode></pkg></update>", 0,
       cleared},
      {"only the first package is read",
       "<update><package><testVersionCode>4</testVersionCode></package>"
       "<package><bundleVersionCode>5</bundleVersionCode></package></update>",
       0, cleared},
      {"no bundleVersionCode", Package("<testVersionCode>4</testVersionCode>"), 0, cleared},
      {"element names are case-sensitive", "<Update><package><bundleVersionCode>5</bundleVersionCode></package></Update>",
       0, cleared},
      {"digits followed by letters", Package("<bundleVersionCode>12abc</bundleVersionCode>"), 12, cleared},
      {"letters only", Package("<bundleVersionCode>abc</bundleVersionCode><testVersionCode>9</testVersionCode>"), 0,
       Record(9, 0, 0, false, "")},
      {"minus one is the largest code",
       Package("<bundleVersionCode>-1</bundleVersionCode><testStopVersionCode>-2</testStopVersionCode>"),
       0xFFFFFFFFu, Record(0, 0xFFFFFFFEu, 0, false, "")},
      {"blanks and sign before the digits", Package("<bundleVersionCode>\n  +42\n</bundleVersionCode>"), 42, cleared},
      {"empty code element", Package("<bundleVersionCode></bundleVersionCode>"), 0, cleared},
      {"code element holding an element", Package("<bundleVersionCode><v>5</v></bundleVersionCode>"), 0, cleared},
      {"nested element or comment first: absent",
       Package("<bundleVersionCode>2</bundleVersionCode><testVersionCode><v>9</v></testVersionCode>"
               "<incVersionCode><!-- next -->3</incVersionCode><testStopVersionCode/>"),
       2, cleared},
      {"token kept as written, blanks included",
       Package("<bundleVersionCode>2</bundleVersionCode><buldleTok> ab  c </buldleTok>"), 2,
       Record(0, 0, 0, false, " ab  c ")},
      {"token in the ANSI code page, no declaration",
       Package("<bundleVersionCode>2</bundleVersionCode><buldleTok>\xD5\xE2</buldleTok>"), 2,
       Record(0, 0, 0, false, "\xD5\xE2")},
      {"details read after a code of 0", Package("<bundleVersionCode>0</bundleVersionCode><incVersionCode>1</incVersionCode>"),
       0, Record(0, 0, 1, false, "")},
      {"unclosed update", "<update><package><bundleVersionCode>5</bundleVersionCode></package>", 0, cleared},
      {"mismatched end tag", Package("<bundleVersionCode>5</bundleVersion>"), 0, cleared},
      // The parser must stop at the end of the document, not step over it.
      {"cut-off UTF-8 sequence at the end", "\xEF\xBB\xBF<update><package><bundleVersionCode>5\xE4", 0, cleared},
      {"cut-off UTF-8 sequence before a NUL byte",
       std::string("\xEF\xBB\xBF<update><package><bundleVersionCode>5\xE4") + '\0' + '\0' +
           "9</bundleVersionCode></package></update>",
       0, cleared},
      {"empty file", "", 0, cleared},
      {"not XML", "HTTP/1.1 404 Not Found", 0, cleared},
      {"HTML error page", "<html><body><h1>404 Not Found</h1></body></html>", 0, cleared},
      {"NUL byte ends the text", std::string("<update><package><bundleVersionCode>5") + '\0' +
                                     "</bundleVersionCode></package></update>",
       0, cleared},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    VersionManifest record = Stale();
    EXPECT_EQ(ParseVersionManifestBytes(c.document, &record), c.code);
    ExpectRecord(record, c.record);
    // The code does not depend on whether details were asked for.
    EXPECT_EQ(ParseVersionManifestBytes(c.document, nullptr), c.code);
  }
}

TEST(VersionManifestTest, BundleCheckIsExactlyTrue) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"true", true}, {"True", false}, {"TRUE", false}, {" true", false},
      {"true ", false}, {"1", false}, {"yes", false}, {"<![CDATA[true]]>", true},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    VersionManifest record = Stale();
    ASSERT_EQ(ParseVersionManifestBytes(Package("<bundleVersionCode>1</bundleVersionCode><buldleCheck>" + text +
                                                "</buldleCheck>"),
                                        &record),
              1u);
    EXPECT_EQ(record.buldleCheck, expected);
  }
}

TEST(VersionManifestTest, VersionTextLikeAtoi) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"", 0},
      {"0012", 12},
      {" \t\r\n\v\f7", 7},
      {"-0", 0},
      {"+", 0},
      {"- 5", 0},
      {"1 2", 1},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483647u},                   // saturates
      {"99999999999999999999999", 2147483647u},      // no overflow on long digit runs
      {"-2147483648", 0x80000000u},
      {"-2147483649", 0x80000000u},
      {"-1", 0xFFFFFFFFu},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(VersionCodeFromText(text), expected);
  }
}

// A hostile server's manifest nests elements tens of thousands deep, which would exhaust the
// stack of a recursive parser: it must be refused, not crash.
TEST(VersionManifestTest, HostileDocumentsAreRefused) {
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string inner;
    for (int i = 0; i < depth; ++i) inner += open;
    for (int i = 0; i < depth; ++i) inner += close;
    return Package("<bundleVersionCode>5</bundleVersionCode>" + inner);
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"40000 nested elements", nested(40000, "<a>", "</a>")},
      {"100000 nested elements", nested(100000, "<a>", "</a>")},
      {"1100 nested elements", nested(1100, "<a>", "</a>")},
      {"300 nested elements", nested(300, "<a>", "</a>")},
      // End tags hidden where the parser does not see them must not hide the depth either: in
      // attribute values, inside a character reference that runs to the next ';', and behind a
      // UTF-8 lead byte (which the parser steps over with the two bytes after it).
      {"nesting with attributes holding end tags", nested(40000, "<a x=\"</a>\">", "</a>")},
      {"nesting with multi-byte names", nested(40000, "<\xE4\xB8\x80>", "</\xE4\xB8\x80>")},
      {"end tags inside character references", nested(40000, "<a>&#x</a>x1;", "</a>")},
      {"end tags inside decimal references", nested(40000, "<a>&#</a>#1;", "</a>")},
      {"end tags behind UTF-8 lead bytes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nested(40000, "<a>\xE3</a>", "</a>")},
      {"end tags behind UTF-8 lead bytes after a byte order mark",
       "\xEF\xBB\xBF" + nested(40000, "<a>\xF0</a>", "</a>")},
      {"comment ends inside character references", nested(40000, "<a><!-- &#x --><b>x1; -->", "</a>")},
      {"over 1 MiB", Package("<bundleVersionCode>5</bundleVersionCode><!--" + std::string(1024 * 1024, 'x') + "-->")},
  };
  for (const auto& [name, document] : cases) {
    SCOPED_TRACE(name);
    VersionManifest record = Stale();
    EXPECT_EQ(ParseVersionManifestBytes(document, &record), 0u);
    ExpectRecord(record, VersionManifest{});
  }
}

// What the limits are about is depth and size, not how many elements a manifest holds: one that
// also lists the package's files or carries a release note must work, whatever its comments and
// CDATA sections hold.
TEST(VersionManifestTest, ManifestsWithFileListsAndNotesParse) {
  std::string files = "<files>";
  for (int i = 0; i < 5000; ++i) {
    files += "<file name=\"vorbek_Data/data" + std::to_string(i) + ".bin\" size=\"" + std::to_string(i * 17) + "\"/>";
  }
  files += "</files>";
  std::string tags;
  for (int i = 0; i < 3000; ++i) tags += "<li><b>fix " + std::to_string(i) + "</b></li>";
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"5000 file entries", Package("<bundleVersionCode>31</bundleVersionCode>" + files)},
      {"release note in CDATA", Package("<note><![CDATA[" + tags + "]]></note><bundleVersionCode>31</bundleVersionCode>")},
      {"commented-out history", "<!--" + tags + "-->" + Package("<bundleVersionCode>31</bundleVersionCode><!--" + tags + "-->")},
      {"file list in a UTF-8 document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                             Package(files + "<bundleVersionCode>31</bundleVersionCode>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseVersionManifestBytes(c.document, nullptr), 31u);
  }
}

// The limits sit far above anything a real server sends.
TEST(VersionManifestTest, LargeOrdinaryDocumentsStillParse) {
  std::string siblings;
  for (int i = 0; i < 1000; ++i) siblings += "<file name=\"data" + std::to_string(i) + ".bin\"/>";
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "<n>";
  for (int i = 0; i < 200; ++i) nested += "</n>";
  const std::string padded = Package("<bundleVersionCode>9</bundleVersionCode><!--" +
                                     std::string(1000 * 1000, 'x') + "-->");
  EXPECT_EQ(ParseVersionManifestBytes(Package(siblings + "<bundleVersionCode>8</bundleVersionCode>"), nullptr), 8u);
  EXPECT_EQ(ParseVersionManifestBytes(Package(nested + "<bundleVersionCode>7</bundleVersionCode>"), nullptr), 7u);
  EXPECT_EQ(ParseVersionManifestBytes(padded, nullptr), 9u);
}

// The depth scan follows TinyXML's own reading. Checked against TinyXML itself on documents
// built from the pieces where the two could part (quotes, references, UTF-8 lead bytes,
// comments, CDATA, declarations, other "<!" and "<?" nodes, end tags with blanks, repeated
// attributes): the deepest nesting of TinyXML's tree (elements are kept even when the parse
// fails after them) must be what the scan says, never more.
size_t TreeDepth(const TiXmlNode* root) {
  size_t deepest = 0;
  std::vector<std::pair<const TiXmlNode*, size_t>> todo = {{root, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (depth > deepest) deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      todo.push_back({child, depth + (child->ToElement() != nullptr ? 1 : 0)});
    }
  }
  return deepest;
}

TEST(XmlNestingTest, AgreesWithTinyXmlOnTrickyDocuments) {
  const char* const pieces[] = {
      "<a>", "</a>", "<b x='1'>", "</b>", "<c/>", "<a x=\"</a>\">", "<a y=z>", "<a y=z/>", "<a y=z\"/>",
      "<a x='1' x='2'>", "</a >", "<_u>", "</_u>", "<\xE4\xB8\x80>", "</\xE4\xB8\x80>", "<!-- ", " -->", "-->",
      "<![CDATA[", "]]>", "]]", "&#x", "x1;", "&#", "#12;", ";", "&amp;", "&lt;", "&", "\xE3", "\xF0", "\xC3",
      "\xEF\xBB\xBF", "<?xml version='1.0' encoding='UTF-8'?>", "<?xml encoding=\"gbk\"?>", "<?xml?>",
      "<!DOCTYPE x>", "<?pi ?>", "<!x", " ", "\n", "text", "<", ">", "'", "\"", "/", "=", "< a>", "<1>", "</",
  };
  const size_t count = sizeof(pieces) / sizeof(pieces[0]);
  TiXmlBase::SetCondenseWhiteSpace(false);  // as the reader parses
  std::mt19937 random(20240613);
  for (int i = 0; i < 20000; ++i) {
    std::string document;
    const int length = 3 + static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) document += pieces[random() % count];
    if (random() % 3 == 0) document = "<update><package>" + document;
    const std::string padded = document + std::string(kXmlNestingPadding, '\0');
    TiXmlDocument parsed;
    parsed.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    ASSERT_EQ(DeepestXmlNesting(padded.c_str(), 1000), TreeDepth(&parsed)) << ::testing::PrintToString(document);
  }
}

class VersionManifestFileTest : public ::testing::Test {
 protected:
  plat::PosixPlatform platform_{plat::MachineConfig::FromEnvironment()};
  TempDir dir_;
};

TEST_F(VersionManifestFileTest, ReadsNarrowAndWidePaths) {
  const std::string document =
      Package("<bundleVersionCode>21</bundleVersionCode><incVersionCode>21</incVersionCode><buldleTok>t</buldleTok>");
  // A folder name outside ASCII exercises the conversion of both path forms.
  const std::string host = dir_.Sub("\xE7\x89\x88\xE6\x9C\xAC/version.xml");
  ASSERT_TRUE(WriteHostFile(host, document));

  VersionManifest narrow = Stale();
  EXPECT_EQ(ParseVersionManifest(platform_, platform_.FromHostPathA(host), &narrow), 21u);
  ExpectRecord(narrow, Record(0, 0, 21, false, "t"));

  VersionManifest wide = Stale();
  EXPECT_EQ(ParseVersionManifest(platform_, platform_.FromHostPathW(host), &wide), 21u);
  ExpectRecord(wide, Record(0, 0, 21, false, "t"));
}

TEST_F(VersionManifestFileTest, UnreadableFilesGiveZeroAndAClearedRecord) {
  const std::string good = Package("<bundleVersionCode>5</bundleVersionCode><incVersionCode>5</incVersionCode>");
  ASSERT_TRUE(WriteHostFile(dir_.Sub("folder/version.xml"), good));
  ASSERT_TRUE(WriteHostFile(dir_.Sub("big.xml"), good + "<!--" + std::string(1024 * 1024, ' ') + "-->"));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"missing file", dir_.Sub("missing.xml")},
      {"missing folder", dir_.Sub("nowhere/version.xml")},
      {"a directory", dir_.Sub("folder")},
      {"larger than 1 MiB", dir_.Sub("big.xml")},
  };
  for (const auto& [name, host] : cases) {
    SCOPED_TRACE(name);
    VersionManifest narrow = Stale();
    EXPECT_EQ(ParseVersionManifest(platform_, platform_.FromHostPathA(host), &narrow), 0u);
    ExpectRecord(narrow, VersionManifest{});
    VersionManifest wide = Stale();
    EXPECT_EQ(ParseVersionManifest(platform_, platform_.FromHostPathW(host), &wide), 0u);
    ExpectRecord(wide, VersionManifest{});
  }
}

}  // namespace
