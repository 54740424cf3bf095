// The AI-key store: background load with the legacy plain-text key moving into
// the secret store, persistence errors, the generation rule, and the shared
// copy of the main key into the custom-server key.
#include "SettingsTestFixture.h"

#include "settings/APIKeyStore.h"
#include "settings/KeychainHelper.h"

namespace zorel::testing {
namespace {

using Key = SettingsStore::Key;
using Op = platform::InMemoryKeychain::Operation;

class APIKeyStoreTest : public SettingsFixture {
 protected:
  std::unique_ptr<APIKeyStore> makeKeyStore(APIKeyStore::Storage storage) {
    auto store = std::make_unique<APIKeyStore>(std::move(storage), defaults_, "OpenAIAPIKey");
    store->onChange = [this] { ++changes_; };
    return store;
  }
  std::unique_ptr<APIKeyStore> makeKeychainStore() {
    return makeKeyStore(APIKeyStore::Storage::keychainAccount(
        std::make_shared<KeychainHelper>(keychain_), "OpenAIAPIKey"));
  }
  int changes_ = 0;
};

TEST_F(APIKeyStoreTest, LegacyPlainTextKeyMovesIntoTheSecretStore) {
  defaults_.set("OpenAIAPIKey", "sk-legacy");
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  EXPECT_TRUE(store->isLoading());
  EXPECT_EQ(store->value(), std::nullopt);
  settle();
  EXPECT_FALSE(store->isLoading());
  EXPECT_EQ(store->value(), "sk-legacy");
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), "sk-legacy");
  EXPECT_FALSE(defaults_.contains("OpenAIAPIKey"));
  EXPECT_EQ(store->persistenceError(), std::nullopt);
  EXPECT_EQ(changes_, 1);
}

TEST_F(APIKeyStoreTest, SecretStoreKeyWinsOverLegacyValue) {
  keychain_->put("OpenAIAPIKey", "sk-stored");
  defaults_.set("OpenAIAPIKey", "sk-old");
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  settle();
  EXPECT_EQ(store->value(), "sk-stored");
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), "sk-stored");
  EXPECT_FALSE(defaults_.contains("OpenAIAPIKey"));
}

TEST_F(APIKeyStoreTest, EmptyStoreLoadsEmptyStringAndDoesNotLoadAgain) {
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  settle();
  EXPECT_EQ(store->value(), "");
  store->loadIfNeeded();
  settle();
  EXPECT_EQ(keychain_->calls(Op::read), 1);
}

TEST_F(APIKeyStoreTest, LockedStoreAtLaunchThenRetry) {
  defaults_.set("OpenAIAPIKey", "sk-legacy");
  keychain_->setLocked(true);
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  settle();
  EXPECT_EQ(store->value(), std::nullopt);
  EXPECT_EQ(store->persistenceError(),
            "Couldn\u2019t unlock the saved API key. Unlock your Keychain and try again.");
  // The legacy value stays until the secret store accepted it.
  EXPECT_EQ(defaults_.stringValue("OpenAIAPIKey"), "sk-legacy");
  store->loadIfNeeded();
  settle();
  EXPECT_EQ(keychain_->calls(Op::read), 1);

  keychain_->setLocked(false);
  store->retry();
  EXPECT_EQ(store->persistenceError(), std::nullopt);
  settle();
  EXPECT_EQ(store->value(), "sk-legacy");
  EXPECT_FALSE(defaults_.contains("OpenAIAPIKey"));
}

TEST_F(APIKeyStoreTest, SaveOfEmptyDeletesItemAndLegacyValueAtOnce) {
  keychain_->put("OpenAIAPIKey", "sk-1");
  defaults_.set("OpenAIAPIKey", "sk-legacy");
  auto store = makeKeychainStore();
  store->save("");
  EXPECT_FALSE(defaults_.contains("OpenAIAPIKey"));
  EXPECT_EQ(store->value(), "");
  settle();
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), std::nullopt);
  EXPECT_EQ(changes_, 2);
}

TEST_F(APIKeyStoreTest, FailedWritesKeepTheKeyForTheSession) {
  auto store = makeKeychainStore();
  keychain_->setFailure(Op::update, platform::KeychainStatus::interactionNotAllowed);
  store->save("sk-new");
  settle();
  EXPECT_EQ(store->value(), "sk-new");
  EXPECT_EQ(store->persistenceError(),
            "This API key is available for this session, but couldn\u2019t be saved securely. "
            "Unlock your Keychain and save it again.");
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), std::nullopt);
  EXPECT_FALSE(defaults_.contains("OpenAIAPIKey"));  // never stored in the clear

  keychain_->setFailure(Op::update, 0);
  keychain_->put("OpenAIAPIKey", "x");
  keychain_->setFailure(Op::remove, platform::KeychainStatus::ioError);
  store->save("");
  settle();
  EXPECT_EQ(store->persistenceError(),
            "Couldn\u2019t remove the saved API key from Keychain. Unlock your Keychain and clear it "
            "again.");
}

