#pragma once
// Loading the Parakeet Unified models from one folder, or downloading the
// repository first, for both Unified recognizers. The two differ only in the
// encoder file, the mel window, the download variant and their log lines.
//
// Thread-safety: stateless functions; the caller serialises use of the set.

#include "speech/asr/streaming/Tokenizer.h"
#include "speech/asr/streaming/UnifiedSharedStages.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/vocabulary/VocabularyBoostingSession.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace brannowick {

// What a load stores, field by field, so that a failing step leaves the
// models stored before it in place.
struct UnifiedModelSet {
    std::shared_ptr<const ml::Model> encoder, decoder, jointDecision;
    std::optional<Tokenizer> tokenizer;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder;
    std::optional<UnifiedMelExtractor> swiftMel;

    bool complete() const { return encoder && decoder && jointDecision && rnntDecoder && swiftMel; }
    void release();
};

namespace UnifiedModelLoading {

enum class Kind { streaming, offline };

// The encoder file of a recognizer kind and precision.
std::string encoderFile(Kind kind, UnifiedEncoderPrecision precision, const UnifiedConfig& config);
// The variant text the hub downloads by ("fp16", none; "offline-fp16", "offline").
std::optional<std::string> downloadVariant(Kind kind, UnifiedEncoderPrecision precision);
// The encoder's configuration: an int8 encoder asked to use every compute
// unit runs on the CPU and Neural Engine instead.
ml::ModelConfiguration encoderConfiguration(UnifiedEncoderPrecision precision, const ml::ModelConfiguration& configuration);
// The configuration of a recognizer created without one.
ml::ModelConfiguration defaultConfiguration();

void loadFromFolder(UnifiedModelSet& set, const std::filesystem::path& folder, Kind kind, const UnifiedConfig& config,
                    UnifiedEncoderPrecision precision, const ml::ModelConfiguration& configuration, const AppLogger& logger);
// <base or the models root>/parakeet-unified-en-0.6b, downloaded as needed, then `load` on it.
void download(const std::optional<std::filesystem::path>& baseFolder, Kind kind, const UnifiedConfig& config,
              UnifiedEncoderPrecision precision, const ProgressHandler& progressHandler,
              const std::function<void(const std::filesystem::path&)>& load, std::stop_token stop);

// A session from the factory (the package's own by default), logging the term count.
std::shared_ptr<VocabularyBoostingSession> makeBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                        const std::optional<VocabularyRescorer::Config>& config,
                                                        VocabularyBoostingSession::Factory factory, const AppLogger& logger);

} // namespace UnifiedModelLoading
} // namespace brannowick
