#include "speech/diarization/lseend/LSEENDModel.h"

#include "speech/diarization/lseend/LSEENDError.h"
#include "speech/foundation/ANEMemoryUtils.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/Repo.h"

#include <algorithm>
#include <cstring>

namespace brannowick {

namespace {

const AppLogger& logger() {
    static const AppLogger log("LS-EEND Model");
    return log;
}

ml::MultiArray aligned(const std::vector<int64_t>& shape, bool zero = true) {
    return ANEMemoryUtils::createAlignedArray(shape, ml::MultiArrayDataType::Float32, zero);
}

void zeroFill(const ml::MultiArray& array) {
    for (int64_t i = 0; i < array.count(); ++i) array.setValue(i, 0.0);
}

std::string stridesText(const std::vector<int64_t>& strides) {
    std::string text = "[";
    for (std::size_t i = 0; i < strides.size(); ++i) text += (i ? ", " : "") + std::to_string(strides[i]);
    return text + "]";
}

// Copies a model output into the tensor it should have been written to, for
// runtimes that do not write into output backings. The output is outside
// input: it must hold exactly as many values as the tensor.
void adoptOutput(const ml::FeatureProvider& outputs, const std::string& name, const ml::MultiArray& into) {
    const auto value = outputs.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray)
        throw LSEENDError::inferenceFailed("Missing output \"" + name + "\" from the LS-EEND model");
    const auto array = value->multiArrayValue();
    if (array.rawData() == into.rawData() && array.strides() == into.strides()) return;
    if (array.count() != into.count())
        throw LSEENDError::inferenceFailed("Output \"" + name + "\" has " + std::to_string(array.count()) +
                                           " values; " + std::to_string(into.count()) + " expected");
    for (int64_t i = 0; i < array.count(); ++i) into.setValue(i, array.value(i));
}

} // namespace

const std::array<LSEENDState::Binding, 6>& LSEENDState::bindings() {
    static const std::array<Binding, 6> table = {{
        {"enc_kv", "enc_kv_new", &LSEENDState::encRetKv},
        {"enc_scale", "enc_scale_new", &LSEENDState::encRetScale},
        {"enc_conv_cache", "enc_conv_cache_new", &LSEENDState::encConvCache},
        {"cnn_window", "cnn_window_new", &LSEENDState::cnnWindow},
        {"dec_kv", "dec_kv_new", &LSEENDState::decRetKv},
        {"dec_scale", "dec_scale_new", &LSEENDState::decRetScale},
    }};
    return table;
}

LSEENDState::LSEENDState(const LSEENDMetadata& m) {
    const int64_t d = m.headDim();
    encRetKv = aligned({m.encNLayers, 1, m.nHeads, d, d});
    encRetScale = aligned({m.encNLayers, 1});
    encConvCache = aligned({m.encNLayers, 1, m.convKernelSize, m.nUnits});
    cnnWindow = aligned({1, m.nUnits, 2 * m.convDelay});
    decRetKv = aligned({m.decNLayers, m.maxNspks, m.nHeads, d, d});
    decRetScale = aligned({m.decNLayers, 1});
}

void LSEENDState::reset() {
    for (const auto& b : bindings()) zeroFill(this->*b.tensor);
}

LSEENDState LSEENDState::copy() const {
    LSEENDState out;
    for (const auto& b : bindings()) {
        const auto& source = this->*b.tensor;
        out.*b.tensor = aligned(source.shape(), false);
        ANEMemoryUtils::copyArray(source, out.*b.tensor);
    }
    return out;
}

void LSEENDState::copy(LSEENDState& to) const {
    for (const auto& b : bindings()) ANEMemoryUtils::copyArray(this->*b.tensor, to.*b.tensor);
}

LSEENDInput::LSEENDInput(const LSEENDMetadata& m, std::optional<LSEENDState> state)
    : melFeatures({1, m.melFrames(), m.nMels}, ml::MultiArrayDataType::Float32),
      decoderMask({m.chunkSize}, ml::MultiArrayDataType::Float32),
      outputProbs(aligned({1, m.chunkSize, m.maxSpeakers}, false)),
      state_(state ? std::move(*state) : LSEENDState(m)) {
    bindOutputBackings();
}

void LSEENDInput::setState(LSEENDState state) {
    state_ = std::move(state);
    bindOutputBackings();
}

void LSEENDInput::bindOutputBackings() {
    predictionOptions.outputBackings.clear();
    predictionOptions.outputBackings["probs"] = outputProbs;
    for (const auto& b : LSEENDState::bindings()) predictionOptions.outputBackings[b.output] = state_.*b.tensor;
}

