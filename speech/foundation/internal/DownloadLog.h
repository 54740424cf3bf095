#pragma once
// The "DownloadUtils" logger that the hub's cache, downloads and model
// loading write to.

#include "speech/foundation/AppLogger.h"

namespace brannowick::internal {

inline const AppLogger& downloadLogger() {
  static const AppLogger log("DownloadUtils");
  return log;
}

}  // namespace brannowick::internal
