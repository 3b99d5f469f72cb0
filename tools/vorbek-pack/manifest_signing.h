// Signing a server folder: the size and SHA-256 of every package just written, the signing
// time (and an expiry), all inside <package> of version.xml, and version.xml.sig beside it
// with the base64 Ed25519 signature of the manifest's exact bytes. Single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "tools/vorbek-pack/pack_job.h"
#include "tools/vorbek-pack/signing_key.h"

constexpr char kSignatureFileName[] = "version.xml.sig";
constexpr int32_t kMaxValidDays = 36500;

// The elements to add inside <package> for the packages of *result (written: their sizes and
// SHA-256 are known), with the signing time (now, UTC seconds) and the expiry (validDays later,
// none for 0), which it records in *result. False with a message when a package was not
// written.
bool PrepareTrustElements(int32_t validDays, PackResult* result, std::string* elements, std::string* error);

// The contents of version.xml.sig for the manifest's bytes: base64 and a line end; empty on
// failure.
std::string SignatureFileText(const SigningKey& key, const std::string& manifestXml);
