// The result code of one update run, published by the worker and shown by the loader.
#pragma once

#include <cstdint>

enum UpdateStatus : int32_t {
  UPDATE_OK = 0,
  UPDATE_ERR_VERSION = -10000,      // server version.xml not fetched or unusable
  UPDATE_ERR_PACKAGE = -10001,      // package not fetched, or below 10000 bytes
  UPDATE_ERR_INSTALL = -10002,      // package did not unpack, or unpacked version is wrong
  UPDATE_ERR_CONFIG = -10003,       // version_url or package_url_format missing
  UPDATE_ERR_GAME_RUNNING = -10004  // the game or its web-view process is running
};

// Progress values are in units of 1/10000; this one means "finished".
constexpr int32_t kProgressDone = 10000;
