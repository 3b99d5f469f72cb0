// The loader's resources: ids of templates, pictures and controls, and their registration.
#pragma once

#include "platform/gui/geometry.h"

// Dialog templates.
constexpr gui::UINT IDD_TESTCLIENT_DIALOG = 102;  // fore dialog (682 x 372 dialog units)
constexpr gui::UINT IDD_BRASK_BACK = 135;         // back window (635 x 404 dialog units)

// Pictures embedded in the program.
constexpr gui::UINT IDR_MAINFRAME = 128;  // application icon
constexpr gui::UINT IDB_TRAY = 140;       // send-to-tray button, 31 x 31
constexpr gui::UINT IDB_MINIMIZE = 142;   // minimise button, 31 x 31
constexpr gui::UINT IDB_TEST_NO = 143;    // decline the test version, 224 x 93
constexpr gui::UINT IDB_TEST_YES = 144;   // accept the test version, 225 x 93

// Controls of the fore dialog.
constexpr gui::UINT IDC_BTN_TRAY = 123;
constexpr gui::UINT IDC_BTN_MINIMIZE = 125;
constexpr gui::UINT IDC_BTN_TEST_YES = 126;
constexpr gui::UINT IDC_BTN_TEST_NO = 127;
constexpr gui::UINT IDC_BTN_REQUEST = 1003;
constexpr gui::UINT IDC_EDIT_CMDLINE = 1009;
constexpr gui::UINT IDC_STATIC_PROGRESS = 1021;

// The notification-area callback message and the tray icon's id.
constexpr gui::UINT WM_TRAY_NOTIFY = 250;
constexpr gui::UINT kTrayIconId = 128;

// The embedded pictures (generated from loader/ui/rc).
void RegisterLoaderPictures();
// Pictures and the two dialog templates; call once before the first window.
void RegisterLoaderResources();
