// Conformance of the secret stores: the in-memory fake always, the Secret
// Service when one answers on the session bus (skipped otherwise).
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace zorel::platform {
namespace {

KeychainBytes bytes(std::string_view s) { return KeychainBytes(s.begin(), s.end()); }

std::string uniqueAccount(std::string_view base) {
  std::random_device rd;
  return std::string(base) + "-test-" + std::to_string(rd());
}

class KeychainConformance : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "memory") {
      store_ = std::make_unique<InMemoryKeychain>();
    } else {
      store_ = std::make_unique<SecretServiceKeychain>(
          "com.tolqa.zorel2.tests", std::chrono::seconds(10));
      auto probe = store_->read(uniqueAccount("probe"));
      if (probe.status != KeychainStatus::itemNotFound)
        GTEST_SKIP() << "no unlocked Secret Service on the session bus (status " << probe.status
                     << ": " << KeychainItems::messageForStatus(probe.status) << ")";
    }
    account_ = uniqueAccount("OpenAIAPIKey");
  }
  void TearDown() override {
    if (store_) store_->remove(account_);
  }
  std::unique_ptr<KeychainItems> store_;
  std::string account_;
};

TEST_P(KeychainConformance, AddReadUpdateRemove) {
  auto& s = *store_;
  EXPECT_EQ(s.read(account_).status, KeychainStatus::itemNotFound);
  EXPECT_EQ(s.update(account_, bytes("x")), KeychainStatus::itemNotFound);
  EXPECT_EQ(s.remove(account_), KeychainStatus::itemNotFound);

  ASSERT_EQ(s.add(account_, bytes("sk-first ✓")), KeychainStatus::success);
  EXPECT_EQ(s.add(account_, bytes("again")), KeychainStatus::duplicateItem);
  auto r = s.read(account_);
  ASSERT_EQ(r.status, KeychainStatus::success);
  EXPECT_EQ(r.data, bytes("sk-first ✓"));

  ASSERT_EQ(s.update(account_, bytes("sk-second")), KeychainStatus::success);
  EXPECT_EQ(s.read(account_).data, bytes("sk-second"));

  EXPECT_EQ(s.remove(account_), KeychainStatus::success);
  EXPECT_EQ(s.read(account_).status, KeychainStatus::itemNotFound);
}

TEST_P(KeychainConformance, AccountsAreSeparate) {
  auto& s = *store_;
  auto other = account_ + "-other";
  ASSERT_EQ(s.add(account_, bytes("a")), KeychainStatus::success);
  EXPECT_EQ(s.read(other).status, KeychainStatus::itemNotFound);
  s.remove(other);
}

INSTANTIATE_TEST_SUITE_P(Stores, KeychainConformance, ::testing::Values("memory", "secretservice"),
                         [](const auto& info) { return info.param; });

TEST(SecretServiceKeychain, ItemsOfAnotherServiceAreNotVisible) {
  SecretServiceKeychain mine("com.tolqa.zorel2.tests", std::chrono::seconds(10));
  SecretServiceKeychain theirs("org.example.other-app", std::chrono::seconds(10));
  auto account = uniqueAccount("OpenAIAPIKey");
  auto probe = theirs.read(account);
  if (probe.status != KeychainStatus::itemNotFound)
    GTEST_SKIP() << "no unlocked Secret Service on the session bus";
  ASSERT_EQ(theirs.add(account, bytes("their-secret")), KeychainStatus::success);
  EXPECT_EQ(mine.read(account).status, KeychainStatus::itemNotFound);
  EXPECT_EQ(mine.remove(account), KeychainStatus::itemNotFound);
  EXPECT_EQ(theirs.read(account).data, bytes("their-secret"));
  theirs.remove(account);
}

TEST(SecretServiceKeychain, CallsFromAnotherThreadRunOnTheMainLoop) {
  SecretServiceKeychain store("com.tolqa.zorel2.tests", std::chrono::seconds(10));
  auto account = uniqueAccount("CustomAIProviderAPIKey");
  if (store.read(account).status != KeychainStatus::itemNotFound)
    GTEST_SKIP() << "no unlocked Secret Service on the session bus";
  std::int32_t added = 1, removed = 1;
  KeychainItems::ReadResult got;
  std::thread worker([&] {
    added = store.add(account, bytes("k"));
    got = store.read(account);
    removed = store.remove(account);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                              Qt::QueuedConnection);
  });
  QCoreApplication::exec();
  worker.join();
  EXPECT_EQ(added, KeychainStatus::success);
  EXPECT_EQ(got.data, bytes("k"));
  EXPECT_EQ(removed, KeychainStatus::success);
}

TEST(SecretServiceKeychain, CallerOffTheMainThreadGivesUpWhenTheLoopDoesNotAnswer) {
  // The main loop is not running here, so the job never starts.
  SecretServiceKeychain store("com.tolqa.zorel2.tests", std::chrono::milliseconds(50));
  KeychainItems::ReadResult got;
  std::thread worker([&] { got = store.read("any"); });
  worker.join();
  EXPECT_EQ(got.status, KeychainStatus::timedOut);
  QCoreApplication::processEvents();  // lets the late job run and finish harmlessly
}

TEST(InMemoryKeychain, LockedStoreRefusesEveryOperation) {
  InMemoryKeychain s;
  s.put("acct", "v");
  s.setLocked(true);
  EXPECT_EQ(s.read("acct").status, KeychainStatus::interactionNotAllowed);
  EXPECT_EQ(s.update("acct", bytes("w")), KeychainStatus::interactionNotAllowed);
  EXPECT_EQ(s.add("new", bytes("w")), KeychainStatus::interactionNotAllowed);
  EXPECT_EQ(s.remove("acct"), KeychainStatus::interactionNotAllowed);
  s.setLocked(false);
  EXPECT_EQ(s.peek("acct"), "v");
  EXPECT_EQ(s.calls(InMemoryKeychain::Operation::read), 1);
}

TEST(InMemoryKeychain, InjectedFailureAppliesToOneOperationUntilCleared) {
  InMemoryKeychain s;
  s.setFailure(InMemoryKeychain::Operation::add, KeychainStatus::ioError);
  EXPECT_EQ(s.add("a", bytes("1")), KeychainStatus::ioError);
  EXPECT_EQ(s.read("a").status, KeychainStatus::itemNotFound);
  s.setFailure(InMemoryKeychain::Operation::add, KeychainStatus::success);
  EXPECT_EQ(s.add("a", bytes("1")), KeychainStatus::success);
}

TEST(KeychainItems, StatusMessages) {
  EXPECT_EQ(KeychainItems::messageForStatus(12345), "Unknown error");
  EXPECT_NE(KeychainItems::messageForStatus(KeychainStatus::itemNotFound), "Unknown error");
  EXPECT_NE(KeychainItems::messageForStatus(KeychainStatus::interactionNotAllowed),
            KeychainItems::messageForStatus(KeychainStatus::itemNotFound));
}

}  // namespace
}  // namespace zorel::platform

int main(int argc, char** argv) {
  // The test hook starts a private bus with an unlocked keyring; without it
  // the Secret Service cases skip rather than touch the user's own keyring.
  if (const char* bus = std::getenv("ZOREL_TEST_SECRET_SERVICE_BUS"); bus && *bus)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
  else
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorel-no-bus", 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
