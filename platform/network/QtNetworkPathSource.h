// Network path source over Qt's QNetworkInformation (NetworkManager or GLib
// backend). Reachability "online" or "site" is a usable path; "local" and
// "disconnected" are not; a captive portal needs a connection to be brought
// up first; an unknown reachability (no backend) counts as usable, so a
// machine without a network daemon is not reported offline. A metered
// connection or a cellular medium is expensive. Linux has no system-wide
// data-saving mode, so paths are never constrained.
//
// Must be created, started and cancelled on the main thread (Qt delivers the
// backend's signals there); needs a QCoreApplication.
#pragma once

#include <QMetaObject>
#include <atomic>
#include <vector>

#include "platform/network/NetworkPathSource.h"

class QNetworkInformation;

namespace zorel::platform {

class QtNetworkPathSource final : public NetworkPathSource {
 public:
  QtNetworkPathSource();
  ~QtNetworkPathSource() override;

  void start(std::shared_ptr<runtime::Executor> deliveryQueue, Handler handler) override;
  void cancel() override;

  // The path the backend reports now (a usable path without a backend).
  NetworkPath currentPath() const;

 private:
  void publish();

  QNetworkInformation* info_ = nullptr;
  std::shared_ptr<runtime::Executor> queue_;
  std::shared_ptr<Handler> handler_;
  std::shared_ptr<std::atomic<bool>> live_;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace zorel::platform
