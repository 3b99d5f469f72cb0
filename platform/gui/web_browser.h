// The browser control of the window layer: a web engine (WebKitGTK) in a child control.
//
// CWebBrowserWnd is a child control (wnd.h) whose native widget is the web view. What the
// Windows host learns through its document-host interface it learns here from an
// IWebBrowserHost given at creation (context menu, border and scroll-bar flags, accelerator
// keys, the window.external object); what the control's event sink receives arrives through an
// IWebBrowserEvents. Both are owned by the caller and must outlive the control's window.
//
// window.external: the host describes its object as data (WebExternalObject) and the control
// injects a script at document start, in every frame, that gives pages an object answering by
// those rules. A page script's property access cannot wait for the host (the engine runs it in
// another process), so the rules travel to the page instead of each access travelling here:
//   - GetIDsOfNames: a property name gets the dispid of the first rule whose significant
//     characters it matches (character width ignored, letter case not); a name shorter than
//     that never matches. A name with no dispid is an error for the script: reading, writing or
//     calling it throws a TypeError ("Object doesn't support property or method '<name>'").
//   - Invoke with property-get: a known dispid with a value gives that text (a new string each
//     time); a known dispid without one gives undefined (the empty result).
//   - Invoke with property-put: accepted and ignored (nothing is stored).
//   - Invoke as a method: JavaScript reads the property before it calls it, so a call on a
//     known name calls the property's value and fails unless it has none; there is no separate
//     method call.
//   - "name in window.external" is true exactly for names with a dispid; the object has no
//     enumerable properties and its prototype is null. Symbol-keyed reads give undefined.
//
// Events, on the user-interface thread:
//   - BeforeNavigate2: before every navigation of the page or one of its frames (the engine's
//     navigation policy decision), with the address. The navigation goes ahead unless the
//     handler sets *cancel.
//   - BeforeScriptExecute: when a new document of the page has been committed and its scripts
//     are about to run (read LocationURL for its address).
//   - DocumentComplete: when the page has finished loading, with its address.
// A handler may close windows (end modal runs); it must not destroy the control itself.
//
// Focus: a click into the page makes the control the focus window (keys then pass the window
// classes' PreTranslateMessage and reach the page); when another control takes the focus the
// page gives up the keyboard too.
//
// The engine keeps its own dialogs (alerts, errors) unless Silent is set. Without a display
// Create fails. User-interface thread only; nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/wnd.h"

namespace gui {

// GetHostInfo flags (DOCHOSTUIFLAG_*) the control understands.
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;

// Dispids of window.external.
constexpr int DISPID_UNKNOWN = -1;

// The object pages see as window.external, as data.
struct WebExternalObject {
  struct Name {
    std::u16string name;   // the name a property is compared with
    size_t significant;    // characters of both that must be equal (width ignored, case not)
    int dispid;
  };
  struct Property {
    int dispid;
    std::u16string value;  // what a property-get gives
  };
  std::vector<Name> names;
  std::vector<Property> properties;
};

// The dispid of a property name by the rules above; DISPID_UNKNOWN when no rule matches.
int ExternalDispidOfName(const WebExternalObject& object, std::u16string_view name);
// The one-character fold the name comparison uses: fullwidth ASCII forms (U+FF01..U+FF5E) and
// the ideographic space become ASCII; letter case is kept.
char16_t FoldExternalNameChar(char16_t c);

// The document host's answers (IDocHostUIHandler's place).
class IWebBrowserHost {
 public:
  virtual ~IWebBrowserHost() = default;
  // True: the host dealt with the context menu, so the engine shows none.
  virtual bool ShowContextMenu(CPoint screenPoint) = 0;
  // DOCHOSTUIFLAG_* bits.
  virtual DWORD GetHostInfoFlags() = 0;
  // A key-down for the page; true: the host took it and the engine does not see it.
  virtual bool TranslateAccelerator(const MSG& keyDown) = 0;
  // The window.external object, or nullptr for the engine's own.
  virtual const WebExternalObject* GetExternal() = 0;
};

class IWebBrowserEvents {
 public:
  virtual ~IWebBrowserEvents() = default;
  virtual void BeforeNavigate2(const std::u16string& url, bool* cancel) = 0;
  virtual void DocumentComplete(const std::u16string& url) = 0;
  virtual void BeforeScriptExecute() = 0;
};

class CWebBrowserWnd : public CWnd {
 public:
  CWebBrowserWnd();
  ~CWebBrowserWnd() override;

  // Creates the control in `parent` (a top-level window that exists) at rect (parent client
  // coordinates), visible, with its web view. False without a display or a parent window.
  bool Create(const CRect& rect, CWnd* parent, UINT id, IWebBrowserHost* host,
              IWebBrowserEvents* events);

  // Starts loading the address (UTF-16). False when the control has no web view.
  bool Navigate(std::u16string_view url);
  // The address of the current document (empty before the first navigation).
  std::u16string GetLocationURL() const;
  // Silent: the engine's own dialogs are suppressed (dismissed) when true.
  void SetSilent(bool silent);
  bool GetSilent() const { return silent_; }

  // Runs a script in the page, not waiting for it (for tools and tests). False without a view.
  bool ExecScript(std::u16string_view script);

 protected:
  // Keeps the engine's keyboard focus in step with the window layer's focus window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  struct Impl;
  Impl* impl_ = nullptr;  // backend state; exists while the window does
  bool silent_ = false;
};

// The window.external script for an object (what Create injects); for tests and tools.
std::string BuildExternalScript(const WebExternalObject& object);

}  // namespace gui
