// The browser control's host: CCustomControlSite gives the document-host answers of the
// launcher (no context menu, no border, no scroll bars, the engine's own accelerator keys, and
// window.external = the application's CImpIDispatch). CCustomOccManager makes one site per
// browser control for the dialog that holds it; the application enables its manager at
// start-up (AfxEnableControlContainer) and every browser control created afterwards is hosted
// by a CCustomControlSite.
//
// The application owns the manager and the CImpIDispatch; a dialog owns the sites of its
// controls. User-interface thread only.
#pragma once

#include <memory>

#include "platform/gui/web_browser.h"

class CImpIDispatch;

class CCustomControlSite : public gui::IWebBrowserHost {
 public:
  CCustomControlSite(gui::CWnd* container, CImpIDispatch* external);

  // ShowContextMenu: handled, so no menu appears anywhere on the page.
  bool ShowContextMenu(gui::CPoint screenPoint) override;
  // GetHostInfo: no 3D border, no scroll bars (12).
  gui::DWORD GetHostInfoFlags() override;
  // TranslateAccelerator: not taken (S_FALSE), the engine handles its own keys.
  bool TranslateAccelerator(const gui::MSG& keyDown) override;
  // GetExternal: the application's object, or none when there is none.
  const gui::WebExternalObject* GetExternal() override;

  gui::CWnd* Container() const { return m_pContainer; }

 private:
  gui::CWnd* m_pContainer;
  CImpIDispatch* m_pExternal;
};

class CCustomOccManager {
 public:
  explicit CCustomOccManager(CImpIDispatch* external) : m_pExternal(external) {}
  std::unique_ptr<CCustomControlSite> CreateSite(gui::CWnd* container) const;

 private:
  CImpIDispatch* m_pExternal;
};

// The manager used for browser controls from now on (nullptr: controls get no site and keep
// the engine's defaults). The caller keeps ownership.
void AfxEnableControlContainer(CCustomOccManager* manager);
CCustomOccManager* AfxGetControlContainerManager();
