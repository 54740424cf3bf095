#include "platform/network/QtNetworkPathSource.h"

#include <QNetworkInformation>

namespace zorel::platform {

QtNetworkPathSource::QtNetworkPathSource() {
  if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
  info_ = QNetworkInformation::instance();  // null when no backend could load
}

QtNetworkPathSource::~QtNetworkPathSource() { cancel(); }

NetworkPath QtNetworkPathSource::currentPath() const {
  NetworkPath path;
  if (!info_) return path;
  switch (info_->reachability()) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Unknown:
      path.status = NetworkPathStatus::satisfied;
      break;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Disconnected:
      path.status = NetworkPathStatus::unsatisfied;
      break;
  }
  if (info_->supports(QNetworkInformation::Feature::CaptivePortal) && info_->isBehindCaptivePortal()) {
    path.status = NetworkPathStatus::requiresConnection;
  }
  path.isExpensive = info_->isMetered() ||
                     info_->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
  path.isConstrained = false;
  return path;
}

void QtNetworkPathSource::publish() {
  if (!handler_ || !live_->load()) return;
  auto handler = handler_;
  auto live = live_;
  const NetworkPath path = currentPath();
  queue_->post([handler, live, path] {
    if (live->load()) (*handler)(path);
  });
}

void QtNetworkPathSource::start(std::shared_ptr<runtime::Executor> deliveryQueue, Handler handler) {
  if (handler_) return;
  queue_ = std::move(deliveryQueue);
  handler_ = std::make_shared<Handler>(std::move(handler));
  live_ = std::make_shared<std::atomic<bool>>(true);
  if (info_) {
    auto changed = [this] { publish(); };
    connections_.push_back(QObject::connect(info_, &QNetworkInformation::reachabilityChanged, changed));
    connections_.push_back(QObject::connect(info_, &QNetworkInformation::isBehindCaptivePortalChanged, changed));
    connections_.push_back(QObject::connect(info_, &QNetworkInformation::isMeteredChanged, changed));
    connections_.push_back(QObject::connect(info_, &QNetworkInformation::transportMediumChanged, changed));
  }
  publish();  // the first path
}

void QtNetworkPathSource::cancel() {
  for (auto& c : connections_) QObject::disconnect(c);
  connections_.clear();
  if (live_) live_->store(false);
}

}  // namespace zorel::platform
