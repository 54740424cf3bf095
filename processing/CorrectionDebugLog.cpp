#include "processing/CorrectionDebugLog.h"

#include <mutex>

namespace zorel {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

CorrectionDebugLog::Sink& sinkSlot() {
  static CorrectionDebugLog::Sink sink;  // guarded by sinkMutex()
  return sink;
}

}  // namespace

CorrectionDebugLog::Sink CorrectionDebugLog::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  std::swap(sinkSlot(), sink);
  return sink;
}

void CorrectionDebugLog::compose(std::string_view source, const std::function<std::string()>& makeLine) {
  Sink sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = sinkSlot();
  }
  if (sink) sink(source, makeLine());
}

}  // namespace zorel
