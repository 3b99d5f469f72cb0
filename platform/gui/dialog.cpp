// CDialog: template-made top-level windows, modeless and modal, and the dialog keys.
#include "platform/gui/dialog.h"

#include <cmath>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/resources.h"
#include "platform/gui/window_system.h"
#include "platform/text.h"

namespace gui {

namespace {

// MulDiv(v, num, den): rounded half away from zero, as Windows does.
int MulDivRound(int v, int num, int den) {
  return static_cast<int>(std::lround(static_cast<double>(v) * num / den));
}

}  // namespace

CRect MapDialogRect(const CRect& du) {
  return CRect(MulDivRound(du.left, 6, 4), MulDivRound(du.top, 13, 8), MulDivRound(du.right, 6, 4),
               MulDivRound(du.bottom, 13, 8));
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), templateId_(templateId) {}

CDialog::~CDialog() = default;

bool CDialog::Create(UINT templateId, CWnd* parent) {
  if (IsWindow()) return false;
  const DialogTemplate* t = FindDialogTemplate(templateId);
  if (!t) return false;
  templateId_ = templateId;
  m_pParentWnd = parent;
  templateControls_.clear();
  modalEnded_ = false;
  modalResult_ = -1;

  CRect px = MapDialogRect(t->rect);
  CWnd* owner = parent ? parent->GetTopLevelWindow() : nullptr;
  IWindowSystem* system = WindowSystem();
  if (!system) return false;
  native_ = system->CreateNativeWindow(this, px, owner ? owner->Native() : nullptr);
  if (!native_) return false;
  Attach(owner, 0, t->style & ~(WS_VISIBLE | WS_CHILD), t->exStyle, t->caption, px);
  native_->SetTitle(plat::AnsiToUtf8(GetWindowText()));
  native_->SetDecorated((GetStyle() & WS_CAPTION) == WS_CAPTION);
  native_->SetTaskbarEntry(owner == nullptr || (GetExStyle() & WS_EX_APPWINDOW));
  native_->SetProperty("_VORBEK_TEMPLATE", std::to_string(templateId));

  CREATESTRUCT cs{owner, templateId, px, GetStyle(), GetExStyle(), GetWindowText()};
  if (SendMessage(WM_CREATE, 0, RecordParam(&cs)) == -1) {
    DestroyWindow();
    return false;
  }
  if (!IsWindow()) return false;
  for (const DialogControlTemplate& ct : t->controls) {
    std::unique_ptr<CWnd> control;
    switch (ct.kind) {
      case ControlClass::Button: control = std::make_unique<CButton>(); break;
      case ControlClass::Edit: control = std::make_unique<CEdit>(); break;
      case ControlClass::Static: control = std::make_unique<CStatic>(); break;
    }
    if (control->CreateControl(ct.text, ct.style, MapDialogRect(ct.rect), this, ct.id)) {
      templateControls_.push_back(std::move(control));
    }
  }
  SetFocus();
  SendMessage(WM_INITDIALOG);
  if (!IsWindow()) return false;
  if (t->style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return true;
}

intptr_t CDialog::DoModal() {
  if (!Create(templateId_, m_pParentWnd)) return -1;
  modalRunning_ = true;
  RunLoopUntil([this] { return modalEnded_ || !IsWindow(); });
  modalRunning_ = false;
  intptr_t result = modalEnded_ ? modalResult_ : -1;
  DestroyWindow();
  return result;
}

void CDialog::EndDialog(intptr_t result) {
  modalResult_ = result;
  modalEnded_ = true;
  if (IsWindow()) ShowWindow(SW_HIDE);
}

bool CDialog::IsDialogMessage(MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN || !IsWindow()) return false;
  if (msg->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  if (msg->wParam == VK_RETURN) {
    // A focused push button of ours is the one Enter presses; otherwise the default IDOK.
    CWnd* focus = GetFocus();
    if (focus && focus != this && focus->GetTopLevelWindow() == this &&
        (focus->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
      SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), BN_CLICKED),
                  RecordParam(focus));
    } else {
      SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return true;
  }
  return false;
}

bool CDialog::OnInitDialog() { return true; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The dialog manager turns a close into Cancel.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace gui
