// The launcher's login-address handling and the loader command line built from its result.
//
// Input: the address the browser reports, as UTF-8 (invalid bytes become replacement
// characters). Properties: SplitString pieces rejoin to the text with n + 1 pieces for n
// separators; UrlDecode never grows a text and leaves a text without "%" and "+" alone;
// a successful extraction has a non-empty user id and a key without "="; the command line
// keeps its fixed frame (quoted loader name, then the four fields in order) whatever the
// address held; the verdict agrees with the extraction.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/loader_start.h"
#include "launcher/login_url.h"
#include "launcher/portal_pages.h"
#include "platform/text.h"

namespace {

void CheckSplit(const std::u16string& text, char16_t separator) {
  const std::vector<std::u16string> pieces = SplitString(text, separator);
  if (text.empty()) {
    FUZZ_CHECK(pieces.empty());
    return;
  }
  size_t separators = 0;
  for (char16_t c : text) separators += (c == separator);
  FUZZ_CHECK(pieces.size() == separators + 1);
  std::u16string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined.push_back(separator);
    joined += pieces[i];
  }
  FUZZ_CHECK(joined == text);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::u16string url = plat::Utf8ToWide(raw);

  CheckSplit(url, u'&');
  CheckSplit(url, u'=');

  const std::string decoded = UrlDecode(raw);
  FUZZ_CHECK(decoded.size() <= raw.size());
  if (raw.find_first_of("%+") == std::string::npos) FUZZ_CHECK(decoded == raw);

  LoginResult login;
  const bool ok = ParseLoginUrl(url, &login);
  if (ok) {
    FUZZ_CHECK(!login.strUserId.empty());
    FUZZ_CHECK(!login.strKey.empty());
    FUZZ_CHECK(login.strKey.find(u'=') == std::u16string::npos);
  }

  const std::string line = BuildLoaderProcessCommandLine(login, u"ZEXA_");
  const std::string params = BuildLoaderCommandLine(login, u"ZEXA_");
  FUZZ_CHECK(line == "\"vorbekLoader.exe\" " + params);
  FUZZ_CHECK(params.rfind("ID=", 0) == 0);
  FUZZ_CHECK(EndsWith(params, ",PID=ZEXA_,PROCPARA=66666"));
  FUZZ_CHECK(params.find(",Key=") != std::string::npos);
  FUZZ_CHECK(params.size() == 3 + plat::WideToAnsi(login.strUserId).size() + 5 +
                                  plat::WideToAnsi(login.strKey).size() + 25);

  // The verdict on the production table agrees with the extraction for login addresses.
  static const PortalPages pages = MakePortalPages(u"", u"", u"");
  LoginResult fromVerdict;
  const LoginUrlVerdict verdict = EvaluateLoginUrl(url, pages, &fromVerdict);
  if (verdict == LoginUrlVerdict::kStartLoader) {
    FUZZ_CHECK(ok);
    FUZZ_CHECK(fromVerdict.strUserId == login.strUserId && fromVerdict.strKey == login.strKey);
  } else if (verdict == LoginUrlVerdict::kCloseOnly) {
    FUZZ_CHECK(!ok);
  }
  if (url.find(u"plimo/login") == std::u16string::npos) {
    FUZZ_CHECK(verdict == LoginUrlVerdict::kNone);
  }
  return 0;
}
