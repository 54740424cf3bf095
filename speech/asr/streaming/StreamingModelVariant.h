#pragma once
// The catalogue of selectable live recognizers: eleven variants with their
// display names, engine families and model repositories, and the factory
// that builds the right recognizer for one.
//
//   auto variant = streamingModelVariantFromRaw("nemotron-560ms");
//   std::unique_ptr<StreamingAsrManager> asr = createManager(*variant);
//
// Thread-safety: constants and a factory of new objects.

#include "speech/asr/streaming/NemotronStreamingConfig.h"
#include "speech/asr/streaming/StreamingAsrManager.h"
#include "speech/asr/streaming/StreamingChunkSize.h"
#include "speech/asr/streaming/UnifiedConfig.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/ModelConfiguration.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brannowick {

enum class StreamingModelVariant {
    parakeetEou160ms,
    parakeetEou320ms,
    parakeetEou1280ms,
    nemotron2240ms,
    nemotron1120ms,
    nemotron560ms,
    parakeetUnified2080ms,
    parakeetUnified1120ms,
    parakeetUnified320ms,
    parakeetUnified640ms,
    parakeetUnifiedOffline15s,
};

enum class StreamingEngineFamily { parakeetEou, nemotron, parakeetUnified };

const std::vector<StreamingModelVariant>& allStreamingModelVariants();
// "parakeet-eou-160ms" ... "parakeet-unified-offline-15s".
std::string_view rawValue(StreamingModelVariant variant);
std::optional<StreamingModelVariant> streamingModelVariantFromRaw(std::string_view raw);
// "parakeet-eou", "nemotron", "parakeet-unified".
std::string_view rawValue(StreamingEngineFamily family);
std::optional<StreamingEngineFamily> streamingEngineFamilyFromRaw(std::string_view raw);

std::string_view displayName(StreamingModelVariant variant);
StreamingEngineFamily engineFamily(StreamingModelVariant variant);
Repo repo(StreamingModelVariant variant);
std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant);
std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant);
// The four streaming Unified variants only.
std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant);

// A new, unloaded recognizer for the variant (default configuration when none).
std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant,
                                                   std::optional<ml::ModelConfiguration> configuration = std::nullopt);

} // namespace brannowick
