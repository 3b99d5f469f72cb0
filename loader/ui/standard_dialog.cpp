#include "loader/ui/standard_dialog.h"

#include "loader/ui/loader_resources.h"
#include "loader/ui/translucent_dialog.h"
#include "platform/gui/app.h"
#include "platform/gui/resources.h"
#include "platform/gui/tray.h"

namespace {

CStandardDialog::BitmapPair LoadPair(gui::UINT id) {
  CStandardDialog::BitmapPair pair;
  pair.normal = gui::LoadImageResource(id, gui::RT_BITMAP);
  pair.alternate = pair.normal;
  return pair;
}

// "关闭" (GBK): the tray menu's one item.
constexpr const char kMenuClose[] = "\xB9\xD8\xB1\xD5";

}  // namespace

CStandardDialog::CStandardDialog(gui::UINT templateId, gui::COLORREF colorKey, gui::CWnd* parent)
    : gui::CDialog(templateId, parent), m_crKey(colorKey) {}

CStandardDialog::~CStandardDialog() = default;

bool CStandardDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_brushBackground.CreateSolidBrush(m_crKey);
  ModifyStyleEx(0, gui::WS_EX_LAYERED);
  SetLayeredWindowAttributes(m_crKey, 0, gui::LWA_COLORKEY);

  m_bmpTray = LoadPair(IDB_TRAY);
  m_bmpMinimize = LoadPair(IDB_MINIMIZE);
  m_bmpTestYes = LoadPair(IDB_TEST_YES);
  m_bmpTestNo = LoadPair(IDB_TEST_NO);

  gui::CRect client;
  GetClientRect(&client);
  const int cw = client.Width();
  m_pMinBtn.reset(CreateImageButton(&m_bmpMinimize.normal, &m_bmpMinimize.alternate,
                                    gui::CRect(cw - 213, 50, cw - 213 + 31, 50 + 31), IDC_BTN_MINIMIZE, true));
  m_pTrayBtn.reset(CreateImageButton(&m_bmpTray.normal, &m_bmpTray.alternate,
                                     gui::CRect(cw - 170, 50, cw - 170 + 31, 50 + 31), IDC_BTN_TRAY, true));
  return true;
}

CMyButton* CStandardDialog::CreateImageButton(const gui::Image* first, const gui::Image* second,
                                              const gui::CRect& rect, gui::UINT id, bool visible) {
  auto button = std::make_unique<CMyButton>();
  if (!button->Create(" ", gui::WS_CHILD | gui::BS_OWNERDRAW, rect, this, id)) return nullptr;
  // A picture that did not load is no picture: the button stays blank.
  auto usable = [](const gui::Image* img) { return img && !img->IsNull() ? img : nullptr; };
  button->SetImages(usable(first), usable(second), usable(second), usable(first), rect.Size());
  button->ShowWindow(visible ? gui::SW_SHOW : gui::SW_HIDE);
  return button.release();
}

gui::CBrush* CStandardDialog::OnCtlColor(gui::Canvas* dc, gui::CWnd* wnd, gui::UINT ctlColor) {
  if (wnd == this && ctlColor == gui::CTLCOLOR_DLG) return &m_brushBackground;
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CStandardDialog::OnPaint() {
  // Nothing of our own: the visible content is the controls and what the dialog draws.
  gui::CPaintDC dc(this);
}

bool CStandardDialog::OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) {
  switch (gui::LOWORD(wParam)) {
    case IDC_BTN_MINIMIZE: MinimizePair(); return true;
    case IDC_BTN_TRAY:
      SendToTray();
      return true;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

void CStandardDialog::MinimizePair() {
  PostMessage(gui::WM_SYSCOMMAND, gui::SC_MINIMIZE, 0);
  if (gui::CWnd* parent = GetParent()) parent->PostMessage(gui::WM_SYSCOMMAND, gui::SC_MINIMIZE, 0);
}

void CStandardDialog::SendToTray() {
  gui::NOTIFYICONDATA nid;
  nid.cbSize = 508;
  nid.hWnd = this;
  nid.uID = kTrayIconId;
  nid.uFlags = gui::NIF_TIP | gui::NIF_ICON | gui::NIF_MESSAGE;
  nid.uCallbackMessage = WM_TRAY_NOTIFY;
  nid.hIcon = gui::LoadIconResource(IDR_MAINFRAME);
  nid.szTip = "Zorvane";
  // The windows leave the screen only when the icon really shows in a notification area: it is
  // the one way back to them. Without one (many desktops have none) the pair is minimised
  // instead. The icon is added on every command; once it exists the add fails and the modify
  // tells whether it still shows.
  if (!gui::Shell_NotifyIcon(gui::NIM_ADD, &nid) && !gui::Shell_NotifyIcon(gui::NIM_MODIFY, &nid)) {
    MinimizePair();
    return;
  }
  ShowWindow(gui::SW_HIDE);
  if (gui::CWnd* parent = GetParent()) parent->ShowWindow(gui::SW_HIDE);
}

gui::LRESULT CStandardDialog::WindowProc(gui::UINT message, gui::WPARAM wParam, gui::LPARAM lParam) {
  if (message == WM_TRAY_NOTIFY) return OnTrayNotify(wParam, lParam);
  return CDialog::WindowProc(message, wParam, lParam);
}

gui::LRESULT CStandardDialog::OnTrayNotify(gui::WPARAM iconId, gui::LPARAM mouseMessage) {
  if (iconId != kTrayIconId) return 1;
  if (mouseMessage == gui::WM_LBUTTONUP) {
    if (gui::CWnd* parent = GetParent()) parent->ShowWindow(gui::SW_SHOW);
    ShowWindow(gui::SW_SHOW);
  } else if (mouseMessage == gui::WM_RBUTTONUP) {
    gui::CPoint at;
    gui::GetCursorPos(&at);
    gui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenuA(gui::MF_STRING, gui::IDCANCEL, kMenuClose);
    menu.TrackPopupMenu(gui::TPM_LEFTALIGN | gui::TPM_LEFTBUTTON, at.x, at.y, this);
  }
  return 0;
}

void CStandardDialog::OnOK() {
  if (gui::CWnd* parent = GetParent()) parent->SendMessage(gui::WM_CLOSE);
  CDialog::OnOK();
}

void CStandardDialog::OnCancel() {
  if (gui::CWnd* parent = GetParent()) parent->SendMessage(gui::WM_CLOSE);
  CDialog::OnCancel();
}

void CStandardDialog::OnLButtonDown(gui::UINT flags, gui::CPoint point) {
  if (m_bDragToParent && !IsZoomed()) {
    if (gui::CWnd* parent = GetParent()) {
      parent->SendMessage(gui::WM_LBUTTONDOWN, flags, gui::MAKELPARAM(point.x, point.y));
    }
  }
  CDialog::OnLButtonDown(flags, point);
}

void CStandardDialog::OnGetMinMaxInfo(gui::MINMAXINFO* info) {
  FillPairMinMaxInfo(info);
  CDialog::OnGetMinMaxInfo(info);
}

void CStandardDialog::OnDestroy() {
  CDialog::OnDestroy();
  m_pTrayBtn.reset();
  m_pMinBtn.reset();
  m_pTestYesBtn.reset();
  m_pTestNoBtn.reset();
  m_brushBackground.DeleteObject();
}
