// The machine's network path as the operating system reports it: whether a
// connection is usable, and whether it is expensive (metered: cellular, a
// hotspot) or constrained (a data-saving mode).
//
//   source->start(queue, [](NetworkPath p) { ... });   // first path, then every change
//   source->cancel();
//
// Implementations: QtNetworkPathSource (QNetworkInformation) and
// FakeNetworkPathSource (tests).
// Thread-safety: start() and cancel() may be called from any thread; the
// handler runs as jobs on the executor given to start(), one at a time.
#pragma once

#include <functional>
#include <memory>

#include "runtime/Executor.h"

namespace zorel::platform {

enum class NetworkPathStatus { satisfied, unsatisfied, requiresConnection };

struct NetworkPath {
  NetworkPathStatus status = NetworkPathStatus::satisfied;
  bool isExpensive = false;
  bool isConstrained = false;
  bool operator==(const NetworkPath&) const = default;
};

class NetworkPathSource {
 public:
  using Handler = std::function<void(NetworkPath)>;

  virtual ~NetworkPathSource() = default;
  // Starts delivering paths to `handler` on `deliveryQueue`; a second start
  // replaces nothing and is ignored.
  virtual void start(std::shared_ptr<runtime::Executor> deliveryQueue, Handler handler) = 0;
  // Stops delivery; paths already queued are dropped.
  virtual void cancel() = 0;
};

}  // namespace zorel::platform
