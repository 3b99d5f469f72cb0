// What vorbek-pack prints at the end of a run: a summary for people, or one JSON document for
// release scripts (--json). Pure: formats a finished (or dry-run) job's result.
#pragma once

#include <string>

#include "tools/vorbek-pack/pack_job.h"

// Versions, packages (names, sizes, SHA-256), the token, what the folder served before, the
// warnings, and the setting.ini lines of a loader for this server.
std::string FormatSummary(const PackOptions& options, const PackResult& result);

// The same as one JSON document (UTF-8; a byte that is not UTF-8 in a path shows as U+FFFD):
//   tool, toolVersion, dryRun, serverFolder, previous {bundleVersionCode, testVersionCode} or
//   null, versions {bundleVersionCode, incVersionCode, testVersionCode, testStopVersionCode,
//   buldleCheck}, bundleToken, testBundleToken (or null), packages [{kind "full" |
//   "incremental" | "test", name, versionCode, files, contentBytes, bytes, sha256, replaced (a
//   file of that name was there), replacedWithOtherBytes (bytes, sha256 and the last are null
//   in a dry run)}], incremental {fromVersion, added, changed, removedFiles} or null,
//   partFilesRemoved, settingLines (the lines of setting.ini, "[vorbek]" first), warnings.
std::string FormatJsonSummary(const PackOptions& options, const PackResult& result);
