// The newest <signedAt> this machine accepted from a signed manifest: the memory that makes a
// replayed older manifest (a rollback, or a manifest frozen at an old release) recognisable.
//
// Kept in the application-data folder as <appdata>\vorbekLoader\manifest-signed-at: one decimal
// number and a line end. It is written to "manifest-signed-at.new" beside it and moved over the
// old file, so a reader finds the old number or the new one, never a part. Wide paths
// throughout (a user name outside the code page is no obstacle). Thread-safe (no state).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The stored number; 0 when there is none or it cannot be read (a missing or damaged file).
uint64_t LoadNewestSignedAt(plat::IPlatform& platform);

// Stores value (creating the folder when missing). False when the application-data folder is
// unknown or the file cannot be written; the old number then stays.
bool StoreNewestSignedAt(plat::IPlatform& platform, uint64_t value);
