#include "tools/vorbek-update/status_message.h"

#include "common/update_status.h"

std::string StatusMessageUtf8(int32_t status) {
  switch (status) {
    case UPDATE_OK:
      return {};
    case UPDATE_ERR_VERSION:
      return "网络不稳定，无法连上服务器，请您重试或退出再次登录后重试。谢谢！";
    case UPDATE_ERR_PACKAGE:
      return "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！";
    case UPDATE_ERR_INSTALL:
      return "当前游戏还在运行无法安装？请您退出重新登录后再打开。谢谢！";
    case UPDATE_ERR_CONFIG:
      return "安装配置出错，请您删除游戏后再打开。谢谢！";
    case UPDATE_ERR_GAME_RUNNING:
      return "上次异常退出，请到任务管理器中删除vorbek.exe进程，然后再次点击进入。谢谢！";
    default:
      return "安装出错，请您退出重新登录后再打开。谢谢！";
  }
}