TEST_F(APIKeyStoreTest, SaveDuringLoadDropsTheLoadResult) {
  keychain_->put("OpenAIAPIKey", "sk-old");
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  runtime_.background()->runOne();  // the read runs; its result is queued for the main actor
  store->save("sk-new");
  EXPECT_FALSE(store->isLoading());
  settle();
  EXPECT_EQ(store->value(), "sk-new");
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), "sk-new");
}

TEST_F(APIKeyStoreTest, OnlyTheLatestSaveDecidesTheError) {
  // The first save fails in the store, the second succeeds; the first's
  // completion arrives after the second was made and must be dropped.
  int writes = 0;
  APIKeyStore::Storage storage;
  storage.read = [] { return std::optional<std::string>(); };
  storage.write = [&](const std::string&) {
    if (++writes == 1) throw std::runtime_error("locked");
  };
  storage.remove = [] {};
  auto store = makeKeyStore(storage);
  store->save("first");
  store->save("second");
  settle();
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(store->value(), "second");
  EXPECT_EQ(store->persistenceError(), std::nullopt);
}

TEST_F(APIKeyStoreTest, CompletionAfterTheStoreIsGoneIsIgnored) {
  auto store = makeKeychainStore();
  store->loadIfNeeded();
  store.reset();
  settle();  // must not touch the destroyed store
  EXPECT_EQ(keychain_->calls(Op::read), 1);
}

TEST(KeychainHelper, SaveUpdatesOrAddsAndReportsOtherFailures) {
  auto items = std::make_shared<platform::InMemoryKeychain>();
  KeychainHelper helper(items);
  helper.save("acct", "one");  // update fails with not-found, add creates it
  EXPECT_EQ(items->peek("acct"), "one");
  EXPECT_EQ(items->calls(Op::add), 1);
  helper.save("acct", "two");
  EXPECT_EQ(items->peek("acct"), "two");
  EXPECT_EQ(items->calls(Op::add), 1);

  items->setFailure(Op::update, platform::KeychainStatus::interactionNotAllowed);
  try {
    helper.save("acct", "three");
    FAIL() << "expected an update error";
  } catch (const KeychainHelper::KeychainError& e) {
    EXPECT_EQ(e.kind(), KeychainHelper::KeychainError::Kind::updateError);
    EXPECT_EQ(e.status(), platform::KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(std::string(e.what()).rfind("Failed to update keychain: ", 0), 0u);
    EXPECT_EQ(std::string(e.what()).find("three"), std::string::npos);
  }
  EXPECT_EQ(items->peek("acct"), "two");
}

TEST(KeychainHelper, ReadDeleteAndDataChecks) {
  auto items = std::make_shared<platform::InMemoryKeychain>();
  KeychainHelper helper(items);
  EXPECT_EQ(helper.read("missing"), std::nullopt);
  EXPECT_NO_THROW(helper.remove("missing"));
  items->put("bad", std::string("\xff\xfe", 2));
  EXPECT_THROW(
      {
        try {
          helper.read("bad");
        } catch (const KeychainHelper::KeychainError& e) {
          EXPECT_STREQ(e.what(), "Unexpected data format in keychain");
          throw;
        }
      },
      KeychainHelper::KeychainError);
  EXPECT_THROW(helper.save("acct", std::string("\xc3", 1)), KeychainHelper::KeychainError);
  items->setFailure(Op::read, platform::KeychainStatus::ioError);
  EXPECT_THROW(helper.read("x"), KeychainHelper::KeychainError);
  items->setFailure(Op::remove, platform::KeychainStatus::ioError);
  EXPECT_THROW(helper.remove("x"), KeychainHelper::KeychainError);
}

// --- The two stores of the settings store and the shared copy.

class SharedCopyTest : public SettingsFixture {};

TEST_F(SharedCopyTest, CustomUserGetsTheMainKeyCopiedOnce) {
  defaults_.set(Key::selectedAIProvider, "custom");
  keychain_->put("OpenAIAPIKey", "sk-main");
  auto& store = makeStore(/*underTests=*/false);
  EXPECT_EQ(store.customAPIKeyStore().value(), "sk-main");
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), "sk-main");
  EXPECT_EQ(defaults_.stringValue(Key::customAIProviderAPIKeyCopy), "settled");
  // Deleting the custom key later does not bring the copy back.
  store.customAPIKeyStore().save("");
  settle();
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), std::nullopt);
  store_.reset();
  auto& again = makeStore(false);
  EXPECT_EQ(again.customAPIKeyStore().value(), "");
}

