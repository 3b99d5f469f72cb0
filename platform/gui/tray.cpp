// Shell_NotifyIcon and popup menus on the installed window system.
#include "platform/gui/tray.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"
#include "platform/text.h"

namespace gui {

namespace {

// Icons refer to their window by serial: the loader never removes its icon, so it may outlive
// the window and must not reach a window object that is gone.
struct TrayIcon {
  std::unique_ptr<NativeTrayIcon> native;
  UINT callback = 0;
};

std::map<std::pair<uint64_t, UINT>, TrayIcon>& Icons() {
  static auto* icons = new std::map<std::pair<uint64_t, UINT>, TrayIcon>;  // for the process
  return *icons;
}

void Apply(TrayIcon& icon, const NOTIFYICONDATA& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.native->SetImage(data.hIcon);
  if (data.uFlags & NIF_TIP) icon.native->SetTooltip(plat::AnsiToUtf8(data.szTip.substr(0, 127)));
}

}  // namespace

bool Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
  IWindowSystem* system = WindowSystem();
  if (!data || !data->hWnd || !data->hWnd->IsWindow() || !system) return false;
  const auto key = std::make_pair(WindowEvents::SerialOf(data->hWnd), data->uID);
  auto it = Icons().find(key);
  switch (message) {
    case NIM_ADD: {
      if (it != Icons().end()) return false;  // already there, as Windows answers
      const uint64_t serial = key.first;
      const UINT id = data->uID;
      std::unique_ptr<NativeTrayIcon> native = system->CreateTrayIcon([key, serial, id](UINT mouseMessage) {
        auto found = Icons().find(key);
        CWnd* wnd = FindLiveWindow(serial);
        if (found != Icons().end() && wnd && found->second.callback) {
          wnd->PostMessage(found->second.callback, id, static_cast<LPARAM>(mouseMessage));
        }
      });
      if (!native) return false;  // no notification area: no icon
      TrayIcon& icon = Icons()[key];
      icon.native = std::move(native);
      Apply(icon, *data);
      return true;
    }
    case NIM_MODIFY:
      if (it == Icons().end()) return false;
      Apply(it->second, *data);
      return it->second.native->IsShown();
    case NIM_DELETE:
      if (it == Icons().end()) return false;
      Icons().erase(it);
      return true;
    default: return false;
  }
}

bool CMenu::CreatePopupMenu() {
  items_.clear();
  return true;
}

bool CMenu::AppendMenuA(UINT, UINT id, const std::string& ansiText) {
  items_.push_back({id, ansiText});
  return true;
}

bool CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* owner) {
  IWindowSystem* system = WindowSystem();
  if (!system || items_.empty()) return false;
  std::vector<std::string> labels;
  for (const Item& item : items_) labels.push_back(plat::AnsiToUtf8(item.ansiText));
  // The items are copied: the owner's handlers may change or destroy this menu.
  const std::vector<Item> items = items_;
  const int chosen = system->TrackPopupMenu(labels, x, y);
  if (chosen < 0 || static_cast<size_t>(chosen) >= items.size() || !owner || !owner->IsWindow()) return false;
  owner->SendMessage(WM_COMMAND, MAKEWPARAM(items[static_cast<size_t>(chosen)].id, 0), 0);
  return true;
}

}  // namespace gui
