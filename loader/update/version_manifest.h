// version.xml: the reader and the pure decision rules over its numbers.
//
// R is the server copy's bundleVersionCode, L the installed copy's, T the test installed
// copy's (0 when missing or unusable), M the server copy's details. Version codes compare as
// unsigned 32-bit numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/update_reason.h"
#include "platform/platform.h"

struct VersionManifest {
  uint32_t testVersionCode = 0;
  uint32_t testStopVersionCode = 0;
  uint32_t incVersionCode = 0;
  bool buldleCheck = false;  // text exactly "true"
  std::string buldleTok;     // unchanged text, empty when absent
};

// Reads the file at path (narrow or wide form); fills manifest (cleared first) when given.
// Returns bundleVersionCode, 0 when the file is missing, unreadable or unusable; then *why (when
// given) says which: the file that cannot be read with the OS error (kManifestUnreadable), or
// what makes its content unusable (kManifestUnusable: the XML error with its line, the missing
// element, a code that is not a number above 0), with the file as subject.
uint32_t ParseVersionManifest(plat::IPlatform& platform, const std::string& path,
                              VersionManifest* manifest, UpdateReason* why = nullptr);
uint32_t ParseVersionManifest(plat::IPlatform& platform, const std::u16string& path,
                              VersionManifest* manifest, UpdateReason* why = nullptr);
// The same over bytes already in memory (the file readers use it); the reason has no subject.
uint32_t ParseVersionManifestBytes(const std::string& bytes, VersionManifest* manifest,
                                   UpdateReason* why = nullptr);

// The whole file as the readers above load it (at most 1 MiB); false and empty bytes when it
// cannot be opened or read, or is larger.
bool ReadVersionManifestFile(plat::IPlatform& platform, const std::string& path, std::string* bytes);
bool ReadVersionManifestFile(plat::IPlatform& platform, const std::u16string& path, std::string* bytes);

// The texts of the named children of update/package, by the readers' rules (the first element
// of each name; its text only when its first child node is a text node, unchanged). Absent or
// empty elements are left out of *texts. False when the bytes are no usable document (no
// update/package), with *texts empty.
bool ReadPackageChildTexts(const std::string& bytes, const std::vector<std::string>& names,
                           std::map<std::string, std::string>* texts);

// Test offer rule: R >= L and (M.testVersionCode > R or (T > R and T > M.testStopVersionCode)).
bool ShouldOfferTest(uint32_t R, uint32_t L, uint32_t T, const VersionManifest& M);

// Installed rule: a package is needed when R > L.
bool NeedsPackage(uint32_t R, uint32_t L);

// Whether the manifest expects a bundle token: only then is the installed token computed and
// compared. An empty buldleTok never matches.
bool ExpectsBundleToken(const VersionManifest& M);

// Bundle verdict (only when R <= L). tokenEqual is the result of the token comparison, false
// when no token is expected (none computed). True: the installation is accepted.
bool AcceptInstallation(const VersionManifest& M, bool tokenEqual, bool criticalFilesPresent);

enum class PackageKind { Full, Incremental, Test };

// Package choice rule.
PackageKind ChoosePackage(bool testAccepted, uint32_t R, uint32_t L, const VersionManifest& M);
