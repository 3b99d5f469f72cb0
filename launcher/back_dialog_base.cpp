#include "launcher/back_dialog_base.h"

#include "launcher/fore_dialog_base.h"
#include "launcher/launcher_resources.h"
#include "platform/gui/canvas.h"
#include "platform/gui/resources.h"
#include "platform/gui/window_pair.h"

using namespace gui;

CBackDialogBase::CBackDialogBase(UINT templateId) : CDialog(templateId, nullptr) {
  m_background = LoadImageResource(IDB_BACKGROUND, RT_PNG);
}

CBackDialogBase::~CBackDialogBase() {
  // The fore dialog's window is owned by ours: it goes first, then its object.
  DestroyWindow();
  delete m_pForeDialog;
  m_pForeDialog = nullptr;
}

bool CBackDialogBase::PreTranslateMessage(MSG* msg) {
  // Escape is swallowed. Enter too: the back window has no control for it, and its default
  // button would end the program without the exit question.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return true;
  return CDialog::PreTranslateMessage(msg);
}

void CBackDialogBase::OnSetFocus(CWnd* oldFocus) {
  CDialog::OnSetFocus(oldFocus);
  if (m_pForeDialog && m_pForeDialog->IsWindow() && m_pForeDialog->IsWindowVisible()) m_pForeDialog->SetFocus();
}

int CBackDialogBase::OnCreate(CREATESTRUCT* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  m_pForeDialog = CreateForeDialog();
  if (m_pForeDialog) {
    m_pForeDialog->Create(m_pForeDialog->TemplateId(), this);
    AlignForeDialog();
  }
  return 0;
}

void CBackDialogBase::AlignForeDialog() {
  if (!m_pForeDialog || !m_pForeDialog->IsWindow()) return;
  CRect rect;
  GetWindowRect(&rect);
  m_pForeDialog->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW);
}

bool CBackDialogBase::OnInitDialog() {
  CDialog::OnInitDialog();
  const int width = m_background.Width();
  const int height = m_background.Height();
  MoveWindow(0, 0, width, height, true);
  ModifyStyle(WS_CHILD | WS_CAPTION, WS_POPUP);
  ModifyStyleEx(0, WS_EX_LAYERED);
  if (m_pForeDialog && m_pForeDialog->IsWindow()) {
    m_pForeDialog->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  }
  CenterWindow();
  PushPicture();
  return true;
}

void CBackDialogBase::PushPicture() {
  const CSize size = m_background.Size();
  Image section(size.cx, size.cy);  // all pixels 0: fully transparent
  if (section.IsNull()) return;     // no picture, nothing to draw
  Canvas(section).DrawImage(m_background, CRect(CPoint(0, 0), size));
  CRect rect;
  GetWindowRect(&rect);
  const CPoint dst = rect.TopLeft();
  const CPoint src(0, 0);
  BLENDFUNCTION blend;
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = AC_SRC_ALPHA;
  UpdateLayeredWindow(&dst, &size, &section, &src, 0, &blend, ULW_ALPHA);
}

bool CBackDialogBase::OnEraseBkgnd(Canvas*) { return true; }

void CBackDialogBase::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  AlignForeDialog();
}

void CBackDialogBase::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // Minimised, the pair leaves the screen together; restored, it comes back in place.
  if (FollowBackWindowSize(*this, m_pForeDialog, type)) return;
  AlignForeDialog();
}

void CBackDialogBase::OnLButtonDown(UINT flags, CPoint point) {
  SendMessage(WM_SYSCOMMAND, SC_DRAGMOVE, 0);
  CDialog::OnLButtonDown(flags, point);
}
