#include "launcher/custom_control_site.h"

#include "launcher/imp_idispatch.h"

namespace {
CCustomOccManager* g_manager = nullptr;
}

CCustomControlSite::CCustomControlSite(gui::CWnd* container, CImpIDispatch* external)
    : m_pContainer(container), m_pExternal(external) {}

bool CCustomControlSite::ShowContextMenu(gui::CPoint) { return true; }

gui::DWORD CCustomControlSite::GetHostInfoFlags() {
  return gui::DOCHOSTUIFLAG_NO3DBORDER | gui::DOCHOSTUIFLAG_SCROLL_NO;
}

bool CCustomControlSite::TranslateAccelerator(const gui::MSG&) { return false; }

const gui::WebExternalObject* CCustomControlSite::GetExternal() {
  return m_pExternal ? &m_pExternal->ExternalObject() : nullptr;
}

std::unique_ptr<CCustomControlSite> CCustomOccManager::CreateSite(gui::CWnd* container) const {
  return std::make_unique<CCustomControlSite>(container, m_pExternal);
}

void AfxEnableControlContainer(CCustomOccManager* manager) { g_manager = manager; }

CCustomOccManager* AfxGetControlContainerManager() { return g_manager; }
