// The launcher's resources: ids, the embedded pictures, the dialog templates and the string
// table. RegisterLauncherResources runs once at start-up on the user-interface thread, before
// any window is made.
#pragma once

#include <string>

#include "platform/gui/geometry.h"

// Icon, dialog templates and strings.
constexpr gui::UINT IDR_MAINFRAME = 128;     // window and taskbar icon
constexpr gui::UINT IDD_LOGIN_FORE = 102;    // the fore dialog
constexpr gui::UINT IDD_LOGIN_BACK = 104;    // the back window
constexpr gui::UINT IDS_APP_CAPTION = 1;     // "Zorvane 微端"
constexpr gui::UINT IDS_EXIT_QUESTION = 131; // "您确定要退出游戏么？"

// Controls of the fore dialog.
constexpr gui::UINT IDC_BTN_HOME = 1000;
constexpr gui::UINT IDC_BTN_GUIDE = 1001;
constexpr gui::UINT IDC_BTN_SERVICE = 1002;
constexpr gui::UINT IDC_BTN_GROUP = 1003;
constexpr gui::UINT IDC_BTN_CLOSE = 1005;
constexpr gui::UINT IDC_BROWSER = 1006;
constexpr gui::UINT IDC_BTN_MINIMIZE = 1007;

// Pictures (resource type "PNG").
constexpr gui::UINT IDB_BACKGROUND = 162;
constexpr gui::UINT IDB_FORUM_HOVER = 163, IDB_FORUM_NORMAL = 164;
constexpr gui::UINT IDB_GUIDE_HOVER = 165, IDB_GUIDE_NORMAL = 166;
constexpr gui::UINT IDB_SERVICE_HOVER = 167, IDB_SERVICE_NORMAL = 168;
constexpr gui::UINT IDB_HOME_HOVER = 169, IDB_HOME_NORMAL = 170;
constexpr gui::UINT IDB_CLOSE_PRESSED = 171, IDB_CLOSE_HOVER = 172, IDB_CLOSE_NORMAL = 173;
constexpr gui::UINT IDB_FORUM_PRESSED = 174, IDB_GUIDE_PRESSED = 175, IDB_SERVICE_PRESSED = 176;
constexpr gui::UINT IDB_HOME_PRESSED = 177;
constexpr gui::UINT IDB_MIN_PRESSED = 181, IDB_MIN_HOVER = 182, IDB_MIN_NORMAL = 183;

// Registers the embedded pictures and icon and the dialog templates 102 and 104.
void RegisterLauncherResources();

// The string table (UTF-16); empty for an unknown id.
std::u16string LoadStringW(gui::UINT id);
