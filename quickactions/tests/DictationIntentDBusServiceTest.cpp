#include "quickactions/DictationIntentDBusService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include "platform/mainactor/QtMainActorExecutor.h"
#include "quickactions/tests/FakeDictationIntentHost.h"
#include "runtime/Runtime.h"

namespace zorel {
namespace {

using Host = testing::FakeDictationIntentHost;

// A dictation asked for by a separate bus connection, as a script would, on
// a private session bus the test starts.
class DictationIntentDBusServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "zorel-dbus-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(daemon_.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    server_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "service"));
    ASSERT_TRUE(server_->isConnected());
    mainActor_ = platform::installQtMainActor();
    intent_ = std::make_unique<DictateWithZorelIntent>(host, sink);
    names_ = {"org.zorel.test.Dictation.p" + std::to_string(::getpid()), "/org/zorel/test", "org.zorel.test.Dictation",
              "org.zorel.test.Error"};
    service_ = std::make_unique<DictationIntentDBusService>(*intent_, names_);
    ASSERT_TRUE(service_->registerOn(*server_));
    client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
    ASSERT_TRUE(client_->isConnected());
  }
  void TearDown() override {
    service_.reset();
    intent_.reset();
    if (client_) QDBusConnection::disconnectFromBus("client");
    client_.reset();
    if (server_) QDBusConnection::disconnectFromBus("service");
    server_.reset();
    daemon_.kill();
    daemon_.waitForFinished(5000);
    if (mainActor_) runtime::installMainExecutor(nullptr);
  }

  QDBusPendingCall dictate(const QString& cleanup, int limit) {
    auto m = QDBusMessage::createMethodCall(QString::fromStdString(names_.service), "/org/zorel/test",
                                            "org.zorel.test.Dictation", "Dictate");
    m << cleanup << limit;
    return client_->asyncCall(m, 60000);
  }
  static bool spinUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  Host host;
  std::shared_ptr<IntentDictationSink> sink = std::make_shared<IntentDictationSink>();
  std::unique_ptr<QCoreApplication> app_;
  QProcess daemon_;
  std::unique_ptr<QDBusConnection> server_;
  std::shared_ptr<platform::QtMainActorExecutor> mainActor_;
  std::unique_ptr<DictateWithZorelIntent> intent_;
  DictationIntentDBusService::Names names_;
  std::unique_ptr<DictationIntentDBusService> service_;
  std::unique_ptr<QDBusConnection> client_;
};

TEST_F(DictationIntentDBusServiceTest, ACallerGetsTheDictatedText) {
  auto call = dictate("zorelEngine", 60);
  ASSERT_TRUE(spinUntil([&] { return sink->phase() == IntentDictationSink::Phase::recording; }));
  EXPECT_TRUE(sink->hasActiveRun());
  auto claim = sink->claimRun();
  ASSERT_TRUE(claim);
  sink->deliverText(" hello there ", *claim);
  ASSERT_TRUE(spinUntil([&] { return call.isFinished(); }));
  QDBusPendingReply<QString> reply(call);
  ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
  EXPECT_EQ(reply.value().toStdString(), "hello there");
}

TEST_F(DictationIntentDBusServiceTest, FailuresAreNamedErrorsCarryingTheirText) {
  auto first = dictate("asConfigured", 60);
  ASSERT_TRUE(spinUntil([&] { return sink->phase() == IntentDictationSink::Phase::recording; }));
  auto second = dictate("asConfigured", 60);
  ASSERT_TRUE(spinUntil([&] { return second.isFinished(); }));
  EXPECT_EQ(second.error().name().toStdString(), "org.zorel.test.Error.AlreadyWaiting");
  EXPECT_EQ(second.error().message().toStdString(),
            IntentDictationError::text(IntentDictationError::Kind::alreadyWaiting));
  EXPECT_FALSE(first.isFinished());

  auto bad = dictate("loud", 60);
  ASSERT_TRUE(spinUntil([&] { return bad.isFinished(); }));
  EXPECT_EQ(bad.error().type(), QDBusError::InvalidArgs);

  host.setState(Host::RecordingState::idle);  // stopped without reaching the pipeline
  ASSERT_TRUE(spinUntil([&] { return first.isFinished(); }));
  EXPECT_EQ(first.error().name().toStdString(), "org.zorel.test.Error.Cancelled");
}

TEST_F(DictationIntentDBusServiceTest, ACallerLeavingTheBusCancelsItsDictation) {
  auto call = dictate("asConfigured", 60);
  ASSERT_TRUE(spinUntil([&] { return sink->phase() == IntentDictationSink::Phase::recording; }));
  QDBusConnection::disconnectFromBus("client");
  client_.reset();
  ASSERT_TRUE(spinUntil([&] { return !sink->isOccupied(); }));
  EXPECT_EQ(host.cancels, 1);  // the recording started for it is cancelled too
}

}  // namespace
}  // namespace zorel
