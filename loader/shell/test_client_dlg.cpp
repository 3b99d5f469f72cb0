#include "loader/shell/test_client_dlg.h"

#include <vector>

#include "loader/shell/loader_texts.h"
#include "loader/shell/test_choice.h"
#include "loader/ui/loader_paths.h"
#include "loader/ui/loader_resources.h"
#include "loader/ui/progress_bar.h"
#include "loader/ui/translucent_dialog.h"
#include "platform/gui/app.h"
#include "platform/gui/resources.h"

namespace {

bool g_workerLeftRunning = false;

// Engines whose worker was still running when their dialog went. Never destroyed: the
// destructor would wait for the worker (forever, if it waits for a test answer).
std::vector<UpdateApp*>& LeftEngines() {
  static auto* engines = new std::vector<UpdateApp*>;
  return *engines;
}

}  // namespace

CTestClientDlg::CTestClientDlg(gui::CWnd* parent, plat::IPlatform& platform)
    : CStandardDialog(IDD_TESTCLIENT_DIALOG, kColorKey, parent), m_platform(platform) {
  m_hIcon = gui::LoadIconResource(IDR_MAINFRAME);
  m_pUpdateApp = std::make_unique<UpdateApp>(platform);
  m_imgBarTrack = LoadLoaderPicture(platform, "\\res\\process_empty.png");
  m_imgBarFill = LoadLoaderPicture(platform, "\\res\\process.png");
  m_imgBarFrame = LoadLoaderPicture(platform, "\\res\\process_bg.png");
}

CTestClientDlg::~CTestClientDlg() { ReleaseEngine(); }

bool CTestClientDlg::WorkerLeftRunning() { return g_workerLeftRunning; }

void CTestClientDlg::ReleaseEngine() {
  if (!m_pUpdateApp) return;
  if (m_pUpdateApp->IsFinished()) {
    m_pUpdateApp.reset();
    return;
  }
  LeftEngines().push_back(m_pUpdateApp.release());
  g_workerLeftRunning = true;
}

bool CTestClientDlg::OnInitDialog() {
  CStandardDialog::OnInitDialog();
  SetLayeredWindowAttributes(kColorKey, 255, gui::LWA_COLORKEY | gui::LWA_ALPHA);
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  if (gui::CWnd* edit = GetDlgItem(IDC_EDIT_CMDLINE)) {
    if (gui::CWinApp* app = gui::AfxGetApp()) m_strGameArg = app->CommandLineTail();
    edit->SetWindowText(m_strGameArg);
  }

  if (gui::CWnd* bar = GetDlgItem(IDC_STATIC_PROGRESS)) {
    gui::CRect rc;
    bar->GetWindowRect(&rc);
    ScreenToClient(&rc);
    bar->MoveWindow(rc.left, rc.top, m_imgBarFrame.Width(), m_imgBarFrame.Height(), true);
  }

  if (m_pUpdateApp) {
    m_pUpdateApp->Start();
    m_nFinishWait = 0;
    SetTimer(kStatusTimer, kStatusPeriodMs);
  }
  return true;
}

void CTestClientDlg::OnTimer(gui::UINT_PTR id) {
  if (id != kStatusTimer) {
    CStandardDialog::OnTimer(id);
    return;
  }
  if (m_pUpdateApp) m_nProgress = m_pUpdateApp->GetProgress();
  DrawProgress(m_nProgress);
  if (m_pUpdateApp && m_pUpdateApp->m_nTestAnswer.load(std::memory_order_acquire) == -1) ShowTestChoice();
  if (m_nProgress != kProgressDone) return;
  if (m_pUpdateApp && !m_pUpdateApp->IsFinished() && m_nFinishWait < kMaxFinishWaitTicks) {
    ++m_nFinishWait;
    return;
  }
  KillTimer(kStatusTimer);
  if (m_pUpdateApp) {
    const int32_t result = m_pUpdateApp->m_nResult.load(std::memory_order_acquire);
    if (result != UPDATE_OK) {
      gui::MessageBoxA(nullptr, UpdateStatusMessage(result), kCaptionError, gui::MB_OK);
      ReleaseEngine();
      gui::PostQuitMessage(0);
      return;
    }
    m_strGameDir = m_pUpdateApp->GetGamePath();
  }
  StartGame();
  ReleaseEngine();
  gui::PostQuitMessage(0);
}

