// The key store end to end on the desktop's Secret Service: background queue,
// secret-store jobs on the Qt main loop, results back on the main actor.
// Runs only on the private keyring bus the test hook starts.
#include "settings/APIKeyStore.h"
#include "settings/KeychainHelper.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/mainactor/QtMainActorExecutor.h"
#include "runtime/Runtime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <random>

namespace zorel {
namespace {

// Runs the Qt loop until `done` holds or 10 s pass.
bool spinUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

TEST(APIKeyStoreSecretService, LegacyKeyMovesInAndAnEmptySaveDeletesIt) {
  const char* bus = std::getenv("ZOREL_TEST_SECRET_SERVICE_BUS");
  if (!bus || !*bus) GTEST_SKIP() << "no private Secret Service bus (started by scripts/test.d/settings.sh)";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
  int argc = 1;
  char name[] = "zorel-tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  auto mainActor = platform::installQtMainActor();

  auto items = std::make_shared<platform::SecretServiceKeychain>("com.tolqa.zorel2.tests",
                                                                 std::chrono::seconds(10));
  const std::string account = "OpenAIAPIKey-e2e-" + std::to_string(std::random_device{}());
  if (items->read(account).status != platform::KeychainStatus::itemNotFound) {
    runtime::installMainExecutor(nullptr);
    GTEST_SKIP() << "the Secret Service on the test bus is not unlocked";
  }
  auto helper = std::make_shared<KeychainHelper>(items);
  platform::InMemoryUserDefaults defaults;
  defaults.set("LegacyKeyForTest", "sk-legacy-e2e");
  {
    APIKeyStore store(APIKeyStore::Storage::keychainAccount(helper, account), defaults, "LegacyKeyForTest");
    int changes = 0;
    store.onChange = [&] { ++changes; };
    store.loadIfNeeded();
    ASSERT_TRUE(spinUntil([&] { return changes == 1; }));
    EXPECT_EQ(store.value(), "sk-legacy-e2e");
    EXPECT_EQ(store.persistenceError(), std::nullopt);
    EXPECT_FALSE(defaults.contains("LegacyKeyForTest"));
    EXPECT_EQ(helper->read(account), "sk-legacy-e2e");

    store.save("");
    ASSERT_TRUE(spinUntil([&] { return changes == 3; }));
    EXPECT_EQ(store.persistenceError(), std::nullopt);
    EXPECT_EQ(helper->read(account), std::nullopt);
  }
  items->remove(account);
  runtime::installMainExecutor(nullptr);
}

}  // namespace
}  // namespace zorel
