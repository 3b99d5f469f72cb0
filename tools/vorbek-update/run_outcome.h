// What vorbek-update tells the operator at the end of a run: the line that says what a
// successful run did, and why a game it was asked to start did not start. Main thread, after the
// engine's worker has ended; reads the installation through the platform object only.
#pragma once

#include <string>

#include "loader/update/update_app.h"
#include "platform/platform.h"

// "installed version 2 in /home/ann/.local/share/TivoranVORBEK" when the run unpacked a package,
// "already at version 2 in ..." when it accepted the installation as it was; "test version" when
// the test version was taken. The folder is the game folder as a path of this machine.
std::string SuccessLine(plat::IPlatform& platform, const UpdateApp& app);

// One line saying what to do when the game in gameDir (Windows form, ending with a backslash)
// could not be started: a missing vorbek.exe, a Windows program without Wine, or a file that is
// neither a Windows program nor executable here.
std::string GameStartHint(plat::IPlatform& platform, const std::string& gameDir);
