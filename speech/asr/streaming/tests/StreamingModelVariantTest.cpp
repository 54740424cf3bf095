// The variant catalogue and its factory.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/StreamingModelVariant.h"
#include "speech/asr/streaming/StreamingNemotronAsrManager.h"
#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"
#include "speech/asr/streaming/UnifiedAsrManager.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

using V = StreamingModelVariant;

TEST(StreamingModelVariant, Catalogue) {
    const auto& all = allStreamingModelVariants();
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all.front(), V::parakeetEou160ms);
    EXPECT_EQ(all.back(), V::parakeetUnifiedOffline15s);
    struct Row {
        V variant;
        std::string_view raw, name;
        StreamingEngineFamily family;
        Repo repo;
    };
    const Row rows[] = {
        {V::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou320},
        {V::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming560},
        {V::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
        {V::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)",
         StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rawValue(r.variant), r.raw);
        EXPECT_EQ(streamingModelVariantFromRaw(r.raw), r.variant);
        EXPECT_EQ(displayName(r.variant), r.name);
        EXPECT_EQ(engineFamily(r.variant), r.family);
        EXPECT_EQ(repo(r.variant), r.repo);
    }
    for (const char* bad : {"Parakeet-eou-160ms", "nemotron-560", "", "parakeet-unified"}) EXPECT_FALSE(streamingModelVariantFromRaw(bad)) << bad;
    EXPECT_EQ(streamingEngineFamilyFromRaw("parakeet-unified"), StreamingEngineFamily::parakeetUnified);
    EXPECT_FALSE(streamingEngineFamilyFromRaw("Nemotron"));

    EXPECT_FALSE(eouChunkSize(V::nemotron560ms));
    EXPECT_FALSE(nemotronChunkSize(V::parakeetEou320ms));
    EXPECT_FALSE(unifiedConfig(V::parakeetUnifiedOffline15s));
    EXPECT_EQ(eouChunkSize(V::parakeetEou1280ms), StreamingChunkSize::ms1280);
    EXPECT_EQ(nemotronChunkSize(V::nemotron1120ms), NemotronChunkSize::ms1120);
    // Named spans: (chunk + right) x 80 ms.
    EXPECT_EQ(unifiedConfig(V::parakeetUnified2080ms)->latencyMs(), 2080);
    EXPECT_EQ(unifiedConfig(V::parakeetUnified1120ms)->latencyMs(), 1120);
    EXPECT_EQ(unifiedConfig(V::parakeetUnified320ms)->latencyMs(), 320);
    EXPECT_EQ(unifiedConfig(V::parakeetUnified640ms)->latencyMs(), 640);
    EXPECT_EQ(unifiedConfig(V::parakeetUnified640ms)->leftFrames, 70);
}

TEST(StreamingModelVariant, FactoryBuildsEachFamily) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuOnly;
    auto eou = createManager(V::parakeetEou320ms, configuration);
    auto* eouManager = dynamic_cast<StreamingEouAsrManager*>(eou.get());
    ASSERT_NE(eouManager, nullptr);
    EXPECT_EQ(eou->displayName(), "Parakeet EOU 120M (630ms)");
    EXPECT_EQ(eouManager->eouDebounceMs(), 1280);
    EXPECT_FALSE(eouManager->debugFeatures());
    EXPECT_EQ(eouManager->configuration().computeUnits, ml::ComputeUnits::cpuOnly);

    auto nemotron = createManager(V::nemotron1120ms);
    ASSERT_NE(dynamic_cast<StreamingNemotronAsrManager*>(nemotron.get()), nullptr);
    EXPECT_EQ(nemotron->getPartialTranscript(), "");

    auto unified = createManager(V::parakeetUnified320ms);
    auto* unifiedManager = dynamic_cast<StreamingUnifiedAsrManager*>(unified.get());
    ASSERT_NE(unifiedManager, nullptr);
    EXPECT_EQ(unifiedManager->config().chunkFrames, 2);
    EXPECT_EQ(unifiedManager->encoderPrecision(), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(unified->displayName(), "Parakeet Unified 0.6B (320ms)");

    auto offline = createManager(V::parakeetUnifiedOffline15s);
    auto* offlineManager = dynamic_cast<UnifiedAsrManager*>(offline.get());
    ASSERT_NE(offlineManager, nullptr);
    EXPECT_EQ(offlineManager->config().chunkFrames, 13);
    EXPECT_EQ(offlineManager->config().rightFrames, 13);
    // Only the end-of-utterance recognizer answers the provider interfaces.
    EXPECT_NE(dynamic_cast<StreamingAsrEouProvider*>(eou.get()), nullptr);
    EXPECT_EQ(dynamic_cast<StreamingAsrEouProvider*>(nemotron.get()), nullptr);
    EXPECT_EQ(dynamic_cast<StreamingAsrRawTokenProvider*>(unified.get()), nullptr);
}

} // namespace
} // namespace brannowick