std::string CTestClientDlg::BuildGameCommandLine(const std::string& gameDirectory,
                                                 const std::string& gameArgument) {
  return "\"" + gameDirectory + "vorbek.exe\" " + gameArgument;
}

void CTestClientDlg::StartGame() {
  // The result is not looked at: a game that does not start is not reported.
  m_platform.CreateProcessA(BuildGameCommandLine(m_strGameDir, m_strGameArg));
}

void CTestClientDlg::ShowTestChoice() {
  auto* back = dynamic_cast<CTranslucentDialog*>(GetParent());
  if (!back) return;
  gui::CRect R;
  back->SetTestPictureVisible(true, &R);
  const gui::CSize test = back->TestPicture().Size();
  if (!m_pTestYesBtn) {
    gui::CRect rc = ChoiceButtonRect(R, test, gui::CPoint(326, 141), m_bmpTestYes.normal.Size());
    m_pTestYesBtn.reset(CreateImageButton(&m_bmpTestYes.normal, &m_bmpTestYes.alternate, rc, IDC_BTN_TEST_YES, false));
  }
  if (!m_pTestNoBtn) {
    gui::CRect rc = ChoiceButtonRect(R, test, gui::CPoint(47, 141), m_bmpTestNo.normal.Size());
    m_pTestNoBtn.reset(CreateImageButton(&m_bmpTestNo.normal, &m_bmpTestNo.alternate, rc, IDC_BTN_TEST_NO, false));
  }
  if (m_pTestYesBtn) m_pTestYesBtn->ShowWindow(gui::SW_SHOW);
  if (m_pTestNoBtn) m_pTestNoBtn->ShowWindow(gui::SW_SHOW);
}

void CTestClientDlg::AnswerTestChoice(bool accept) {
  if (m_pUpdateApp) m_pUpdateApp->AnswerTestOffer(accept);
  if (m_pTestYesBtn) m_pTestYesBtn->ShowWindow(gui::SW_HIDE);
  if (m_pTestNoBtn) m_pTestNoBtn->ShowWindow(gui::SW_HIDE);
  if (auto* back = dynamic_cast<CTranslucentDialog*>(GetParent())) back->SetTestPictureVisible(false);
}

bool CTestClientDlg::OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) {
  switch (gui::LOWORD(wParam)) {
    case IDC_BTN_TEST_YES:
      AnswerTestChoice(true);
      return true;
    case IDC_BTN_TEST_NO:
      AnswerTestChoice(false);
      return true;
    case IDC_BTN_REQUEST:
      return true;  // the request button has no effect
    default:
      return CStandardDialog::OnCommand(wParam, lParam);
  }
}

void CTestClientDlg::DrawProgress(int32_t progress) {
  gui::CWnd* place = GetDlgItem(IDC_STATIC_PROGRESS);
  if (!place) return;
  gui::Image bar = ComposeProgressBar(m_imgBarTrack, m_imgBarFill, m_imgBarFrame, progress);
  if (bar.IsNull()) return;
  gui::CRect rc;
  place->GetWindowRect(&rc);
  ScreenToClient(&rc);
  const gui::CRect dst(rc.TopLeft(), bar.Size());
  gui::CClientDC dc(this);
  // Start from the dialog's background each time: blending the bar over its previous
  // drawing would darken its soft edges tick after tick.
  dc.FillSolidRect(dst, m_crKey);
  dc.DrawImage(bar, dst);
}

void CTestClientDlg::OnDrawItem(int id, gui::DRAWITEMSTRUCT* dis) {
  DrawProgress(m_nProgress);
  CStandardDialog::OnDrawItem(id, dis);
}

void CTestClientDlg::OnPaint() {
  if (IsIconic()) {
    gui::CPaintDC dc(this);
    gui::CRect rc;
    GetClientRect(&rc);
    const int cx = gui::GetSystemMetrics(gui::SM_CXICON);
    const int cy = gui::GetSystemMetrics(gui::SM_CYICON);
    const int x = (rc.Width() - cx + 1) / 2;
    const int y = (rc.Height() - cy + 1) / 2;
    if (m_hIcon) dc.DrawImage(*m_hIcon, gui::CRect(x, y, x + cx, y + cy));
    return;
  }
  CStandardDialog::OnPaint();
}

const gui::Image* CTestClientDlg::OnQueryDragIcon() { return m_hIcon; }
