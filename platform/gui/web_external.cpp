// window.external as rules: the name matching shared by the host (C++) and the page script.
#include <cstdio>
#include <string>

#include "platform/gui/web_browser.h"

namespace gui {

namespace {

// A JavaScript string literal for UTF-16 text; every character outside plain ASCII letters and
// digits is escaped, so no text can end the literal or the script around it.
std::string JsString(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  out += "\"";
  return out;
}

}  // namespace

char16_t FoldExternalNameChar(char16_t c) {
  // Width only: "XXY" and "xxy" stay different names.
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char16_t>(c - 0xFEE0);
  if (c == 0x3000) return u' ';
  return c;
}

int ExternalDispidOfName(const WebExternalObject& object, std::u16string_view name) {
  for (const WebExternalObject::Name& rule : object.names) {
    const size_t n = rule.significant;
    if (n == 0 || name.size() < n || rule.name.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) {
      same = FoldExternalNameChar(name[i]) == FoldExternalNameChar(rule.name[i]);
    }
    if (same) return rule.dispid;
  }
  return DISPID_UNKNOWN;
}

std::string BuildExternalScript(const WebExternalObject& object) {
  std::string names = "[";
  for (const WebExternalObject::Name& rule : object.names) {
    if (names.size() > 1) names += ",";
    names += "[" + JsString(rule.name) + "," + std::to_string(rule.significant) + "," +
             std::to_string(rule.dispid) + "]";
  }
  names += "]";
  std::string values = "[";
  for (const WebExternalObject::Property& property : object.properties) {
    if (values.size() > 1) values += ",";
    values += "[" + std::to_string(property.dispid) + "," + JsString(property.value) + "]";
  }
  values += "]";

  // The same folding and matching as ExternalDispidOfName, in the page.
  return "(function () {\n"
         "  \"use strict\";\n"
         "  var names = " + names + ";\n"
         "  var values = " + values + ";\n"
         "  function fold(c) {\n"
         "    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;\n"
         "    return c === 0x3000 ? 0x20 : c;\n"
         "  }\n"
         "  function dispidOf(name) {\n"
         "    for (var i = 0; i < names.length; i++) {\n"
         "      var rule = names[i][0], n = names[i][1], same = n > 0;\n"
         "      if (name.length < n || rule.length < n) continue;\n"
         "      for (var j = 0; j < n && same; j++) same = fold(name.charCodeAt(j)) === fold(rule.charCodeAt(j));\n"
         "      if (same) return names[i][2];\n"
         "    }\n"
         "    return -1;\n"
         "  }\n"
         "  function unsupported(name) {\n"
         "    return new TypeError(\"Object doesn't support property or method '\" + name + \"'\");\n"
         "  }\n"
         "  function propertyGet(dispid) {\n"
         "    for (var i = 0; i < values.length; i++) if (values[i][0] === dispid) return String(values[i][1]);\n"
         "    return undefined;\n"
         "  }\n"
         "  var external = new Proxy(Object.create(null), {\n"
         "    get: function (t, name) {\n"
         "      if (typeof name !== \"string\") return undefined;\n"
         "      var id = dispidOf(name);\n"
         "      if (id === -1) throw unsupported(name);\n"
         "      return propertyGet(id);\n"
         "    },\n"
         "    set: function (t, name) {\n"
         "      if (typeof name !== \"string\" || dispidOf(name) === -1) throw unsupported(String(name));\n"
         "      return true;\n"
         "    },\n"
         "    has: function (t, name) { return typeof name === \"string\" && dispidOf(name) !== -1; },\n"
         "    deleteProperty: function () { return false; },\n"
         "    defineProperty: function () { return false; },\n"
         "    ownKeys: function () { return []; },\n"
         "    getOwnPropertyDescriptor: function () { return undefined; },\n"
         "    getPrototypeOf: function () { return null; },\n"
         "    setPrototypeOf: function () { return false; }\n"
         "  });\n"
         "  Object.defineProperty(window, \"external\", { value: external, writable: false,\n"
         "                                               configurable: false, enumerable: true });\n"
         "})();\n";
}

}  // namespace gui
