# Turns the loader's embedded pictures into C arrays and a registration function.
#   cmake -DSRC_DIR=<loader/ui/rc> -DOUT=<file.cpp> -P embed_pictures.cmake
# Each entry: resource id, resource type, file under SRC_DIR.
set(ENTRIES
  "128|ICON|icon_128.png"
  "140|BITMAP|tray_140.png"
  "142|BITMAP|minimize_142.png"
  "143|BITMAP|decline_143.png"
  "144|BITMAP|accept_144.png")

set(arrays "")
set(table "")
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 type)
  list(GET parts 2 file)
  file(READ "${SRC_DIR}/${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kPicture${id}[] = {${bytes}};\n")
  string(APPEND table "    {${id}, \"${type}\", kPicture${id}, sizeof(kPicture${id})},\n")
endforeach()

file(WRITE "${OUT}.tmp" "// Generated from loader/ui/rc by embed_pictures.cmake; do not edit.
#include \"loader/ui/loader_resources.h\"
#include \"platform/gui/resources.h\"

namespace {
${arrays}}  // namespace

void RegisterLoaderPictures() {
  static const gui::ResourceEntry entries[] = {
${table}  };
  gui::RegisterResources(entries, sizeof(entries) / sizeof(entries[0]));
}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
