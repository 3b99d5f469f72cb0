// Archive entry names turned into paths below an output directory. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits an entry name at "/" and "\" into its components; empty and "." components are
// dropped. False for a name that would leave the output directory: one that begins with a
// separator (absolute), one that begins with a drive letter and a colon ("C:x", "C:\x"), and
// one with a ".." component anywhere; also a name with a component that Windows keeps for a
// device ("CON", "nul.txt", "LPT1.dll"; common/device_names.h), which no player could hold.
// The components are then safe to append one by one.
bool SplitEntryName(std::u16string_view name, std::vector<std::u16string>* components);

// The components joined with backslashes, the first count of them (all when count is larger).
std::u16string JoinComponents(const std::vector<std::u16string>& components, size_t count);
