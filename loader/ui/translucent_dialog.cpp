#include "loader/ui/translucent_dialog.h"

#include "loader/ui/loader_paths.h"
#include "platform/gui/app.h"
#include "platform/gui/canvas.h"
#include "platform/gui/window_pair.h"

gui::Image ComposeBackPicture(int w, int h, const gui::Image& back, const gui::Image& test, bool showTest,
                              gui::CRect* testRect) {
  gui::Image picture(w, h);  // all pixels 0: fully transparent
  if (picture.IsNull()) return picture;
  gui::Canvas canvas(picture);
  canvas.DrawImage(back, gui::CRect(0, 0, w, h));
  if (showTest) {
    int tw = test.Width();
    int th = test.Height();
    // Scaled by the window-to-back-image ratio; a back image that failed to load has no
    // ratio to give (and would divide by zero), so the test picture keeps its own size.
    if (back.Width() > 0) tw = static_cast<int>(static_cast<int64_t>(w) * test.Width() / back.Width());
    if (back.Height() > 0) th = static_cast<int>(static_cast<int64_t>(h) * test.Height() / back.Height());
    gui::CRect r;
    r.left = (w - tw) / 2;
    r.top = (h - th) / 2;
    r.right = r.left + tw;
    r.bottom = r.top + th;
    if (testRect) *testRect = r;
    canvas.DrawImage(test, r);
  }
  return picture;
}

void FillPairMinMaxInfo(gui::MINMAXINFO* info) {
  if (!info) return;
  // SM_CXFRAME for both directions, as the frame width is taken from the horizontal one.
  const int frame = gui::GetSystemMetrics(gui::SM_CXFRAME);
  info->ptMaxSize.x = gui::GetSystemMetrics(gui::SM_CXMAXIMIZED) - 2 * frame;
  info->ptMaxSize.y = gui::GetSystemMetrics(gui::SM_CYMAXIMIZED) - 2 * frame;
  info->ptMinTrackSize.x = 200;
  info->ptMinTrackSize.y = 100;
}

CTranslucentDialog::CTranslucentDialog(gui::UINT templateId, gui::CWnd* parent, plat::IPlatform& platform)
    : gui::CDialog(templateId, parent),
      m_platform(platform),
      m_imgBack(LoadLoaderPicture(platform, "\\res\\bg.png")),
      m_imgTest(LoadLoaderPicture(platform, "\\res\\test_bg.png")) {}

CTranslucentDialog::~CTranslucentDialog() {
  // The fore dialog's window is owned by ours: it goes first.
  if (m_pForeDlg) m_pForeDlg->DestroyWindow();
  m_pForeDlg.reset();
}

int CTranslucentDialog::OnCreate(gui::CREATESTRUCT* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  m_pForeDlg.reset(MakeForeDialog());
  if (m_pForeDlg) {
    if (m_pForeDlg->Create(m_pForeDlg->TemplateId(), this)) {
      m_pForeDlg->ShowWindow(gui::SW_SHOW);
    }
  }
  ModifyStyle(gui::WS_CAPTION, gui::WS_POPUP);
  return 0;
}

bool CTranslucentDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_blend.BlendOp = gui::AC_SRC_OVER;
  m_blend.BlendFlags = 0;
  m_blend.SourceConstantAlpha = 255;
  m_blend.AlphaFormat = gui::AC_SRC_ALPHA;
  PrepareChildren();
  RenderLayered();
  return true;
}

void CTranslucentDialog::RenderLayered() {
  if (!IsWindow()) return;
  gui::CRect rc;
  GetWindowRect(&rc);
  const int w = rc.Width();
  const int h = rc.Height();
  ModifyStyleEx(0, gui::WS_EX_LAYERED);
  gui::Image picture = ComposeBackPicture(w, h, m_imgBack, m_imgTest, m_bShowTest, &m_rcTest);
  if (picture.IsNull()) return;  // no section: the window keeps what it showed
  gui::CPoint dst = rc.TopLeft();
  gui::CSize size(w, h);
  gui::CPoint src(0, 0);
  UpdateLayeredWindow(&dst, &size, &picture, &src, 0, &m_blend, gui::ULW_ALPHA);
}

void CTranslucentDialog::SetTestPictureVisible(bool show, gui::CRect* rect) {
  if (show != m_bShowTest) {
    m_bShowTest = show;
    RenderLayered();
  }
  if (rect) *rect = m_rcTest;
}

void CTranslucentDialog::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  if (m_pForeDlg && m_pForeDlg->IsWindow()) {
    gui::CRect rc;
    GetWindowRect(&rc);
    m_pForeDlg->SetWindowPos(nullptr, rc.left, rc.top, 0, 0,
                             gui::SWP_NOSIZE | gui::SWP_NOZORDER | gui::SWP_NOACTIVATE);
  }
}

void CTranslucentDialog::OnSize(gui::UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (cx != 0 || cy != 0) RenderLayered();
  // Minimised and restored, the pair goes and comes back together.
  gui::FollowBackWindowSize(*this, m_pForeDlg.get(), type);
}

void CTranslucentDialog::OnLButtonDown(gui::UINT flags, gui::CPoint point) {
  if (m_bEnableDrag) SendMessage(gui::WM_SYSCOMMAND, gui::SC_DRAGMOVE, 0);
  CDialog::OnLButtonDown(flags, point);
}

void CTranslucentDialog::OnGetMinMaxInfo(gui::MINMAXINFO* info) {
  FillPairMinMaxInfo(info);
  CDialog::OnGetMinMaxInfo(info);
}

bool CTranslucentDialog::OnEraseBkgnd(gui::Canvas*) { return true; }

void CTranslucentDialog::OnDestroy() {
  CDialog::OnDestroy();
  // The fore dialog's window went with ours (it is owned by it); now its object goes.
  m_pForeDlg.reset();
}
