#include "platform/notifications/NotificationCenter.h"

#include "runtime/Runtime.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace zorel::platform {

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& o) noexcept {
  if (this != &o) {
    reset();
    center_ = o.center_;
    id_ = o.id_;
    o.center_ = nullptr;
  }
  return *this;
}

void NotificationCenter::Token::reset() {
  if (center_) center_->removeObserver(id_);
  center_ = nullptr;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter(
      [](std::function<void()> job) { runtime::mainExecutor()->post(std::move(job)); },
      [] {
        if (runtime::isOnMainActor()) return true;
        // Qt's own callbacks on the main thread run outside any executor job.
        auto* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
      });
  return *center;
}

NotificationCenter::NotificationCenter(MainDispatcher dispatcher, IsMainThread isMainThread)
    : dispatcher_(std::move(dispatcher)), isMainThread_(std::move(isMainThread)) {}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, const void* object,
                                                              Delivery delivery, Handler handler) {
  std::lock_guard lock(mutex_);
  ObserverId id = nextId_++;
  entries_.push_back(Entry{id, std::move(name), object, delivery,
                           std::make_shared<Handler>(std::move(handler)),
                           std::make_shared<std::atomic<bool>>(true)});
  return id;
}

NotificationCenter::Token NotificationCenter::observe(std::string name, const void* object,
                                                      Delivery delivery, Handler handler) {
  return Token(this, addObserver(std::move(name), object, delivery, std::move(handler)));
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return;
  *it->alive = false;
  entries_.erase(it);
}

void NotificationCenter::post(std::string name, const void* object,
                              std::map<std::string, std::any> userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::post(Notification notification) {
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.name != notification.name) continue;
      if (e.object != nullptr && e.object != notification.object) continue;
      matching.push_back(e);
    }
  }
  if (matching.empty()) return;
  const bool onMain = isMainThread_ ? isMainThread_() : true;
  auto shared = std::make_shared<const Notification>(std::move(notification));
  for (const auto& e : matching) {
    // A removal after the post but before a queued delivery stops that delivery.
    auto stillObserving = [alive = e.alive] { return alive->load(); };
    if (e.delivery == Delivery::posting || onMain) {
      if (stillObserving()) (*e.handler)(*shared);
    } else {
      dispatcher_([stillObserving, handler = e.handler, shared] {
        if (stillObserving()) (*handler)(*shared);
      });
    }
  }
}

}  // namespace zorel::platform
