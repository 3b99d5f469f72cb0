#include "tools/vorbek-update/status_message.h"

#include "common/update_status.h"
#include "loader/shell/loader_texts.h"
#include "platform/text.h"

std::string StatusMessageUtf8(int32_t status) {
  if (status == UPDATE_OK) return {};
  // The loader's own table, stored in GBK whatever the process's ANSI code page is.
  return plat::WideToUtf8(plat::CodePageToWide(plat::kCodePageGbk, UpdateStatusMessage(status)));
}
