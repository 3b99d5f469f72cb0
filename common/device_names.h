// Names that Windows keeps for its devices. Pure; any thread.
#pragma once

#include <string_view>

// True when a file or folder name (one path component) names a Windows device and so cannot
// be a file on the players' machines: CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 (also with
// a superscript 1, 2 or 3), in any letter case, alone or followed by an extension ("nul.txt",
// "LPT1.dll", "con.tar.gz"); blanks before the extension do not help ("aux .txt").
bool IsWindowsDeviceName(std::u16string_view name);
