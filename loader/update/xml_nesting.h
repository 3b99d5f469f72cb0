// How deep TinyXML's parser nests on a text, found without running it.
//
// TinyXML parses (and later frees) nested elements recursively, one chain of stack frames per
// level, so a hostile manifest nested tens of thousands deep would exhaust the stack. This scan
// follows TinyXML's own reading of the text (elements, end tags, attributes with their quotes,
// text with its character references and, in UTF-8 documents, its multi-byte steps, comments,
// CDATA sections, declarations and other "<!...>" and "<?...>" nodes) with a counter instead of
// recursion, stops where TinyXML stops, and reports the deepest element nesting reached on the
// way. Comments, CDATA and attribute values therefore cost nothing, however many tags they hold.
//
// text must end with at least kXmlNestingPadding NUL bytes after its content (TinyXML steps over
// a cut-off multi-byte sequence and an end marker without looking). TinyXML's character tests
// (isspace, isalpha) must read ASCII only while the text is parsed: the caller parses in the C
// locale. Pure; any thread.
#pragma once

#include <cstddef>

inline constexpr size_t kXmlNestingPadding = 8;

// The deepest element nesting TinyXML reaches on the NUL-terminated text; the scan gives up as
// soon as it passes limit and returns a value above limit.
size_t DeepestXmlNesting(const char* text, size_t limit);