TEST_F(SharedCopyTest, LegacyMainValueIsTheFallbackSource) {
  defaults_.set(Key::selectedAIProvider, "custom");
  defaults_.set("OpenAIAPIKey", "sk-plain");
  auto& store = makeStore(false);
  EXPECT_EQ(store.apiKeyStore().value(), "sk-plain");
  EXPECT_EQ(store.customAPIKeyStore().value(), "sk-plain");
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), "sk-plain");
}

TEST_F(SharedCopyTest, OpenRouterUserNeverGetsACopy) {
  keychain_->put("OpenAIAPIKey", "sk-main");
  auto& store = makeStore(false);
  EXPECT_EQ(defaults_.stringValue(Key::customAIProviderAPIKeyCopy), "settled");
  EXPECT_EQ(store.customAPIKeyStore().value(), "");
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), std::nullopt);
}

TEST_F(SharedCopyTest, FailedCopyStaysPendingForTheNextRead) {
  defaults_.set(Key::selectedAIProvider, "custom");
  keychain_->put("OpenAIAPIKey", "sk-main");
  keychain_->setFailure(Op::add, platform::KeychainStatus::interactionNotAllowed);
  auto& store = makeStore(false);
  EXPECT_TRUE(store.isAPIKeyLocked(AIProviderSource::custom));
  EXPECT_FALSE(store.isAPIKeyLocked(AIProviderSource::openrouter));
  EXPECT_EQ(defaults_.stringValue(Key::customAIProviderAPIKeyCopy), "pending");
  keychain_->setFailure(Op::add, 0);
  store.retryAPIKeyAccess(AIProviderSource::custom);
  settle();
  EXPECT_EQ(store.customAPIKeyStore().value(), "sk-main");
  EXPECT_EQ(defaults_.stringValue(Key::customAIProviderAPIKeyCopy), "settled");
}

TEST_F(SharedCopyTest, NewMainKeySettlesTheCopyFirst) {
  defaults_.set(Key::selectedAIProvider, "custom");
  defaults_.set(Key::customAIProviderAPIKeyCopy, "pending");
  keychain_->setLocked(true);  // the custom store cannot settle by itself
  auto& store = makeStore(false);
  EXPECT_TRUE(store.sharedKeyCopy().isPending());
  keychain_->setLocked(false);
  store.setAPIKey("sk-newer", AIProviderSource::openrouter);
  EXPECT_FALSE(store.sharedKeyCopy().isPending());
  settle();
  store.retryAPIKeyAccess(AIProviderSource::custom);
  settle();
  EXPECT_EQ(store.customAPIKeyStore().value(), "");
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), std::nullopt);
}

TEST_F(SharedCopyTest, UnderTestsTheCopyStartsSettledAndWritesNothing) {
  defaults_.set(Key::selectedAIProvider, "custom");
  keychain_->put("OpenAIAPIKey", "sk-main");
  auto& store = makeStore(true);
  EXPECT_FALSE(store.sharedKeyCopy().isPending());
  EXPECT_FALSE(defaults_.contains(Key::customAIProviderAPIKeyCopy));
  EXPECT_EQ(store.customAPIKeyStore().value(), "");
}

TEST_F(SharedCopyTest, LockedKeyReportingAndProviderKeys) {
  keychain_->setLocked(true);
  auto& store = makeStore();
  EXPECT_TRUE(store.isAPIKeyLocked(AIProviderSource::openrouter));
  EXPECT_TRUE(store.isAPIKeyLockedInKeychain());
  EXPECT_FALSE(store.isAPIKeyLocked(AIProviderSource::chatgpt));
  defaults_.set(Key::selectedAIProvider, "custom");
  EXPECT_FALSE(store.isAPIKeyLockedInKeychain());
  defaults_.remove(Key::selectedAIProvider);
  // A key saved while locked keeps working for the session: not "locked".
  store.setAPIKey("sk-session", AIProviderSource::openrouter);
  settle();
  EXPECT_FALSE(store.isAPIKeyLocked(AIProviderSource::openrouter));
  EXPECT_EQ(store.apiKeyForSelectedProvider(), "sk-session");
  EXPECT_TRUE(store.apiKeyStore().persistenceError().has_value());
  // Retry re-saves the held value.
  keychain_->setLocked(false);
  store.retryAPIKeyAccess(AIProviderSource::openrouter);
  settle();
  EXPECT_EQ(keychain_->peek("OpenAIAPIKey"), "sk-session");
  EXPECT_EQ(store.apiKeyStore().persistenceError(), std::nullopt);
  store.setAPIKey("ignored", AIProviderSource::chatgpt);
  store.setAPIKey("sk-custom", AIProviderSource::custom);
  settle();
  EXPECT_EQ(keychain_->peek("CustomAIProviderAPIKey"), "sk-custom");
}

}  // namespace
}  // namespace zorel::testing
