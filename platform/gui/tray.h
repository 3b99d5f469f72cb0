// The notification area and popup menus.
//
// Shell_NotifyIcon(NIM_ADD) shows an icon with a tooltip in the desktop's notification area
// (an XEmbed tray on X). Mouse actions on it are posted to the icon's window as the callback
// message with wParam = the icon id and lParam = WM_LBUTTONUP (left click) or WM_RBUTTONUP
// (right click / menu key). When the desktop has no notification area NIM_ADD fails and no
// icon exists, as the Windows call fails without a taskbar; NIM_MODIFY then fails too. So a
// caller can tell whether the icon is really there to bring its windows back. Icons are
// removed with NIM_DELETE or when the process ends.
//
// CMenu::TrackPopupMenu shows a popup menu at a screen point and runs until it closes; the
// chosen item is sent to the owner as WM_COMMAND with its id. The menu window carries the item
// texts in the X property "_VORBEK_MENU_ITEMS" (UTF-8, one per line) for automation.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/image.h"
#include "platform/gui/messages.h"

namespace gui {

class CWnd;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  DWORD cbSize = 508;
  CWnd* hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  const Image* hIcon = nullptr;
  std::string szTip;  // ANSI, at most 127 bytes are used
};

// False when the request is malformed (no window, an icon that exists already for NIM_ADD,
// an unknown one for NIM_MODIFY/NIM_DELETE), when there is no display, and for NIM_ADD and
// NIM_MODIFY when no notification area shows the icon.
bool Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

constexpr UINT MF_STRING = 0x0;
constexpr UINT TPM_LEFTALIGN = 0x0;
constexpr UINT TPM_LEFTBUTTON = 0x0;
constexpr UINT TPM_RIGHTBUTTON = 0x2;

class CMenu {
 public:
  bool CreatePopupMenu();
  bool AppendMenuA(UINT flags, UINT id, const std::string& ansiText);
  // Shows the menu, waits until it closes, then sends the chosen command to the owner.
  // False when nothing was chosen or there is no display.
  bool TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);
  void DestroyMenu() { items_.clear(); }

  struct Item {
    UINT id;
    std::string ansiText;
  };
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
};

}  // namespace gui
