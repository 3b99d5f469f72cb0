// CBraskTranslucentDlg: the loader's back window (template 135); its fore dialog is the
// CTestClientDlg. User-interface thread only.
#pragma once

#include "loader/ui/translucent_dialog.h"

class CBraskTranslucentDlg : public CTranslucentDialog {
 public:
  explicit CBraskTranslucentDlg(plat::IPlatform& platform, gui::CWnd* parent = nullptr);

 protected:
  CStandardDialog* MakeForeDialog() override;
  void PrepareChildren() override {}
  bool OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnPaint() override;
};
