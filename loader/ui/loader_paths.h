// Where the loader finds its loose files: the loader directory and the pictures under "res".
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/image.h"
#include "platform/platform.h"

// The directory of the loader executable: its module file name (at most 260 bytes) up to, not
// including, the last backslash. Empty when the name has no backslash.
std::string LoaderDirectory(plat::IPlatform& platform);

// Loads a picture by its path relative to the loader directory (e.g. "\\res\\bg.png"): the
// ANSI path is converted to UTF-16 and opened through the platform. A file that is missing or
// not a PNG gives an empty image, which draws nothing.
gui::Image LoadLoaderPicture(plat::IPlatform& platform, std::string_view relative);
