// Narrow/wide text conversions with Windows semantics.
//
// Narrow texts are std::string in the process's ANSI code page; wide texts are UTF-16
// (std::u16string, since wchar_t is 32-bit here). The ANSI code page is 936 (GBK) unless
// the environment variable VORBEK_ACP names another (for example 65001 for UTF-8); it is read
// once per process. A character the target code page cannot hold becomes "?", as the
// Windows conversion functions do with their default character. Invalid input bytes also
// become replacement characters; no conversion ever fails or throws.
// All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr unsigned kCodePageGbk = 936;
constexpr unsigned kCodePageUtf8 = 65001;

// The process's ANSI code page (VORBEK_ACP, default 936).
unsigned AnsiCodePage();

std::u16string CodePageToWide(unsigned codePage, std::string_view text);
std::string WideToCodePage(unsigned codePage, std::u16string_view text);

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace plat
