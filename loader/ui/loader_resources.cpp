// The loader's dialog templates (what its resource script holds).
#include "loader/ui/loader_resources.h"

#include "platform/gui/resources.h"

void RegisterLoaderResources() {
  RegisterLoaderPictures();

  gui::DialogTemplate back;
  back.id = IDD_BRASK_BACK;
  back.rect = gui::CRect(0, 0, 635, 404);
  // Visible, thin border, no caption; the window makes itself a popup when created.
  back.style = gui::WS_VISIBLE | gui::WS_BORDER;
  back.caption = "Zorvane";
  gui::RegisterDialogTemplate(back);

  gui::DialogTemplate fore;
  fore.id = IDD_TESTCLIENT_DIALOG;
  fore.rect = gui::CRect(0, 0, 682, 372);
  fore.style = gui::WS_POPUP;  // shown by the back window
  fore.caption = "Zorvane";
  fore.controls = {
      {gui::ControlClass::Edit, IDC_EDIT_CMDLINE, gui::CRect(7, 7, 107, 21), gui::ES_READONLY | gui::ES_MULTILINE, ""},
      // Where the progress bar goes; resized to the bar frame picture at initialisation.
      {gui::ControlClass::Static, IDC_STATIC_PROGRESS, gui::CRect(180, 340, 200, 350), gui::WS_VISIBLE, ""},
      // "请求进程" (GBK)
      {gui::ControlClass::Button, IDC_BTN_REQUEST, gui::CRect(7, 25, 57, 39), gui::BS_PUSHBUTTON,
       "\xC7\xEB\xC7\xF3\xBD\xF8\xB3\xCC"},
  };
  gui::RegisterDialogTemplate(fore);
}
