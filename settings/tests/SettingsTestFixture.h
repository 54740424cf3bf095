// A settings store over in-memory defaults and secret store, with every
// outside effect recorded, on a manual main actor and background queue.
#pragma once

#include "ai/ChatGPTAccount.h"
#include "settings/SettingsStore.h"
#include "platform/autostart/LaunchAtLogin.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorel::testing {

class FakeChatGPTAccount : public ChatGPTAccount {
 public:
  Status status() const override { return status_; }
  std::string model() const override { return model_; }
  Status status_ = Status::signedOut;
  std::string model_ = "gpt-plan-model";
};

struct Recorded {
  int analyticsRefreshes = 0;
  std::vector<bool> prewarms;  // short-idle flags
  int shutdowns = 0;
  std::vector<std::pair<std::string, std::string>> cueRefreshes;
  std::vector<std::string> boostingDisabled;
  int activationPolicyEnsured = 0;
  std::vector<std::string> notifications;
  std::vector<const void*> notificationObjects;
};

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture()
      : runtime_(/*manualBackground=*/true),
        keychain_(std::make_shared<platform::InMemoryKeychain>()),
        center_([this](std::function<void()> job) { mainQueue_.push_back(std::move(job)); },
                [] { return true; }) {
    for (auto name : {platform::notification_names::kOverlayPositionDidChange,
                      platform::notification_names::kThemeDidChange}) {
      tokens_.push_back(center_.observe(std::string(name), nullptr,
                                        platform::NotificationCenter::Delivery::posting,
                                        [this](const platform::Notification& n) {
                                          recorded_.notifications.push_back(n.name);
                                          recorded_.notificationObjects.push_back(n.object);
                                        }));
    }
  }

  SettingsStore::Environment environment(bool underTests = true) {
    SettingsStore::Environment env;
    env.defaults = &defaults_;
    env.notifications = &center_;
    env.keychain = keychain_;
    env.launchAtLogin = &launchAtLogin_;
    env.underTests = underTests;
    env.bundleIdentifier = bundleIdentifier_;
    env.refreshAnalyticsSuperProperties = [this] { ++recorded_.analyticsRefreshes; };
    env.prewarmSoundEffects = [this](bool shortIdle) { recorded_.prewarms.push_back(shortIdle); };
    env.shutdownSoundEffects = [this] { ++recorded_.shutdowns; };
    env.refreshCueBuffers = [this](const std::string& a, const std::string& b) {
      recorded_.cueRefreshes.emplace_back(a, b);
    };
    env.disableCtcVocabularyBoosting = [this](const std::string& r) {
      recorded_.boostingDisabled.push_back(r);
    };
    env.chatGPTAccount = &chatGPT_;
    env.ensureActivationPolicyService = [this] { ++recorded_.activationPolicyEnsured; };
    return env;
  }

  // Creates the store (running its migrations) and lets the key loads finish.
  SettingsStore& makeStore(bool underTests = true) {
    store_ = std::make_unique<SettingsStore>(environment(underTests));
    store_->observeWillChange([this] { ++willChange_; });
    settle();
    willChange_ = 0;
    return *store_;
  }

  // Runs queued main-actor and background work (not timers).
  void settle() { runtime_.runUntilIdle(); }
  // Moves the fake clock (fires the debounced refresh).
  void advance(double seconds) {
    runtime_.advance(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
  }

  runtime::TestRuntime runtime_;
  platform::InMemoryUserDefaults defaults_;
  std::shared_ptr<platform::InMemoryKeychain> keychain_;
  std::deque<std::function<void()>> mainQueue_;
  platform::NotificationCenter center_;
  std::vector<platform::NotificationCenter::Token> tokens_;
  platform::InMemoryLaunchAtLogin launchAtLogin_;
  FakeChatGPTAccount chatGPT_;
  std::optional<std::string> bundleIdentifier_ = "com.tolqa.zorel2";
  Recorded recorded_;
  int willChange_ = 0;
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace zorel::testing
