#pragma once
// The Inflect models of one variant: the encoder loaded once, and each
// bucket's synthesizer loaded the first time its length is asked for. Files
// come from the variant's folder under the models root, downloaded when one
// is missing.
//
// Thread-safety: thread-safe; the mutex guards the fields, and is held while
// a bucket loads so two requests for it load it once. The download runs
// outside the lock.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"
#include "speech/tts/inflect/InflectError.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brannowick {

namespace InflectResourceDownloader {
// The variant's folder ("inflect-v2-coreml/micro") under the root (none:
// ttsModelsDirectory()), downloading its nine models when one is missing.
// Throws InflectError::downloadFailed.
std::filesystem::path ensureModels(InflectVariant variant, const std::optional<std::filesystem::path>& root,
                                   const ProgressHandler& progress = {});
}

class InflectModelStore {
public:
    InflectModelStore(InflectVariant variant, std::optional<std::filesystem::path> directory, ml::ComputeUnits computeUnits);

    void loadIfNeeded();
    std::shared_ptr<const ml::Model> encoder() const;
    // The synthesizer of the smallest bucket holding `frames`, with that bucket.
    std::pair<std::shared_ptr<const ml::Model>, int64_t> synthesizer(int64_t frames);
    void unload();

    // Throws modelFileNotFound (the bare name) or corruptedModel.
    std::shared_ptr<const ml::Model> loadModel(const std::filesystem::path& folder, const std::string& fileName) const;

    InflectVariant variant() const { return variant_; }
    static int64_t bucketFor(int64_t frames);  // throws durationOverflow

private:
    const AppLogger logger_;
    const InflectVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const ml::ComputeUnits computeUnits_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ml::Model> encoderModel_;                    // guarded by mutex_
    std::map<int64_t, std::shared_ptr<const ml::Model>> bucketModels_;  // guarded by mutex_
    std::optional<std::filesystem::path> repoDirectory_;                // guarded by mutex_
};

} // namespace brannowick
