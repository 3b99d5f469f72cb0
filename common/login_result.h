// The user id and key taken from the portal's login address (UTF-16 texts).
#pragma once

#include <string>

struct LoginResult {
  std::u16string strUserId;
  std::u16string strKey;
};
