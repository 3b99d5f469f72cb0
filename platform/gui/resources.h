// Resources of a program, found by id: pictures embedded in the executable (generated arrays)
// and dialog templates. A program registers its tables once at start-up, before it creates
// windows; lookups return views into the registered data, which must live for the process.
// Registration belongs to start-up on the user-interface thread; lookups are thread-safe
// after that.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/image.h"
#include "platform/gui/wnd.h"

namespace gui {

// Resource types used by the programs.
inline constexpr std::string_view RT_BITMAP = "BITMAP";
inline constexpr std::string_view RT_ICON = "ICON";
inline constexpr std::string_view RT_PNG = "PNG";

struct ResourceEntry {
  UINT id;
  const char* type;  // RT_BITMAP, RT_ICON, RT_PNG or any other name
  const unsigned char* data;
  size_t size;
};

// Adds entries (a later registration of the same id and type wins).
void RegisterResources(const ResourceEntry* entries, size_t count);
// The bytes of a resource; empty when missing.
std::string_view FindResource(UINT id, std::string_view type);
// A picture resource (PNG bytes, whatever the type name) decoded; empty image when missing.
Image LoadImageResource(UINT id, std::string_view type);
// An icon (RT_ICON, PNG bytes) decoded once and kept for the process; nullptr when missing.
const Image* LoadIconResource(UINT id);

// The window class of a template's control (what a resource script names "BUTTON", "EDIT",
// "STATIC"): the dialog makes a CButton, a CEdit or a CStatic for it.
enum class ControlClass { Button, Edit, Static };

// One control of a dialog template.
struct DialogControlTemplate {
  ControlClass kind = ControlClass::Button;
  UINT id = 0;
  CRect rect;        // dialog units
  DWORD style = 0;   // WS_VISIBLE, WS_DISABLED, BS_*, ES_*...
  std::string text;  // ANSI
};

// A dialog template (what a dialog resource holds).
struct DialogTemplate {
  UINT id = 0;
  CRect rect;  // dialog units; (left, top) is the position, screen coordinates
  DWORD style = WS_POPUP | WS_VISIBLE;
  DWORD exStyle = 0;
  std::string caption;  // ANSI
  std::vector<DialogControlTemplate> controls;
};

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
// nullptr when no template has the id.
const DialogTemplate* FindDialogTemplate(UINT id);

}  // namespace gui
