// CLoginForeDialog: the launcher's fore dialog (template 102). It holds the browser showing the
// portal's login page and the six picture buttons, watches the browser's navigation for the
// login address, and on it closes the window pair and starts the loader once.
//
// Browser events arrive on the user-interface thread (it is the browser's event sink). The
// back window owns the object; the object owns its controls and the browser's host site.
#pragma once

#include <memory>
#include <string>

#include "common/login_result.h"
#include "launcher/custom_control_site.h"
#include "launcher/fore_dialog_base.h"
#include "launcher/portal_pages.h"
#include "launcher/tra_button.h"
#include "launcher/web_browser2.h"
#include "platform/platform.h"

class CLoginForeDialog : public CForeDialogBase, public gui::IWebBrowserEvents {
 public:
  CLoginForeDialog(gui::CWnd* parent, plat::IPlatform& platform);
  ~CLoginForeDialog() override;

  bool PreTranslateMessage(gui::MSG* msg) override;

  // The login watcher: on an address of the portal's web host containing the login marker,
  // close the windows, take the login result out of the address and, when it has a user id
  // and a key, start the loader. Only the first such address counts.
  void CheckLoginUrl(const std::u16string& url);
  // Fills m_strUserId and m_strKey from the address; true when both are non-empty.
  bool ParseLoginUrl(const std::u16string& url);
  // Starts the loader beside the launcher with the login result.
  void StartLoader();
  // Fills the portal table (setting.ini beside the launcher, else the built-in portal).
  void InitPortalPages();

  // Browser events.
  void BeforeNavigate2(const std::u16string& url, bool* cancel) override;
  void DocumentComplete(const std::u16string& url) override;
  void BeforeScriptExecute() override;

  const PortalPages& Pages() const { return m_pages; }
  const LoginResult& Result() const { return m_result; }
  CWebBrowser2& Browser() { return m_browser; }

 protected:
  // A dialog that gets the keyboard focus hands it on to its control: the page.
  gui::LRESULT WindowProc(gui::UINT message, gui::WPARAM wParam, gui::LPARAM lParam) override;
  bool OnInitDialog() override;
  bool OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnClose() override;
  void OnOK() override;
  void OnShowWindow(bool show, gui::UINT status) override;
  const gui::Image* OnQueryDragIcon() override;

 private:
  void OpenPage(const std::u16string& url);

  plat::IPlatform& m_platform;
  CTraButton m_btnHome, m_btnGuide, m_btnService, m_btnGroup, m_btnMinimize, m_btnClose;
  CWebBrowser2 m_browser;
  std::unique_ptr<CCustomControlSite> m_pSite;
  PortalPages m_pages;
  LoginResult m_result;  // m_strUserId, m_strKey
  const gui::Image* m_hIcon = nullptr;
  bool m_bLoginSeen = false;
};
