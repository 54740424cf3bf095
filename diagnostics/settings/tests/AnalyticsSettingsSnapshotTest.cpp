#include "settings/SettingsStore.h"
#include "diagnostics/settings/AnalyticsSuperProperties.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

using namespace zorel;

namespace {

class AnalyticsSettingsSnapshotTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsStore> makeStore() {
        SettingsStore::Environment env;
        env.defaults = &defaults;
        env.notifications = &center;
        env.keychain = std::make_shared<platform::InMemoryKeychain>();
        env.underTests = true;
        return std::make_unique<SettingsStore>(std::move(env));
    }

    runtime::TestRuntime runtime{/*manualBackground=*/true};
    platform::InMemoryUserDefaults defaults;
    platform::NotificationCenter center{[](std::function<void()> job) { job(); }, [] { return true; }};
};

}  // namespace

TEST_F(AnalyticsSettingsSnapshotTest, FreshSettingsGiveTheDefaults) {
    auto store = makeStore();
    auto s = analyticsSettingsSnapshot(*store);
    EXPECT_FALSE(s.selectedAIProvider.has_value());
    auto p = analyticsSuperProperties(s, MachineFacts{"m", "x86_64", 0});
    // The store's migrations may have chosen a voice model; the text is sent as stored.
    EXPECT_EQ(p.at("voice_model"), defaults.stringValue("SelectedVoiceModel").value_or("Parakeet Ultra"));
    EXPECT_EQ(p.at("ai_provider"), "openrouter");
    EXPECT_EQ(p.at("context_clipboard_enabled"), false);
    EXPECT_EQ(p.at("context_window_enabled"), true);
    EXPECT_EQ(p.at("context_screen_text_enabled"), true);
    EXPECT_EQ(p.at("context_text_box_enabled"), true);
    EXPECT_EQ(p.at("context_source_count"), 3);
    EXPECT_EQ(p.at("ai_enabled"), false);
    EXPECT_EQ(p.at("ai_speed_tier"), "balanced");
    EXPECT_EQ(p.at("ai_model"), store->effectiveAIModel());
    EXPECT_EQ(p.at("overlay_style"), "terminal");
    EXPECT_EQ(p.at("language_mode"), std::string(SettingsStore::languageModeRawValue(store->languageMode())));
}

TEST_F(AnalyticsSettingsSnapshotTest, StoredValuesReachTheProperties) {
    defaults.set("SelectedAIProvider", "custom");
    defaults.set("captureClipboard", true);
    defaults.set("captureWindowInfo", false);
    defaults.set("PressAndHoldMode", true);
    defaults.set("EnableAIProcessing", true);
    defaults.set("SystemPrompt", "  Keep it short.\n");
    defaults.set("OverlayStyle", "current");
    defaults.set("AISpeedTier", "fast");
    auto store = makeStore();
    defaults.set("SelectedVoiceModel", "Parakeet v3");
    auto p = analyticsSuperProperties(analyticsSettingsSnapshot(*store), MachineFacts{});
    EXPECT_EQ(p.at("voice_model"), "Parakeet v3");
    EXPECT_EQ(p.at("ai_provider"), "custom");
    EXPECT_EQ(p.at("has_custom_endpoint"), true);
    EXPECT_EQ(p.at("context_clipboard_enabled"), true);
    EXPECT_EQ(p.at("context_window_enabled"), false);
    EXPECT_EQ(p.at("press_and_hold"), "hold");
    EXPECT_EQ(p.at("ai_enabled"), true);
    EXPECT_EQ(p.at("has_custom_prompt"), true);
    EXPECT_EQ(p.at("overlay_style"), "current");
    EXPECT_EQ(p.at("ai_speed_tier"), "fast");
}

TEST_F(AnalyticsSettingsSnapshotTest, VoiceModelPropertiesComeFromTheInstalledProvider) {
    std::vector<std::pair<ModelOption, bool>> asked;
    setVoiceModelAnalyticsProvider([&](ModelOption option, bool englishOnly) {
        asked.emplace_back(option, englishOnly);
        return std::map<std::string, std::string>{{"voice_model_artifact", std::string(rawValue(option))},
                                                  {"voice_model_variant", englishOnly ? "en" : "multi"}};
    });
    auto store = makeStore();
    store->setLanguageMode(SettingsStore::LanguageModeSetting::englishOnly);
    defaults.set("SelectedVoiceModel", "No Such Model");
    auto p = analyticsSuperProperties(analyticsSettingsSnapshot(*store), MachineFacts{});
    setVoiceModelAnalyticsProvider(nullptr);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().first, ModelOption::parakeetTdt06b);  // an unknown name falls back
    EXPECT_TRUE(asked.back().second);
    EXPECT_EQ(p.at("voice_model"), "No Such Model");
    EXPECT_EQ(p.at("voice_model_artifact"), "Parakeet TDT 0.6B");
    EXPECT_EQ(p.at("voice_model_variant"), "en");
    EXPECT_TRUE(voiceModelAnalyticsProperties("Parakeet Ultra", false).empty());  // no provider
}
