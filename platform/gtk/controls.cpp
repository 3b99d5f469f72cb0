// The windowless child controls' creation (their behaviour is CWnd's default by kind).
#include "platform/gui/controls.h"

namespace gui {

bool CButton::Create(const std::string& ansiCaption, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
  return CreateControl(ControlKind::Button, ansiCaption, style, rect, parent, id);
}

bool CButton::IsPushed() const { return buttonPushed_; }

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateControl(ControlKind::Edit, "", style, rect, parent, id);
}

bool CStatic::Create(const std::string& ansiText, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
  return CreateControl(ControlKind::Static, ansiText, style, rect, parent, id);
}

}  // namespace gui
