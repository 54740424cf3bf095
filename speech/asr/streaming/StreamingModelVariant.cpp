#include "speech/asr/streaming/StreamingModelVariant.h"

#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/StreamingNemotronAsrManager.h"
#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"
#include "speech/asr/streaming/UnifiedAsrManager.h"

namespace brannowick {

namespace {

struct Row {
    StreamingModelVariant variant;
    std::string_view raw;
    std::string_view name;
    StreamingEngineFamily family;
    Repo repo;
};

const Row kRows[] = {
    {StreamingModelVariant::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou160},
    {StreamingModelVariant::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou320},
    {StreamingModelVariant::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", StreamingEngineFamily::parakeetEou, Repo::parakeetEou1280},
    {StreamingModelVariant::nemotron2240ms, "nemotron-2240ms", "Nemotron 0.6B (2240ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming2240},
    {StreamingModelVariant::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming1120},
    {StreamingModelVariant::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", StreamingEngineFamily::nemotron, Repo::nemotronStreaming560},
    {StreamingModelVariant::parakeetUnified2080ms, "parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
    {StreamingModelVariant::parakeetUnified1120ms, "parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)", StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
    {StreamingModelVariant::parakeetUnified320ms, "parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)", StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
    {StreamingModelVariant::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
    {StreamingModelVariant::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)",
     StreamingEngineFamily::parakeetUnified, Repo::parakeetUnified},
};

const Row& row(StreamingModelVariant variant) {
    for (const auto& r : kRows)
        if (r.variant == variant) return r;
    return kRows[0];
}

} // namespace

const std::vector<StreamingModelVariant>& allStreamingModelVariants() {
    static const std::vector<StreamingModelVariant> all = [] {
        std::vector<StreamingModelVariant> v;
        for (const auto& r : kRows) v.push_back(r.variant);
        return v;
    }();
    return all;
}

std::string_view rawValue(StreamingModelVariant variant) { return row(variant).raw; }

std::optional<StreamingModelVariant> streamingModelVariantFromRaw(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.raw == raw) return r.variant;
    return std::nullopt;
}

std::string_view rawValue(StreamingEngineFamily family) {
    switch (family) {
    case StreamingEngineFamily::parakeetEou: return "parakeet-eou";
    case StreamingEngineFamily::nemotron: return "nemotron";
    case StreamingEngineFamily::parakeetUnified: return "parakeet-unified";
    }
    return "parakeet-eou";
}

std::optional<StreamingEngineFamily> streamingEngineFamilyFromRaw(std::string_view raw) {
    for (auto family : {StreamingEngineFamily::parakeetEou, StreamingEngineFamily::nemotron, StreamingEngineFamily::parakeetUnified})
        if (rawValue(family) == raw) return family;
    return std::nullopt;
}

std::string_view displayName(StreamingModelVariant variant) { return row(variant).name; }
StreamingEngineFamily engineFamily(StreamingModelVariant variant) { return row(variant).family; }
Repo repo(StreamingModelVariant variant) { return row(variant).repo; }

std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant) {
    switch (variant) {
    case StreamingModelVariant::parakeetEou160ms: return StreamingChunkSize::ms160;
    case StreamingModelVariant::parakeetEou320ms: return StreamingChunkSize::ms320;
    case StreamingModelVariant::parakeetEou1280ms: return StreamingChunkSize::ms1280;
    default: return std::nullopt;
    }
}

std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant) {
    switch (variant) {
    case StreamingModelVariant::nemotron2240ms: return NemotronChunkSize::ms2240;
    case StreamingModelVariant::nemotron1120ms: return NemotronChunkSize::ms1120;
    case StreamingModelVariant::nemotron560ms: return NemotronChunkSize::ms560;
    default: return std::nullopt;
    }
}

std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant) {
    switch (variant) {
    case StreamingModelVariant::parakeetUnified2080ms: return UnifiedConfig::preset(13, 13);
    case StreamingModelVariant::parakeetUnified1120ms: return UnifiedConfig::preset(7, 7);
    case StreamingModelVariant::parakeetUnified320ms: return UnifiedConfig::preset(2, 2);
    case StreamingModelVariant::parakeetUnified640ms: return UnifiedConfig::preset(7, 1);
    default: return std::nullopt;
    }
}

std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant, std::optional<ml::ModelConfiguration> configuration) {
    const ml::ModelConfiguration config = configuration.value_or(ml::ModelConfiguration{});
    switch (engineFamily(variant)) {
    case StreamingEngineFamily::parakeetEou: return std::make_unique<StreamingEouAsrManager>(config, *eouChunkSize(variant), 1280, false);
    case StreamingEngineFamily::nemotron: return std::make_unique<StreamingNemotronAsrManager>(config, nemotronChunkSize(variant));
    case StreamingEngineFamily::parakeetUnified:
        if (const auto unified = unifiedConfig(variant))
            return std::make_unique<StreamingUnifiedAsrManager>(config, *unified, UnifiedEncoderPrecision::int8);
        return std::make_unique<UnifiedAsrManager>(config, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8);
    }
    return nullptr;
}

} // namespace brannowick
