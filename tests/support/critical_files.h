// The seven files an installation must hold for the loader to accept it, relative to the install
// folder, in the loader's order. Written out here rather than taken from the loader, so that a
// wrong list in the loader shows in the tests.
#pragma once

inline constexpr const char* kCriticalFiles[] = {
    "vorbek.exe",
    "vorbek_Data\\Mono\\mono.dll",
    "vorbek_Data\\Managed\\Assembly-CSharp.dll",
    "vorbek_Data\\Managed\\Assembly-CSharp-firstpass.dll",
    "vorbek_Data\\Managed\\UnityEngine.dll",
    "vorbek_Data\\Managed\\UnityEngine.UI.dll",
    "vorbek_Data\\Managed\\UnityEngine.Networking.dll",
};
