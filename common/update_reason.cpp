#include "common/update_reason.h"

#include "platform/text.h"

namespace {

class UpdateErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vorbek.update"; }
  std::string message(int value) const override {
    const char* text = UpdateCauseMessage(static_cast<UpdateCause>(value));
    return *text != '\0' ? text : "no failure";
  }
};

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A reason is one line of a log: no line breaks, no terminal escapes from a hostile server.
void AppendPrintable(std::string* out, std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out->push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
}

// Where the scheme of an address that has "://" at `colon` begins; npos when the letters
// before it are not a scheme.
size_t SchemeStart(std::string_view text, size_t colon) {
  size_t start = colon;
  while (start > 0 && IsSchemeChar(text[start - 1])) --start;
  while (start < colon && !IsLetter(text[start])) ++start;  // a scheme begins with a letter
  return start < colon ? start : std::string_view::npos;
}

// The address that starts at text[0] (known to be "scheme://..."), made safe; *used is set to
// the number of characters of text it covered.
std::string SafeAddressAt(std::string_view text, bool wholeText, size_t* used) {
  const size_t sep = text.find("://");
  std::string out;
  AppendPrintable(&out, text.substr(0, sep + 3));
  size_t end = text.size();
  if (!wholeText) {
    // Inside a message an address ends at a blank or a quote.
    const size_t stop = text.find_first_of(" \t\r\n\"'<>", sep + 3);
    if (stop != std::string_view::npos) end = stop;
  }
  *used = end;
  const std::string_view rest = text.substr(sep + 3, end - (sep + 3));
  const size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    out += "***@";
    AppendPrintable(&out, authority.substr(at + 1));
  } else {
    AppendPrintable(&out, authority);
  }
  if (authorityEnd == std::string_view::npos) return out;
  const std::string_view tail = rest.substr(authorityEnd);
  const size_t query = tail.find_first_of("?#");
  AppendPrintable(&out, tail.substr(0, query));
  if (query != std::string_view::npos) {
    out.push_back(tail[query]);
    out += "***";
  }
  return out;
}

}  // namespace

const std::error_category& UpdateCategory() {
  static const UpdateErrorCategory category;
  return category;
}

std::error_code make_error_code(UpdateCause cause) { return {static_cast<int>(cause), UpdateCategory()}; }

const char* UpdateCauseMessage(UpdateCause cause) {
  switch (cause) {
    case UpdateCause::kNone: return "";
    case UpdateCause::kSettingsFileMissing: return "the settings file is missing";
    case UpdateCause::kSettingMissing: return "a required setting is missing";
    case UpdateCause::kSettingInvalid: return "a setting has an unusable value";
    case UpdateCause::kGameRunning: return "the game is running";
    case UpdateCause::kInstallFolder: return "the install folder could not be created";
    case UpdateCause::kFileCreate: return "cannot create the file";
    case UpdateCause::kFileWrite: return "cannot write the file";
    case UpdateCause::kTransferFailed: return "the transfer failed";
    case UpdateCause::kRedirectRefused: return "a redirect was refused";
    case UpdateCause::kTransferStalled: return "the transfer stalled";
    case UpdateCause::kHttpStatus: return "the server answered with an error status";
    case UpdateCause::kAddressInvalid: return "no address could be made from the setting";
    case UpdateCause::kRangeMismatch: return "the server's answer does not fit the bytes asked for";
    case UpdateCause::kManifestUnreadable: return "cannot read the version manifest";
    case UpdateCause::kManifestUnusable: return "the version manifest is unusable";
    case UpdateCause::kPackageTooSmall: return "the package is too small";
    case UpdateCause::kArchiveUnreadable: return "the package is not a readable 7z archive";
    case UpdateCause::kEntryRefused: return "an archive entry was refused";
    case UpdateCause::kEntryDamaged: return "an archive entry is damaged";
    case UpdateCause::kEntryTarget: return "something is in the way of an archive entry";
    case UpdateCause::kEntryWrite: return "cannot write an unpacked file";
    case UpdateCause::kVersionMismatch: return "the unpacked version is not the expected one";
    case UpdateCause::kInstallCommit: return "the unpacked package could not be moved into place";
    case UpdateCause::kSignatureInvalid: return "the signature does not verify";
    case UpdateCause::kManifestStale: return "the signed manifest is out of date";
    case UpdateCause::kPackageMismatch: return "the package is not the one the manifest names";
    case UpdateCause::kAbandoned: return "the run was abandoned";
    case UpdateCause::kInternal: return "internal failure";
  }
  return "unknown cause";
}

const char* UpdateStepName(UpdateStep step) {
  switch (step) {
    case UpdateStep::kNone: return "";
    case UpdateStep::kSettings: return "settings";
    case UpdateStep::kInstallFolder: return "install folder";
    case UpdateStep::kGameCheck: return "game check";
    case UpdateStep::kManifest: return "manifest";
    case UpdateStep::kSignature: return "signature";
    case UpdateStep::kInstalledCheck: return "installed check";
    case UpdateStep::kPackage: return "package";
    case UpdateStep::kUnpacking: return "unpacking";
    case UpdateStep::kVerification: return "verification";
    case UpdateStep::kTokenCheck: return "token check";
  }
  return "unknown step";
}

UpdateReason& UpdateReason::AddDetail(std::string_view more) {
  if (more.empty()) return *this;
  if (!detail_.empty()) detail_ += "; ";
  detail_ += more;
  return *this;
}

std::string UpdateReason::Text() const {
  if (!failed()) return {};
  std::string out;
  if (step_ != UpdateStep::kNone) {
    out += UpdateStepName(step_);
    out += ": ";
  }
  out += UpdateCauseMessage(cause_);
  if (!subject_.empty()) {
    out += ": ";
    AppendPrintable(&out, subject_);
  }
  std::string inner;
  AppendPrintable(&inner, detail_);
  if (os_) {
    if (!inner.empty()) inner += "; ";
    AppendPrintable(&inner, os_.message());
  }
  if (!inner.empty()) out += " (" + inner + ")";
  return out;
}

std::string SafeAddress(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || SchemeStart(url, sep) != 0) {
    std::string out;
    AppendPrintable(&out, url);
    return out;
  }
  size_t used = 0;
  return SafeAddressAt(url, true, &used);
}

std::string SafeText(std::string_view text) {
  std::string out;
  size_t done = 0;
  size_t search = 0;
  for (;;) {
    const size_t sep = text.find("://", search);
    if (sep == std::string_view::npos) break;
    const size_t start = SchemeStart(text, sep);
    if (start == std::string_view::npos || start < done) {
      search = sep + 3;
      continue;
    }
    AppendPrintable(&out, text.substr(done, start - done));
    size_t used = 0;
    out += SafeAddressAt(text.substr(start), false, &used);
    done = start + used;
    search = done;
  }
  AppendPrintable(&out, text.substr(done));
  return out;
}

std::string PathText(std::string_view ansiPath) { return plat::AnsiToUtf8(ansiPath); }

std::string PathText(std::u16string_view widePath) { return plat::WideToUtf8(widePath); }
