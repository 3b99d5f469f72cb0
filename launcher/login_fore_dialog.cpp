#include "launcher/login_fore_dialog.h"

#include "launcher/launcher_resources.h"
#include "launcher/loader_start.h"
#include "launcher/login_url.h"
#include "platform/gui/app.h"
#include "platform/gui/resources.h"
#include "platform/text.h"

using namespace gui;

namespace {

// Control layout of the fore dialog, pixels of its client area, with the pictures of each
// button (normal, hover, pressed; no disabled picture).
struct ButtonLayout {
  UINT id;
  int x, y, width, height;
  UINT normal, hover, pressed;
};
constexpr ButtonLayout kButtons[] = {
    {IDC_BTN_HOME, 380, 162, 148, 44, IDB_HOME_NORMAL, IDB_HOME_HOVER, IDB_HOME_PRESSED},
    {IDC_BTN_GUIDE, 540, 162, 148, 44, IDB_GUIDE_NORMAL, IDB_GUIDE_HOVER, IDB_GUIDE_PRESSED},
    {IDC_BTN_GROUP, 699, 162, 148, 44, IDB_FORUM_NORMAL, IDB_FORUM_HOVER, IDB_FORUM_PRESSED},
    {IDC_BTN_SERVICE, 856, 162, 148, 44, IDB_SERVICE_NORMAL, IDB_SERVICE_HOVER, IDB_SERVICE_PRESSED},
    {IDC_BTN_MINIMIZE, 950, 22, 33, 33, IDB_MIN_NORMAL, IDB_MIN_HOVER, IDB_MIN_PRESSED},
    {IDC_BTN_CLOSE, 990, 22, 33, 33, IDB_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED},
};
constexpr CRect kBrowserRect(353, 209, 353 + 650, 209 + 360);

}  // namespace

CLoginForeDialog::CLoginForeDialog(CWnd* parent, plat::IPlatform& platform)
    : CForeDialogBase(IDD_LOGIN_FORE, parent), m_platform(platform) {}

CLoginForeDialog::~CLoginForeDialog() {
  // The controls' windows go with ours; the browser must be gone before its site.
  DestroyWindow();
}

bool CLoginForeDialog::OnInitDialog() {
  CForeDialogBase::OnInitDialog();
  m_hIcon = LoadIconResource(IDR_MAINFRAME);
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  MoveWindow(0, 0, 1044, 616, true);
  InitPortalPages();

  // The browser, hosted by the site the control container manager gives it, and the first
  // navigation to the login page.
  if (CCustomOccManager* manager = AfxGetControlContainerManager()) m_pSite = manager->CreateSite(this);
  if (m_browser.Create(kBrowserRect, this, IDC_BROWSER, m_pSite.get(), this)) {
    m_browser.MoveWindow(kBrowserRect, true);
    m_browser.put_Silent(false);
    m_browser.Navigate(m_pages.m_strLoginUrl);
  }

  CTraButton* buttons[] = {&m_btnHome, &m_btnGuide, &m_btnGroup, &m_btnService, &m_btnMinimize, &m_btnClose};
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const ButtonLayout& b = kButtons[i];
    CTraButton& button = *buttons[i];
    const CRect rect(b.x, b.y, b.x + b.width, b.y + b.height);
    if (!button.Create("", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rect, this, b.id)) continue;
    button.MoveWindow(rect, true);
    button.LoadStateImage(b.normal, CTraButton::kNormal, b.width, b.height, RT_PNG);
    button.LoadStateImage(b.hover, CTraButton::kHover, b.width, b.height, RT_PNG);
    button.LoadStateImage(b.pressed, CTraButton::kPressed, b.width, b.height, RT_PNG);
  }
  // The page has the keyboard, so a user can type into the login form at once.
  if (m_browser.IsWindow()) m_browser.SetFocus();
  return false;
}

