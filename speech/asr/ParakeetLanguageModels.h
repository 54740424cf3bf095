#pragma once
// A transducer recognizer for one language shipped as its own model
// repository: a description of the repository and its files, and the loaded
// bundle (preprocessor, encoder, decoder, optional joint, configuration,
// vocabulary, blank id). The static operations download the repository into
// the model cache, check a folder for the bundle's files and load the bundle,
// with the model hub's recovery rule.
//
//   const ParakeetLanguageModelConfig kDescription{...};
//   auto bundle = ParakeetLanguageModels::downloadAndLoad(kDescription, std::nullopt, true);
//
// The description's repository must have a cache folder name of one plain
// path component: the loader derives the repository folder from its parent.
// Thread-safety: bundles are immutable values sharing thread-safe models; the
// operations keep no state, but nothing locks a cache folder (callers
// serialise downloads and loads of one description).

#include "speech/asr/AsrModels.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace brannowick {

struct ParakeetLanguageModelConfig {
    int blankId = 0;
    Repo repo = Repo::parakeetJa;
    std::string displayName;             // in log lines and error messages
    std::string loggerCategory;
    std::string preprocessorFileName;
    std::string encoderFileName;         // the 8-bit encoder when there are two precisions
    std::string decoderFileName;
    std::string vocabularyFileName;
    std::optional<std::string> jointFileName;
    bool hasEncoderPrecisions = false;   // an 8-bit and a 32-bit float encoder
    std::optional<std::string> fp32EncoderFileName;
};

struct ParakeetLanguageModels {
    std::shared_ptr<const ml::Model> preprocessor;
    std::shared_ptr<const ml::Model> encoder;
    std::shared_ptr<const ml::Model> decoder;
    std::shared_ptr<const ml::Model> joint; // present exactly when the description names one
    ml::ModelConfiguration configuration;
    Vocabulary vocabulary;
    int blankId = 0;

    // Throws AsrModelsError::loadingFailed when the repository's folder
    // name is not one plain path component.
    static void validate(const ParakeetLanguageModelConfig& description);

    static ParakeetLanguageModels load(const ParakeetLanguageModelConfig& description, const std::filesystem::path& from,
                                       bool useInt8Encoder, std::optional<ml::ModelConfiguration> configuration = std::nullopt,
                                       const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    static std::filesystem::path download(const ParakeetLanguageModelConfig& description, std::optional<std::filesystem::path> to,
                                          bool useInt8Encoder, bool downloadBothEncoders = false, bool force = false,
                                          const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    static ParakeetLanguageModels downloadAndLoad(const ParakeetLanguageModelConfig& description, std::optional<std::filesystem::path> to,
                                                  bool useInt8Encoder, std::optional<ml::ModelConfiguration> configuration = std::nullopt,
                                                  const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // File existence only: preprocessor, decoder, an encoder, the joint when named, and the vocabulary.
    static bool modelsExist(const ParakeetLanguageModelConfig& description, const std::filesystem::path& at);
    static std::filesystem::path defaultCacheDirectory(const ParakeetLanguageModelConfig& description);
    static ml::ModelConfiguration defaultConfiguration();
};

} // namespace brannowick
