#include "quickactions/DictationIntentDBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QString>
#include <map>

#include "quickactions/DictateWithZorelIntent.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"

namespace zorel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DictationIntentDBusService::Names DictationIntentDBusService::Names::forApplication(const std::string& id) {
  std::string path = "/" + id;
  for (char& c : path)
    if (c == '.') c = '/';
  return {id, path, id + ".Dictation", id + ".Error"};
}

// Handles the messages of the object path by hand, so the delayed reply can
// be sent whenever the dictation ends.
class DictationIntentDBusService::Object final : public QDBusVirtualObject {
 public:
  Object(DictateWithZorelIntent& intent, Names names) : intent_(intent), names_(std::move(names)) {}

  ~Object() override {
    alive_.reset();
    for (auto& [id, call] : calls_) call.task.cancel();
  }

  void setConnection(const QDBusConnection& connection) {
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(connection);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, watcher_.get(),
                     [this](const QString& caller) { callerLeft(caller); });
  }

  const Names& names() const { return names_; }

  QString introspect(const QString&) const override {
    return q("  <interface name=\"" + names_.interface +
             "\">\n"
             "    <method name=\"Dictate\">\n"
             "      <arg name=\"cleanup\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"timeLimit\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"text\" type=\"s\" direction=\"out\"/>\n"
             "    </method>\n"
             "  </interface>\n");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != q(names_.interface) ||
        message.member() != "Dictate")
      return false;
    const auto args = message.arguments();
    if (args.size() != 2 || message.signature() != "si") {
      connection.send(message.createErrorReply(QDBusError::InvalidArgs, "Dictate takes (s cleanup, i timeLimit)"));
      return true;
    }
    const auto cleanup = dictationCleanupFromRaw(args[0].toString().toStdString());
    if (!cleanup) {
      connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                               "cleanup must be \"asConfigured\", \"zorelEngine\" or \"ai\""));
      return true;
    }
    message.setDelayedReply(true);
    const std::int64_t timeLimit = args[1].toInt();
    const std::uint64_t id = nextId_++;
    std::weak_ptr<bool> alive = alive_;
    auto run = [this, alive, id, message, connection, cleanup = *cleanup, timeLimit]() -> runtime::Task<void> {
      QDBusMessage reply;
      try {
        const std::string text = co_await intent_.perform(cleanup, timeLimit);
        reply = message.createReply(QString::fromStdString(text));
      } catch (const IntentDictationError& e) {
        reply = message.createErrorReply(q(names_.errorPrefix + "." + std::string(IntentDictationError::name(e.kind()))),
                                         QString::fromUtf8(e.what()));
      } catch (const runtime::CancellationError&) {
        reply = message.createErrorReply(
            q(names_.errorPrefix + "." + std::string(IntentDictationError::name(IntentDictationError::Kind::cancelled))),
            QString::fromUtf8(IntentDictationError::text(IntentDictationError::Kind::cancelled).data()));
      } catch (const std::exception&) {
        reply = message.createErrorReply(QDBusError::Failed, "The dictation failed.");
      }
      if (alive.expired()) co_return;  // the service went away; nobody to answer for
      finished(id, message.service());
      QDBusConnection(connection).send(reply);
    };
    watcher_->addWatchedService(message.service());
    calls_[id] = Call{message.service(), runtime::spawnOnMain(std::move(run))};
    return true;
  }

 private:
  struct Call {
    QString caller;
    runtime::TaskHandle<void> task;
  };

  void callerLeft(const QString& caller) {
    for (auto& [id, call] : calls_)
      if (call.caller == caller) call.task.cancel();
  }

  void finished(std::uint64_t id, const QString& caller) {
    calls_.erase(id);
    for (const auto& [other, call] : calls_)
      if (call.caller == caller) return;
    watcher_->removeWatchedService(caller);
  }

  DictateWithZorelIntent& intent_;
  Names names_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  std::map<std::uint64_t, Call> calls_;
  std::uint64_t nextId_ = 1;
};

DictationIntentDBusService::DictationIntentDBusService(DictateWithZorelIntent& intent, Names names)
    : object_(std::make_unique<Object>(intent, std::move(names))) {}

DictationIntentDBusService::~DictationIntentDBusService() = default;

bool DictationIntentDBusService::registerOn(QDBusConnection connection) {
  if (!connection.isConnected()) return false;
  object_->setConnection(connection);
  const Names& names = object_->names();
  if (!connection.registerVirtualObject(q(names.path), object_.get())) return false;
  if (!names.service.empty() && !connection.registerService(q(names.service))) {
    connection.unregisterObject(q(names.path));
    return false;
  }
  return true;
}

}  // namespace zorel
