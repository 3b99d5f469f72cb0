// CImpIDispatch: the object page scripts see as window.external.
//
// It answers two questions. GetIDsOfNames: a name whose first three characters equal those of
// "xxyyzz" (character width ignored, letter case not: "XXY" is unknown) has dispid 12345; any other name, and every name
// shorter than three characters, is unknown (-1) and makes the call fail with
// DISP_E_UNKNOWNNAME, the other names still being answered. Invoke: dispid 12345 read as a
// property gives a new text "Wibble"; every call succeeds, whatever the dispid, and gives
// nothing else. The browser control takes these rules to the page as data (ExternalObject);
// see platform/gui/web_browser.h for how they look to a script.
//
// One object per program, made at start-up and owned by the application object.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/web_browser.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);

// Invoke flags.
constexpr unsigned DISPATCH_METHOD = 0x1;
constexpr unsigned DISPATCH_PROPERTYGET = 0x2;
constexpr unsigned DISPATCH_PROPERTYPUT = 0x4;

class CImpIDispatch {
 public:
  static constexpr int kDispidWibble = 12345;

  CImpIDispatch();

  // One dispid per name, in order (-1 for an unknown one); S_OK when all are known.
  HRESULT GetIDsOfNames(const std::vector<std::u16string>& names, unsigned lcid, std::vector<int>* dispids) const;
  // pVarResult receives "Wibble" for a property-get of 12345 when given; always S_OK.
  HRESULT Invoke(int dispid, unsigned flags, std::optional<std::u16string>* pVarResult) const;

  // The same rules as data for the browser control.
  const gui::WebExternalObject& ExternalObject() const { return m_object; }

 private:
  gui::WebExternalObject m_object;
};