void LSEENDInput::loadInputs(std::span<const float> mel, std::span<const float> mask,
                             std::optional<int64_t> warmup) {
    auto load = [](std::span<const float> values, const ml::MultiArray& into) {
        if (static_cast<int64_t>(values.size()) != into.count())
            throw LSEENDError::invalidInputSize("Input size mismatch: new=" + std::to_string(values.size()) +
                                                " expected=" + std::to_string(into.count()));
        std::memcpy(into.data<float>(), values.data(), values.size() * sizeof(float));
    };
    load(mask, decoderMask);
    load(mel, melFeatures);
    warmupFrames = warmup ? *warmup : std::count(mask.begin(), mask.end(), 0.0f);
}

std::set<std::string> LSEENDInput::featureNames() const {
    std::set<std::string> names = {"features", "valid_mask"};
    for (const auto& b : LSEENDState::bindings()) names.insert(b.input);
    return names;
}

std::optional<ml::FeatureValue> LSEENDInput::featureValue(const std::string& name) const {
    if (name == "features") return ml::FeatureValue::fromMultiArray(melFeatures);
    if (name == "valid_mask") return ml::FeatureValue::fromMultiArray(decoderMask);
    for (const auto& b : LSEENDState::bindings())
        if (name == b.input) return ml::FeatureValue::fromMultiArray(state_.*b.tensor);
    return std::nullopt;
}

LSEENDModel::LSEENDModel(std::shared_ptr<ml::Model> model) : model_(std::move(model)) {
    const auto& metadata = model_->description().metadata;
    const auto config = metadata.find("config");
    if (config == metadata.end()) throw LSEENDError::initializationFailed("No `config` found in model metadata");
    metadata_ = LSEENDMetadata::fromJson(config->second);
}

std::shared_ptr<LSEENDModel> LSEENDModel::load(const std::filesystem::path& modelURL, ml::ComputeUnits computeUnits) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    return std::make_shared<LSEENDModel>(ml::Model::load(modelURL, configuration));
}

std::shared_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant variant,
                                                              ModelNames::LSEEND::StepSize stepSize,
                                                              const std::optional<std::filesystem::path>& cacheDirectory,
                                                              ml::ComputeUnits computeUnits, const ProgressHandler&) {
    const auto base = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    std::filesystem::create_directories(base);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const auto repositoryFolder = base / repoFolderName(repo);
    const std::string fileName = ModelNames::LSEEND::fileName(variant, stepSize);
    const std::string relative = repoSubPath(repo).value_or("") + "/" + fileName;
    const auto modelURL = repositoryFolder / relative;
    // The downloader may leave an empty folder behind: a model folder counts
    // only with something in it.
    auto present = [&] {
        std::error_code ec;
        return std::filesystem::exists(modelURL, ec) && !std::filesystem::is_empty(modelURL, ec);
    };
    if (!present()) {
        logger().info("Models not found in cache at " + modelURL.string() + "; downloading " + relative + "\u2026");
        ModelHub::downloadSubdirectory(repo, relative, repositoryFolder, DownloadConfig::defaults());
        if (!present())
            throw LSEENDError::initializationFailed("HF download completed but mlmodelc missing at " + modelURL.string() +
                                                    ". Expected HF path: " + fileName);
    }
    return load(modelURL, computeUnits);
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    std::lock_guard guard(lock_);
    const auto outputs = model_->prediction(input, input.predictionOptions);
    adoptOutput(*outputs, "probs", input.outputProbs);
    for (const auto& b : LSEENDState::bindings()) adoptOutput(*outputs, b.output, input.state().*b.tensor);
    const int64_t rows = metadata_.chunkSize - input.warmupFrames;
    const int64_t speakers = metadata_.maxSpeakers;
    if (rows < 1 || speakers < 1) return {};
    const auto& strides = input.outputProbs.strides();
    if (strides.back() != 1)
        throw LSEENDError::inferenceFailed("Probs innermost stride must be 1. CoreML model produced strides: " +
                                           stridesText(strides) + ".");
    const int64_t rowStride = strides[1];
    std::vector<float> probabilities(static_cast<std::size_t>(rows * speakers), 0.0f);
    const float* source = input.outputProbs.data<float>() + input.warmupFrames * rowStride;
    for (int64_t r = 0; r < rows; ++r)
        std::memcpy(probabilities.data() + r * speakers, source + r * rowStride, static_cast<std::size_t>(speakers) * sizeof(float));
    return probabilities;
}

} // namespace brannowick
