#include "loader/shell/loader_texts.h"

#include "common/update_status.h"

const char* UpdateStatusMessage(int32_t result) {
  switch (result) {
    case UPDATE_ERR_VERSION: return kTextVersion;
    case UPDATE_ERR_PACKAGE: return kTextPackage;
    case UPDATE_ERR_INSTALL: return kTextInstall;
    case UPDATE_ERR_CONFIG: return kTextConfig;
    case UPDATE_ERR_GAME_RUNNING: return kTextGameRunning;
    default: return kTextOther;
  }
}
