#include "launcher/imp_idispatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/custom_control_site.h"
#include "platform/text.h"

namespace {

std::string Utf8(const std::u16string& s) { return plat::WideToUtf8(s); }

TEST(CImpIDispatch, NamesMatchOnTheirFirstThreeCharacters) {
  const struct {
    std::vector<std::u16string> names;
    std::vector<int> dispids;
    HRESULT result;
  } cases[] = {
      {{u"xxyyzz"}, {12345}, S_OK},
      {{u"xxy"}, {12345}, S_OK},
      {{u"xxyanything"}, {12345}, S_OK},
      {{u"\uFF58\uFF58\uFF59zz"}, {12345}, S_OK},  // fullwidth "xxy"
      {{u"x\uFF58y"}, {12345}, S_OK},              // one fullwidth letter
      // Width is ignored, letter case is not.
      {{u"XXYYZZ"}, {-1}, DISP_E_UNKNOWNNAME},
      {{u"xXy"}, {-1}, DISP_E_UNKNOWNNAME},
      {{u"\uFF38xy"}, {-1}, DISP_E_UNKNOWNNAME},    // fullwidth capital X
      {{u"xx"}, {-1}, DISP_E_UNKNOWNNAME},         // shorter names never match
      {{u"x"}, {-1}, DISP_E_UNKNOWNNAME},
      {{u""}, {-1}, DISP_E_UNKNOWNNAME},
      {{u"xxz"}, {-1}, DISP_E_UNKNOWNNAME},
      {{u"yxxyzz"}, {-1}, DISP_E_UNKNOWNNAME},
      {{u"toString"}, {-1}, DISP_E_UNKNOWNNAME},
      // Every name is answered; one unknown name fails the call.
      {{u"xxyA", u"foo", u"xxyb"}, {12345, -1, 12345}, DISP_E_UNKNOWNNAME},
      {{u"xxyA", u"xxyB"}, {12345, 12345}, S_OK},
      {{}, {}, S_OK},
  };
  CImpIDispatch dispatch;
  for (const auto& c : cases) {
    std::vector<int> dispids{99, 99};
    std::string what;
    for (const auto& n : c.names) what += Utf8(n) + " ";
    EXPECT_EQ(dispatch.GetIDsOfNames(c.names, 0x0804, &dispids), c.result) << what;
    EXPECT_EQ(dispids, c.dispids) << what;
  }
}

TEST(CImpIDispatch, OnlyAPropertyGetOfTheKnownIdGivesWibble) {
  const struct {
    int dispid;
    unsigned flags;
    bool withResult;
    std::optional<std::u16string> result;
  } cases[] = {
      {12345, DISPATCH_PROPERTYGET, true, u"Wibble"},
      {12345, DISPATCH_PROPERTYGET | DISPATCH_METHOD, true, u"Wibble"},
      {12345, DISPATCH_METHOD, true, std::nullopt},
      {12345, DISPATCH_PROPERTYPUT, true, std::nullopt},
      {-1, DISPATCH_PROPERTYGET, true, std::nullopt},
      {7, DISPATCH_PROPERTYGET, true, std::nullopt},
      {12345, DISPATCH_PROPERTYGET, false, std::nullopt},
  };
  CImpIDispatch dispatch;
  for (const auto& c : cases) {
    std::optional<std::u16string> result;
    EXPECT_EQ(dispatch.Invoke(c.dispid, c.flags, c.withResult ? &result : nullptr), S_OK);
    EXPECT_EQ(result, c.result) << c.dispid << " " << c.flags;
  }
}

TEST(CCustomControlSite, AnswersOfTheDocumentHost) {
  CImpIDispatch dispatch;
  CCustomOccManager manager(&dispatch);
  auto site = manager.CreateSite(nullptr);
  ASSERT_TRUE(site);
  EXPECT_TRUE(site->ShowContextMenu(gui::CPoint(5, 5)));
  EXPECT_EQ(site->GetHostInfoFlags(), 12u);
  gui::MSG key;
  key.message = gui::WM_KEYDOWN;
  key.wParam = 'R';
  EXPECT_FALSE(site->TranslateAccelerator(key));
  EXPECT_EQ(site->GetExternal(), &dispatch.ExternalObject());
  EXPECT_EQ(CCustomOccManager(nullptr).CreateSite(nullptr)->GetExternal(), nullptr);
}

}  // namespace
