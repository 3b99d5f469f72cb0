// Checks on the installed game files and on the process list. Worker thread (except one
// QueryFileSizeA call of the install directory selection on the user-interface thread).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Low 32 bits of the size of a file as a signed number; 0 when it cannot be opened.
int32_t QueryFileSizeA(plat::IPlatform& platform, const std::string& path);
int32_t QueryFileSizeW(plat::IPlatform& platform, const std::u16string& path);

// True when all seven critical game files under the install directory (ending with a
// backslash) have a size above 0; stops at the first missing one, whose relative path goes to
// *firstMissing when given.
bool CheckGameFilesA(plat::IPlatform& platform, const std::string& installDir,
                     std::string* firstMissing = nullptr);
bool CheckGameFilesW(plat::IPlatform& platform, const std::u16string& installDir,
                     std::string* firstMissing = nullptr);

// The seven critical files in test order (narrow form, backslash separators), for tools that
// check a build before it is packed.
const std::array<std::string_view, 7>& CriticalGameFilesA();

// The four digested DLL names, in the bundle token's order: reordering them changes every
// token. The first name a file matches is the one it is stored under, so
// "Assembly-CSharp-firstpass.dll" comes before "Assembly-CSharp.dll".
inline constexpr std::array<std::string_view, 4> kDigestedDllNames = {
    "Assembly-CSharp-firstpass.dll",
    "Assembly-CSharp.dll",
    "brask_pc_helper.dll",
    "brask_pc_function.dll",
};
// The same list (the keys of DllDigestTable()).
const std::array<std::string_view, 4>& DigestedDllNamesA();

// Depth-first walk of dir (ending with a backslash) in the listing's (NTFS) order; prefix is dir
// relative to where the walk began (empty at the top). Digests every file matching one of the
// four listed DLL names into DllDigestTable(); links (to folders or files) are neither entered
// nor digested. Reports nothing.
void ScanDllDigestsA(plat::IPlatform& platform, const std::string& dir, const std::string& prefix);
void ScanDllDigestsW(plat::IPlatform& platform, const std::u16string& dir,
                     const std::u16string& prefix);

// The process-wide table from DLL list name to digest (only the worker thread touches it).
std::map<std::string, std::string>& DllDigestTable();

// The 5-byte scrambling key of the bundle token.
using BundleTokenKey = std::array<uint8_t, 5>;
// The built-in key, the default of the "bundle_token_key" setting.
BundleTokenKey DefaultBundleTokenKey();
// "bundle_token_key" of section [vorbek] (10 hex digits) into *key, the built-in key when the
// setting is absent. False when it is present but malformed (*key is then the built-in key):
// a configuration error, since every token computed with the wrong key mismatches.
bool ReadBundleTokenKey(plat::IPlatform& platform, BundleTokenKey* key);
// Parses 10 hex digits; false when the text is anything else.
bool ParseBundleTokenKey(const std::string& hex, BundleTokenKey* key);

// The bundle token of a digest table with a key: the digests concatenated in list order,
// scrambled with the key, MD5 of the result. Pure; shared with the operator's packing tool.
std::string ComputeBundleTokenFrom(const std::map<std::string, std::string>& digests,
                                   const BundleTokenKey& key);
// The token of the current DllDigestTable() with the given key.
std::string ComputeBundleToken(const BundleTokenKey& key);

// True when a process named "vorbek.exe" or "vorbek_pc_webview.exe" (ASCII case-insensitive,
// whole name) runs, with its name as listed in *which when given; false also when the list
// cannot be read.
bool IsGameRunning(plat::IPlatform& platform, std::string* which = nullptr);
