#include "diagnostics/NetworkMonitor.h"

#include <utility>

#include "platform/network/QtNetworkPathSource.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

namespace zorel {

NetworkMonitor& NetworkMonitor::shared() {
  // Never released: readers everywhere may hold on to it until exit.
  static NetworkMonitor* const instance = [] {
    auto monitor = create(std::make_unique<platform::QtNetworkPathSource>());
    auto* raw = monitor.get();
    new std::shared_ptr<NetworkMonitor>(std::move(monitor));  // keeps it alive
    return raw;
  }();
  return *instance;
}

std::shared_ptr<NetworkMonitor> NetworkMonitor::create(std::unique_ptr<platform::NetworkPathSource> source) {
  return create(std::move(source), runtime::mainExecutor(), runtime::backgroundExecutor());
}

std::shared_ptr<NetworkMonitor> NetworkMonitor::create(std::unique_ptr<platform::NetworkPathSource> source,
                                                       std::shared_ptr<runtime::Executor> mainActor,
                                                       std::shared_ptr<runtime::Executor> queueTarget) {
  auto queue = std::make_shared<runtime::SerialExecutor>(std::move(queueTarget), "com.zorel.networkMonitor");
  std::shared_ptr<NetworkMonitor> monitor(new NetworkMonitor(std::move(source), std::move(mainActor), std::move(queue)));
  monitor->startMonitoring();
  return monitor;
}

NetworkMonitor::NetworkMonitor(std::unique_ptr<platform::NetworkPathSource> source,
                               std::shared_ptr<runtime::Executor> mainActor, std::shared_ptr<runtime::Executor> queue)
    : source_(std::move(source)), mainActor_(std::move(mainActor)), monitorQueue_(std::move(queue)) {}

NetworkMonitor::~NetworkMonitor() {
  if (source_) source_->cancel();
}

void NetworkMonitor::startMonitoring() {
  if (isMonitoring_) return;
  isMonitoring_ = true;
  std::weak_ptr<NetworkMonitor> weakSelf = weak_from_this();
  auto mainActor = mainActor_;
  // Runs on the monitor queue: touches nothing of the monitor there.
  source_->start(monitorQueue_, [weakSelf, mainActor](platform::NetworkPath path) {
    mainActor->post([weakSelf, path] {
      if (auto self = weakSelf.lock()) self->applyPath(path);
    });
  });
}

void NetworkMonitor::applyPath(const platform::NetworkPath& path) {
  pathStatus = path.status;
  isConnected = path.status == PathStatus::satisfied;
  isExpensive = path.isExpensive;
  isConstrained = path.isConstrained;
  hasObservedPath = true;
}

std::string NetworkMonitor::statusDescription() const {
  switch (pathStatus.get()) {
    case PathStatus::satisfied:
      if (isExpensive.get()) return "Connected (Cellular/Hotspot)";
      if (isConstrained.get()) return "Connected (Low Data Mode)";
      return "Connected";
    case PathStatus::unsatisfied: return "No Connection";
    case PathStatus::requiresConnection: return "Requires Connection";
  }
  return "Unknown";
}

}  // namespace zorel