LRESULT CLoginForeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CForeDialogBase::WindowProc(message, wParam, lParam);
  if (message == WM_SETFOCUS && IsWindow() && m_browser.IsWindow()) m_browser.SetFocus();
  return result;
}

bool CLoginForeDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_ESCAPE) return true;
    // Every other key, Enter included, goes straight to the page (its form field), never to
    // the dialog keys: the page is the one control here that takes keys, and it keeps them
    // after a picture button took the focus on the way (the pointer passing over it).
    if (m_browser.IsWindow()) {
      if (GetFocus() != &m_browser) m_browser.SetFocus();
      msg->hwnd = &m_browser;
    }
    DispatchMessage(msg);
    return true;
  }
  return CForeDialogBase::PreTranslateMessage(msg);
}

void CLoginForeDialog::InitPortalPages() { m_pages = LoadPortalPages(m_platform); }

bool CLoginForeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_BTN_HOME:
      OpenPage(m_pages.m_strHomeUrl);
      return true;
    case IDC_BTN_GUIDE:
      OpenPage(m_pages.m_strGuideUrl);
      return true;
    case IDC_BTN_SERVICE:
      OpenPage(m_pages.m_strServiceUrl);
      return true;
    case IDC_BTN_GROUP:
      OpenPage(m_pages.m_strGroupUrl);
      return true;
    case IDC_BTN_MINIMIZE:
      if (CWnd* main = GetParent()) main->ShowWindow(SW_MINIMIZE);
      return true;
    case IDC_BTN_CLOSE:
      PostMessage(WM_CLOSE);
      return true;
    default:
      return CForeDialogBase::OnCommand(wParam, lParam);
  }
}

void CLoginForeDialog::OpenPage(const std::u16string& url) {
  // The desktop's browser shows the page; whether it could be started is not our concern.
  m_platform.OpenUrl(plat::WideToUtf8(url));
  // The login form keeps the keyboard (the button took the focus when the pointer came).
  if (m_browser.IsWindow()) m_browser.SetFocus();
}

void CLoginForeDialog::OnClose() {
  const std::string caption = plat::WideToAnsi(LoadStringW(IDS_APP_CAPTION));
  const std::string question = plat::WideToAnsi(LoadStringW(IDS_EXIT_QUESTION));
  if (MessageBoxA(this, question, caption, MB_OKCANCEL) != static_cast<int>(IDOK)) return;
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE);
  EndDialog(IDCANCEL);
  CForeDialogBase::OnClose();
}

void CLoginForeDialog::OnOK() {
  // Nothing may end the dialog through OK (Enter belongs to the page).
}

void CLoginForeDialog::OnShowWindow(bool show, UINT status) {
  CForeDialogBase::OnShowWindow(show, status);
  // The page's view was placed while the dialog was still hidden; it follows the dialog now.
  if (show && m_browser.IsWindow()) m_browser.ShowWindow(SW_SHOW);
}

const Image* CLoginForeDialog::OnQueryDragIcon() { return m_hIcon; }

void CLoginForeDialog::BeforeNavigate2(const std::u16string& url, bool* /*cancel*/) {
  // Every navigation goes ahead; the watcher only looks.
  CheckLoginUrl(url);
}

void CLoginForeDialog::DocumentComplete(const std::u16string&) {}

void CLoginForeDialog::BeforeScriptExecute() { CheckLoginUrl(m_browser.get_LocationURL()); }

void CLoginForeDialog::CheckLoginUrl(const std::u16string& url) {
  // One login starts one loader: a second match while the windows close is ignored.
  if (m_bLoginSeen || !IsLoginAddress(url, m_pages)) return;
  m_bLoginSeen = true;
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE);
  EndDialog(IDCANCEL);
  if (ParseLoginUrl(std::u16string(url))) StartLoader();
}

bool CLoginForeDialog::ParseLoginUrl(const std::u16string& url) { return ::ParseLoginUrl(url, &m_result); }

void CLoginForeDialog::StartLoader() { StartLoaderProcess(m_platform, m_result, m_pages.m_strPid); }
