// Publishes the state of the machine's network path for the rest of the
// application: whether a connection is usable, whether it is expensive
// (metered) or constrained, and a short status text for log lines. Until the
// first update arrives it reports a usable, cheap, unconstrained connection;
// hasObservedPath tells whether that is known or assumed.
//
//   auto& net = NetworkMonitor::shared();
//   if (!net.isConnected.get()) ...;
//   log("network: " + net.statusDescription());
//
// The path source delivers on the queue "com.zorel.networkMonitor"; each
// update then hops to the main actor, holding the monitor weakly, so a late
// update after the monitor is gone is dropped.
// Main-thread-only for every published field; created on the main thread.
#pragma once

#include <memory>
#include <string>

#include "diagnostics/Published.h"
#include "platform/network/NetworkPathSource.h"
#include "runtime/Executor.h"

namespace zorel {

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
 public:
  using PathStatus = platform::NetworkPathStatus;

  // The process's monitor over the system's path source, created on first
  // use (on the main thread) and kept for the whole run.
  static NetworkMonitor& shared();

  // Creates a monitor and starts it: the source delivers on a serial queue
  // over `queueTarget`, updates are applied on `mainActor`.
  static std::shared_ptr<NetworkMonitor> create(std::unique_ptr<platform::NetworkPathSource> source,
                                                std::shared_ptr<runtime::Executor> mainActor,
                                                std::shared_ptr<runtime::Executor> queueTarget);
  // The same on the runtime's main actor and background pool.
  static std::shared_ptr<NetworkMonitor> create(std::unique_ptr<platform::NetworkPathSource> source);

  ~NetworkMonitor();  // cancels the path source
  NetworkMonitor(const NetworkMonitor&) = delete;
  NetworkMonitor& operator=(const NetworkMonitor&) = delete;

  Published<bool> isConnected{true};
  Published<PathStatus> pathStatus{PathStatus::satisfied};
  Published<bool> isExpensive{false};
  Published<bool> isConstrained{false};
  Published<bool> hasObservedPath{false};

  // Applies one path update; every field is assigned (and its observers
  // told) even when nothing changed. Main actor.
  void applyPath(const platform::NetworkPath& path);

  // "Connected (Cellular/Hotspot)", "Connected (Low Data Mode)", "Connected",
  // "No Connection" or "Requires Connection".
  std::string statusDescription() const;

  bool isMonitoring() const { return isMonitoring_; }

 private:
  NetworkMonitor(std::unique_ptr<platform::NetworkPathSource> source, std::shared_ptr<runtime::Executor> mainActor,
                 std::shared_ptr<runtime::Executor> queue);
  void startMonitoring();

  std::unique_ptr<platform::NetworkPathSource> source_;
  std::shared_ptr<runtime::Executor> mainActor_;
  std::shared_ptr<runtime::Executor> monitorQueue_;
  bool isMonitoring_ = false;
};

}  // namespace zorel
