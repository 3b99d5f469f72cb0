// The program's resource tables: pictures by (type, id) and dialog templates by id.
#include "platform/gui/resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace gui {

namespace {

struct Tables {
  std::mutex mutex;
  std::map<std::pair<std::string, UINT>, std::string_view> data;
  std::map<UINT, std::unique_ptr<Image>> icons;
  std::map<UINT, DialogTemplate> dialogs;
};

Tables& GetTables() {
  static Tables* tables = new Tables;  // lives for the process (used until exit)
  return *tables;
}

}  // namespace

void RegisterResources(const ResourceEntry* entries, size_t count) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (size_t i = 0; i < count; ++i) {
    const ResourceEntry& e = entries[i];
    if (!e.type || (!e.data && e.size)) continue;
    t.data[{e.type, e.id}] = std::string_view(reinterpret_cast<const char*>(e.data), e.size);
    if (std::string_view(e.type) == RT_ICON) t.icons.erase(e.id);
  }
}

std::string_view FindResource(UINT id, std::string_view type) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.data.find({std::string(type), id});
  return it == t.data.end() ? std::string_view() : it->second;
}

Image LoadImageResource(UINT id, std::string_view type) {
  Image img;
  std::string_view bytes = FindResource(id, type);
  if (!bytes.empty()) img.LoadPng(bytes);
  return img;
}

const Image* LoadIconResource(UINT id) {
  std::string_view bytes = FindResource(id, RT_ICON);
  if (bytes.empty()) return nullptr;
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto& slot = t.icons[id];
  if (!slot) {
    auto img = std::make_unique<Image>();
    if (!img->LoadPng(bytes)) return nullptr;
    slot = std::move(img);
  }
  return slot.get();
}

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.dialogs[dialogTemplate.id] = dialogTemplate;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.dialogs.find(id);
  return it == t.dialogs.end() ? nullptr : &it->second;
}

}  // namespace gui
