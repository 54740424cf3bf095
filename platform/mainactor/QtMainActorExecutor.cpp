#include "platform/mainactor/QtMainActorExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <stdexcept>

#include "runtime/Runtime.h"

namespace zorel::platform {

QtMainActorExecutor::QtMainActorExecutor() : receiver_(std::make_unique<QObject>()) {
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error("the main actor needs a QCoreApplication");
  }
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    throw std::logic_error("the main actor must be created on the main thread");
  }
}

QtMainActorExecutor::~QtMainActorExecutor() = default;

void QtMainActorExecutor::post(runtime::Job job) {
  // Qt copies functors it queues; share the move-only job instead.
  auto shared = std::make_shared<runtime::Job>(std::move(job));
  // Queued to the receiver: when it is gone, Qt discards the call, so `this`
  // is never used after destruction.
  QMetaObject::invokeMethod(
      receiver_.get(), [this, shared] { runJob(*shared); }, Qt::QueuedConnection);
}

std::shared_ptr<QtMainActorExecutor> installQtMainActor() {
  auto executor = std::make_shared<QtMainActorExecutor>();
  runtime::installMainExecutor(executor);
  return executor;
}

}  // namespace zorel::platform
