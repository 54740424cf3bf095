#include "speech/diarization/DiarizerTypes.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace brannowick {

const DiarizerConfig& DiarizerConfig::defaultConfig() {
    static const DiarizerConfig config{};
    return config;
}

PipelineTimings::PipelineTimings(double modelCompilation, double audioLoading, double segmentation,
                                 double embeddingExtraction, double speakerClustering, double postProcessing)
    : modelCompilationSeconds(modelCompilation), audioLoadingSeconds(audioLoading), segmentationSeconds(segmentation),
      embeddingExtractionSeconds(embeddingExtraction), speakerClusteringSeconds(speakerClustering),
      postProcessingSeconds(postProcessing) {
    totalInferenceSeconds = segmentation + embeddingExtraction + speakerClustering;
    totalProcessingSeconds =
        modelCompilation + audioLoading + segmentation + embeddingExtraction + speakerClustering + postProcessing;
}

namespace {
std::array<std::pair<const char*, double>, 6> stages(const PipelineTimings& t) {
    return {{{"Model Compilation", t.modelCompilationSeconds},
             {"Audio Loading", t.audioLoadingSeconds},
             {"Segmentation", t.segmentationSeconds},
             {"Embedding Extraction", t.embeddingExtractionSeconds},
             {"Speaker Clustering", t.speakerClusteringSeconds},
             {"Post Processing", t.postProcessingSeconds}}};
}
} // namespace

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> out;
    if (!(totalProcessingSeconds > 0)) return out;
    for (const auto& [name, seconds] : stages(*this)) out[name] = seconds / totalProcessingSeconds * 100.0;
    return out;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto all = stages(*this);
    std::pair<const char*, double> best = all[0];
    for (const auto& stage : all)
        if (stage.second > best.second) best = stage;
    return best.first;
}

void to_json(nlohmann::json& j, const PipelineTimings& t) {
    j = nlohmann::json{{"modelCompilationSeconds", t.modelCompilationSeconds},
                       {"audioLoadingSeconds", t.audioLoadingSeconds},
                       {"segmentationSeconds", t.segmentationSeconds},
                       {"embeddingExtractionSeconds", t.embeddingExtractionSeconds},
                       {"speakerClusteringSeconds", t.speakerClusteringSeconds},
                       {"postProcessingSeconds", t.postProcessingSeconds},
                       {"totalInferenceSeconds", t.totalInferenceSeconds},
                       {"totalProcessingSeconds", t.totalProcessingSeconds}};
}

void from_json(const nlohmann::json& j, PipelineTimings& t) {
    j.at("modelCompilationSeconds").get_to(t.modelCompilationSeconds);
    j.at("audioLoadingSeconds").get_to(t.audioLoadingSeconds);
    j.at("segmentationSeconds").get_to(t.segmentationSeconds);
    j.at("embeddingExtractionSeconds").get_to(t.embeddingExtractionSeconds);
    j.at("speakerClusteringSeconds").get_to(t.speakerClusteringSeconds);
    j.at("postProcessingSeconds").get_to(t.postProcessingSeconds);
    j.at("totalInferenceSeconds").get_to(t.totalInferenceSeconds);
    j.at("totalProcessingSeconds").get_to(t.totalProcessingSeconds);
}

void to_json(nlohmann::json& j, const ChunkEmbedding& c) {
    j = nlohmann::json{{"speakerId", c.speakerId},           {"chunkIndex", c.chunkIndex},
                       {"speakerIndex", c.speakerIndex},     {"startTimeSeconds", c.startTimeSeconds},
                       {"endTimeSeconds", c.endTimeSeconds}, {"embedding256", c.embedding256},
                       {"rho128", c.rho128}};
}

void from_json(const nlohmann::json& j, ChunkEmbedding& c) {
    j.at("speakerId").get_to(c.speakerId);
    j.at("chunkIndex").get_to(c.chunkIndex);
    j.at("speakerIndex").get_to(c.speakerIndex);
    j.at("startTimeSeconds").get_to(c.startTimeSeconds);
    j.at("endTimeSeconds").get_to(c.endTimeSeconds);
    j.at("embedding256").get_to(c.embedding256);
    j.at("rho128").get_to(c.rho128);
}

} // namespace brannowick
