// The settings-file reader (narrow and wide) on arbitrary file contents.
//
// Properties: no crash or overrun; every value fits the 259-character buffer; for a file of
// plain ASCII (no NUL, no byte-order mark) the wide reader returns exactly the widened narrow
// value, and a key that cannot be in the file gives the default in both forms.
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/text.h"

namespace {

bool PlainAscii(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 || data[i] > 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::PosixPlatform& machine = fuzz::ScratchMachine();
  const std::string host = fuzz::ScratchDir() + "/setting.ini";
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  const std::string pathA = "C:\\setting.ini";
  const std::u16string pathW = u"C:\\setting.ini";
  const bool ascii = PlainAscii(data, size);

  static const char* const kKeys[] = {"version_url", "app_path", "package_url_format", "a", ""};
  for (const char* key : kKeys) {
    const std::string a = machine.GetPrivateProfileStringA("vorbek", key, "", pathA);
    const std::u16string w =
        machine.GetPrivateProfileStringW(u"vorbek", plat::AnsiToWide(key), u"", pathW);
    FUZZ_CHECK(a.size() <= plat::kIniValueMaxChars);
    FUZZ_CHECK(w.size() <= plat::kIniValueMaxChars);
    if (ascii) FUZZ_CHECK(plat::AnsiToWide(a) == w);
  }
  // A key name that holds "=" cannot be matched by any line of the file.
  if (ascii) {
    FUZZ_CHECK(machine.GetPrivateProfileStringA("vorbek", "no=key", "dflt", pathA) == "dflt");
    FUZZ_CHECK(machine.GetPrivateProfileStringW(u"vorbek", u"no=key", u"dflt", pathW) == u"dflt");
  }
  return 0;
}
