#include "launcher/loader_start.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(LoaderCommandLine, FieldsInFixedOrderWithoutQuotingOrEscaping) {
  const struct {
    LoginResult login;
    std::string line;
  } cases[] = {
      {{u"abc", u"userid-abc&token-xyz"},
       "\"vorbekLoader.exe\" ID=abc,Key=userid-abc&token-xyz,PID=ZEXA_,PROCPARA=66666"},
      {{u"a,b=c", u"userid-a,b-c&k-%2C+"},
       "\"vorbekLoader.exe\" ID=a,b=c,Key=userid-a,b-c&k-%2C+,PID=ZEXA_,PROCPARA=66666"},
      {{u"x y\"z", u"k-\"q\""},
       "\"vorbekLoader.exe\" ID=x y\"z,Key=k-\"q\",PID=ZEXA_,PROCPARA=66666"},
      {{u"", u""}, "\"vorbekLoader.exe\" ID=,Key=,PID=ZEXA_,PROCPARA=66666"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildLoaderProcessCommandLine(c.login, u"ZEXA_"), c.line);
    // The loader's part is exactly what follows the quoted name and its one blank.
    EXPECT_EQ("\"vorbekLoader.exe\" " + BuildLoaderCommandLine(c.login, u"ZEXA_"), c.line);
  }
}

TEST(LoaderCommandLine, WrittenInTheAnsiCodePage) {
  if (plat::AnsiCodePage() != plat::kCodePageGbk) GTEST_SKIP() << "needs the GBK code page";
  const LoginResult login{u"张三", u"userid-%D5%C5&n-\u0E01"};
  // 张三 in GBK is D5 C5 C8 FD; a character GBK lacks becomes "?".
  EXPECT_EQ(BuildLoaderCommandLine(login, u"ZEXA_"),
            "ID=\xD5\xC5\xC8\xFD,Key=userid-%D5%C5&n-?,PID=ZEXA_,PROCPARA=66666");
}

}  // namespace
