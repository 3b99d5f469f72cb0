// The application object.
#include "platform/gui/app.h"

#include "platform/processes.h"

namespace gui {

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(int argc, char** argv) : m_argc(argc), m_argv(argv) {
  g_app = this;
  std::string tail = argc > 0 && argv ? plat::JoinCommandLineTail(argc, argv) : std::string();
  // The blanks after the program path are not part of the tail.
  size_t start = tail.find_first_not_of(" \t");
  m_lpCmdLine = start == std::string::npos ? std::string() : tail.substr(start);
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::RunApplication() {
  InitInstance();
  return ExitInstance();
}

bool CWinApp::InitInstance() { return false; }

int CWinApp::ExitInstance() { return QuitExitCode(); }

}  // namespace gui
