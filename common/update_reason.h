// Why an update step failed, in words a player's support contact or an operator can act on.
//
// An UpdateReason carries
//   - the cause: an UpdateCause, also available as a std::error_code of the category
//     "vorbek.update", so callers compare causes without parsing any text;
//   - the step of the run it happened in (settings, manifest, package, unpacking, ...), set by
//     whoever knows the step (lower layers leave it empty, the update worker fills it in);
//   - the subject: the address, file or archive entry it concerns;
//   - the detail: the HTTP status, libcurl's error text, the decoder's message, the numbers;
//   - the OS error, when the operating system refused something (std::error_code).
// Every text is UTF-8 and safe to show and to write to a log: addresses are passed through
// SafeAddress (no user names, passwords or query strings) before they become a subject or a
// detail. No secret ever belongs in a reason.
//
// The reason does not replace the result codes: a run still ends with one UpdateStatus, and the
// player still sees the message of that status. The reason says which of the many ways to
// reach that status it was.
//
// Adding a cause: give it an unused number in its group (numbers are never reused or changed:
// tests and tools compare them) and a message in update_reason.cpp.
//
// Value type, no shared state; any thread. Nothing here throws except std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

enum class UpdateCause : int {
  kNone = 0,

  // Settings and the machine.
  kSettingsFileMissing = 1,  // subject: the settings file
  kSettingMissing = 2,       // subject: the key; detail: the settings file
  kSettingInvalid = 3,       // subject: the key; detail: what is wrong with its value
  kGameRunning = 4,          // subject: the process name
  kInstallFolder = 5,        // subject: the folder that could not be made; detail: what was used

  // Transfers.
  kFileCreate = 20,       // subject: the file that could not be created; os: why
  kFileWrite = 21,        // subject: the file; os: why (a full disk)
  kTransferFailed = 22,   // subject: the address; detail: libcurl's error text
  kRedirectRefused = 23,  // subject: the address; detail: where it led and why it was refused
  kTransferStalled = 24,  // subject: the address; detail: libcurl's error text
  kHttpStatus = 25,       // subject: the address; detail: "HTTP n" and what the answer was
  kAddressInvalid = 26,   // subject: the setting; detail: why no address could be made
  kRangeMismatch = 27,    // subject: the address; detail: the answer and what was asked for

  // The version manifest.
  kManifestUnreadable = 40,  // subject: the file; os: why
  kManifestUnusable = 41,    // subject: the file or address; detail: what is missing or wrong

  // The package.
  kPackageTooSmall = 60,     // subject: the address; detail: the size
  kArchiveUnreadable = 61,   // subject: the archive; detail: the reader's message; os
  kEntryRefused = 62,        // subject: the entry name; detail: why it may not be unpacked
  kEntryDamaged = 63,        // subject: the entry name; detail: the decoder's message (CRC)
  kEntryTarget = 64,         // subject: the file in the way; detail: what it is (read-only, a folder)
  kEntryWrite = 65,          // subject: the file being written; detail: the entry; os: why
  kVersionMismatch = 66,     // subject: the unpacked version.xml; detail: what it says
  kInstallCommit = 67,       // subject: the file that could not be moved into place; detail: what; os

  // Checks of what the server sent against what the publisher signed.
  kSignatureInvalid = 80,    // subject: the signed file or its signature; detail: why
  kManifestStale = 81,       // subject: the address; detail: the dates (rollback, expiry)
  kPackageMismatch = 82,     // subject: the address; detail: size or digest, expected and got

  // The run itself.
  kAbandoned = 100,          // the owner went away while the run waited
  kInternal = 101,           // out of memory, no thread; detail: what
};

// Where in a run a reason arose. kNone: not (yet) known.
enum class UpdateStep : int {
  kNone = 0,
  kSettings,
  kInstallFolder,
  kGameCheck,
  kManifest,
  kSignature,
  kInstalledCheck,
  kPackage,
  kUnpacking,
  kVerification,
  kTokenCheck,
};

// The category of UpdateCause error codes; its name is "vorbek.update", its messages are the
// cause messages below.
const std::error_category& UpdateCategory();
std::error_code make_error_code(UpdateCause cause);

template <>
struct std::is_error_code_enum<UpdateCause> : std::true_type {};

// Short English text of a cause ("the server answered with an error status"); "" for kNone.
const char* UpdateCauseMessage(UpdateCause cause);
// Name of a step as logs show it ("package"); "" for kNone.
const char* UpdateStepName(UpdateStep step);

class UpdateReason {
 public:
  // No failure.
  UpdateReason() = default;
  UpdateReason(UpdateCause cause, std::string subject, std::string detail = {}, std::error_code os = {})
      : cause_(cause), subject_(std::move(subject)), detail_(std::move(detail)), os_(os) {}

  // True when this describes a failure.
  bool failed() const { return cause_ != UpdateCause::kNone; }
  UpdateCause cause() const { return cause_; }
  std::error_code code() const { return make_error_code(cause_); }
  UpdateStep step() const { return step_; }
  const std::string& subject() const { return subject_; }
  const std::string& detail() const { return detail_; }
  std::error_code os() const { return os_; }

  // Sets the step unless one is set already (the innermost caller that knows it wins).
  UpdateReason& At(UpdateStep step) {
    if (step_ == UpdateStep::kNone) step_ = step;
    return *this;
  }
  // Appends to the detail ("; " between parts).
  UpdateReason& AddDetail(std::string_view more);

  // One line: "step: cause message: subject (detail; OS message)", leaving out what is empty.
  // "" when nothing failed.
  std::string Text() const;

 private:
  UpdateCause cause_ = UpdateCause::kNone;
  UpdateStep step_ = UpdateStep::kNone;
  std::string subject_;
  std::string detail_;
  std::error_code os_;
};

// An address as it may be shown and logged: scheme, host, port and path; a user name or
// password before the host becomes "***@", a query or fragment becomes "?***" (signed CDN
// addresses and tokens travel there). Text that is not an address is returned unchanged,
// except that control characters become "?".
std::string SafeAddress(std::string_view url);
// SafeAddress applied to every "scheme://..." inside a longer text (libcurl's messages quote
// addresses); control characters become "?".
std::string SafeText(std::string_view text);

// A path of the engine for a reason: narrow paths are in the ANSI code page, wide ones UTF-16;
// both come out as UTF-8.
std::string PathText(std::string_view ansiPath);
std::string PathText(std::u16string_view widePath);
