#include "diagnostics/ProductAnalytics.h"
#include "platform/productanalytics/RecordingProductAnalyticsClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zorel;

namespace {

struct RecordingClientScope {
    std::shared_ptr<platform::RecordingProductAnalyticsClient> client =
        std::make_shared<platform::RecordingProductAnalyticsClient>();
    std::shared_ptr<platform::ProductAnalyticsClient> previous = setProductAnalyticsClient(client);
    ~RecordingClientScope() { setProductAnalyticsClient(previous); }
};

struct ProviderScope {
    ~ProviderScope() { setVoiceModelContextProvider(nullptr); }
};

}  // namespace

// The scrubber alone knows none of these credentials: what is sent is masked
// by the credential recognition.
TEST(AnalyticsRedaction, CredentialsInErrorTextsAreMaskedInWhatIsSent) {
    struct Case {
        std::string description;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"Push failed with token ghp_abcdefghijklmnop1234 for AKIAIOSFODNN7EXAMPLE",
         "Push failed with token [REDACTED] for [REDACTED]"},
        {"Request {\"key\":\"xoxb-abcdefghijklmnop\"} rejected", "Request [REDACTED] rejected"},
        {"header Authorization: Bearer zyxwvutsrq", "header Authorization: Bearer [REDACTED]"},
        {"session aB3dE5gH7jK9 expired", "session [REDACTED] expired"},
        {"Information about authorization failed", "Information about authorization failed"},
    };
    for (const auto& c : cases) {
        RecordingClientScope recording;
        platform::ReportedError error{"SyncService", 3, c.description, c.description, {}};
        captureProductAnalyticsException(error, {{"detail", c.description}, {"attempt", 2}});
        const auto sent = recording.client->exceptions();
        ASSERT_EQ(sent.size(), 1u) << c.description;
        EXPECT_EQ(sent[0].error.localizedDescription, c.sent);
        EXPECT_EQ(sent[0].error.debugDescription, c.sent);
        EXPECT_EQ(sent[0].properties.at("detail"), c.sent);
        EXPECT_EQ(sent[0].properties.at("attempt"), 2);
    }
}

TEST(AnalyticsRedaction, VoiceModelContextGivesTheFourModelProperties) {
    ProviderScope restore;
    std::vector<std::pair<ModelOption, bool>> asked;
    setVoiceModelContextProvider([&](ModelOption option, bool englishOnly) {
        asked.emplace_back(option, englishOnly);
        TranscriptionModelContext context;
        context.identifier = std::string(rawValue(option));
        context.cacheDirectoryName = "parakeet-tdt-0.6b-v3-coreml";
        context.repoOwner = "owner";
        context.repoName = "repo";
        context.isEnglishOnly = englishOnly;
        return context;
    });
    const auto properties = voiceModelAnalyticsProperties("Parakeet v3", true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, ModelOption::parakeetTdt06bV3);
    EXPECT_TRUE(asked[0].second);
    EXPECT_EQ(properties, (std::map<std::string, std::string>{
                              {"voice_model_artifact", "parakeet-tdt-0.6b-v3-coreml"},
                              {"voice_model_repository", "owner/repo"},
                              {"voice_model_revision", "not_applicable"},
                              {"voice_model_variant", "v3"},
                          }));

    // The settings' own "voice_model" and "language_mode" stay in the super
    // properties.
    AnalyticsSettingsSnapshot settings;
    settings.selectedVoiceModel = "Parakeet v3";
    settings.languageMode = "englishOnly";
    settings.voiceModelProperties = properties;
    const auto super = analyticsSuperProperties(settings, MachineFacts{});
    EXPECT_EQ(super.at("voice_model"), "Parakeet v3");
    EXPECT_EQ(super.at("language_mode"), "englishOnly");
    EXPECT_EQ(super.at("voice_model_variant"), "v3");

    setVoiceModelContextProvider(nullptr);
    EXPECT_TRUE(voiceModelAnalyticsProperties("Parakeet v3", true).empty());
}
