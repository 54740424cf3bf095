// The main actor's executor: runs posted jobs on the Qt event loop of the main
// thread, one at a time, in posting order. installQtMainActor() creates it and
// installs it as the runtime's main executor; the launch step calls it right
// after constructing the QGuiApplication.
//
//   QGuiApplication app(argc, argv);
//   auto mainActor = zorel::platform::installQtMainActor();
//   ...
//   return QGuiApplication::exec();
//
// Jobs posted before the event loop starts run once it does; jobs still
// queued when the executor is destroyed are dropped by Qt.
//
// Thread-safety: post() may be called from any thread; the executor must be
// created on the thread that owns the QCoreApplication.
#pragma once

#include <memory>

#include "runtime/Executor.h"

class QObject;

namespace zorel::platform {

class QtMainActorExecutor final : public runtime::Executor {
 public:
  QtMainActorExecutor();
  ~QtMainActorExecutor() override;

  void post(runtime::Job job) override;

 private:
  std::unique_ptr<QObject> receiver_;  // lives on the main thread; jobs are delivered to it
};

// Creates the executor on the calling (main) thread and installs it as the
// runtime's main actor. Returns it; the runtime keeps its own reference.
std::shared_ptr<QtMainActorExecutor> installQtMainActor();

}  // namespace zorel::platform
