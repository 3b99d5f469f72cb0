// CWebBrowser2: the launcher's typed wrapper of the browser control (Navigate, Silent,
// LocationURL). The fore dialog holds one as its control 1006. User-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/web_browser.h"

class CWebBrowser2 : public gui::CWebBrowserWnd {
 public:
  // Navigate with no flags, target frame, post data or headers.
  void Navigate(std::u16string_view url) { CWebBrowserWnd::Navigate(url); }
  void put_Silent(bool silent) { SetSilent(silent); }
  bool get_Silent() const { return GetSilent(); }
  std::u16string get_LocationURL() const { return GetLocationURL(); }
};
