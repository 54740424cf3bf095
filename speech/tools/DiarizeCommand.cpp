// brannowick-tool diarize: who spoke when in an audio file, as JSON segments.
#include "speech/diarization/DiarizerManager.h"
#include "speech/diarization/lseend/LSEENDDiarizer.h"
#include "speech/diarization/nemotron3/Nemotron3Diarizer.h"
#include "speech/diarization/offline/OfflineDiarizerManager.h"
#include "speech/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "speech/diarization/sortformer/SortformerDiarizer.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolProgress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace brannowick::tool {

namespace {

// Milliseconds are plenty for reading; float noise past them is not shown.
double rounded(float value) { return std::round(static_cast<double>(value) * 1000.0) / 1000.0; }

nlohmann::ordered_json speakerSegments(const std::vector<TimedSpeakerSegment>& list) {
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    for (const auto& s : list)
        segments.push_back({{"speaker", s.speakerId},
                            {"start", rounded(s.startTimeSeconds)},
                            {"end", rounded(s.endTimeSeconds)},
                            {"quality", rounded(s.qualityScore)}});
    return segments;
}

// Every speaker's finalized segments of a timeline, in time order.
nlohmann::ordered_json timelineSegments(const DiarizerTimeline& timeline) {
    std::vector<DiarizerSegment> all;
    for (const auto& [slot, speaker] : timeline.speakers()) {
        const auto segments = speaker->finalizedSegments();
        all.insert(all.end(), segments.begin(), segments.end());
    }
    std::sort(all.begin(), all.end());
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    for (const auto& s : all)
        segments.push_back({{"speaker", s.speakerLabel()},
                            {"start", rounded(s.startTime())},
                            {"end", rounded(s.endTime())},
                            {"activity", rounded(s.activity)}});
    return segments;
}

nlohmann::ordered_json runPipeline(const std::vector<float>& samples) {
    PercentPrinter downloadProgress;
    const auto models = DiarizerModels::download(std::nullopt, std::nullopt, [&](const DownloadProgress& p) {
        downloadProgress(p.fractionCompleted, "Models");
    });
    downloadProgress.finish();
    DiarizerManager manager;
    manager.initialize(models);
    PercentPrinter progress;
    const auto result =
        manager.performCompleteDiarization(samples, 16000, 0, [&](double fraction) { progress(fraction, "Diarizing"); });
    progress.finish();
    return speakerSegments(result.segments);
}

// Whole file through the streaming LS-EEND diarizer (default variant and step).
nlohmann::ordered_json runLSEEND(const std::string& file) {
    const auto model = LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::kDefaultVariant,
                                                        ModelNames::LSEEND::kDefaultStepSize);
    LSEENDDiarizer diarizer(model);
    PercentPrinter progress;
    const auto timeline = diarizer.processComplete(std::filesystem::path(file), std::nullopt, true,
                                                   [&](int64_t done, int64_t total, int64_t) {
                                                       if (total > 0) progress(static_cast<double>(done) / total, "Diarizing");
                                                   });
    progress.finish();
    return timelineSegments(*timeline);
}

// Whole file through the Nemotron3 diarizer's whole-recording pass (the
// "offline" preset: the longest chunks, suited to files).
nlohmann::ordered_json runNemotron3(const std::vector<float>& samples) {
    const auto config = Nemotron3Config::offline();
    PercentPrinter downloadProgress;
    auto models = Nemotron3Models::loadFromHuggingFace(config, std::nullopt, ml::ComputeUnits::cpuOnly,
                                                       [&](const DownloadProgress& p) {
                                                           downloadProgress(p.fractionCompleted, "Models");
                                                       });
    downloadProgress.finish();
    Nemotron3Diarizer diarizer(config, std::move(models));
    const auto result = diarizer.processComplete(samples);
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    for (const auto& s : Nemotron3Diarizer::segments(result.probabilities, result.frameCount, config.numSpeakers, 0.5f,
                                                     config.outputFrameSeconds(), 0.1f))
        segments.push_back({{"speaker", "Speaker " + std::to_string(s.speakerIndex)},
                            {"start", rounded(s.startSeconds)},
                            {"end", rounded(s.endSeconds)}});
    return segments;
}

// Whole file through the offline pipeline (segmentation, embeddings, PLDA,
// agglomerative and VBx clustering).
nlohmann::ordered_json runOffline(const std::string& file) {
    OfflineDiarizerManager manager;
    manager.prepareModels();
    PercentPrinter progress;
    const auto result = manager.process(std::filesystem::path(file), [&](int64_t done, int64_t total) {
        if (total > 0) progress(static_cast<double>(done) / static_cast<double>(total), "Diarizing");
    });
    progress.finish();
    return speakerSegments(result.segments);
}

// Whole file through the streaming Sortformer diarizer (default variant).
nlohmann::ordered_json runSortformer(const std::string& file) {
    const auto config = SortformerConfig::defaultConfig();
    PercentPrinter downloadProgress;
    auto models = SortformerModels::loadFromHub(config, std::nullopt, std::nullopt, [&](const DownloadProgress& p) {
        downloadProgress(p.fractionCompleted, "Models");
    });
    downloadProgress.finish();
    SortformerDiarizer diarizer(config, DiarizerTimelineConfig::sortformerDefault());
    diarizer.initializeWithModels(std::move(models));
    PercentPrinter progress;
    const auto timeline = diarizer.processComplete(std::filesystem::path(file), std::nullopt, true,
                                                   [&](int64_t done, int64_t total, int64_t) {
                                                       if (total > 0) progress(static_cast<double>(done) / total, "Diarizing");
                                                   });
    progress.finish();
    return timelineSegments(*timeline);
}

// Whole file through the offline Sortformer model (30 s windows).
nlohmann::ordered_json runSortformerOffline(const std::string& file) {
    OfflineSortformerDiarizer diarizer;
    PercentPrinter downloadProgress;
    diarizer.initializeFromHub(ml::ComputeUnits::cpuOnly, [&](const DownloadProgress& p) {
        downloadProgress(p.fractionCompleted, "Models");
    });
    downloadProgress.finish();
    return timelineSegments(*diarizer.processFile(file));
}

} // namespace

ToolCommand makeDiarizeCommand() {
    return {"diarize", "<audio file> [--engine pipeline|lseend|nemotron3|offline|sortformer|sortformer-offline]",
            "Print who spoke when in an audio file as JSON segments (seconds from the start).",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"engine"});
                if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
                const std::string engine = parsed.option("engine").value_or("pipeline");
                static const std::set<std::string> engines = {"pipeline", "lseend", "nemotron3", "offline", "sortformer",
                                                               "sortformer-offline"};
                if (!engines.contains(engine))
                    throw UsageError{"unknown engine '" + engine + "'"};
                const auto samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
                nlohmann::ordered_json report;
                report["file"] = parsed.positional[0];
                report["engine"] = engine;
                report["durationSeconds"] = static_cast<double>(samples.size()) / 16000.0;
                report["segments"] = engine == "pipeline"  ? runPipeline(samples)
                                     : engine == "lseend"  ? runLSEEND(parsed.positional[0])
                                     : engine == "offline" ? runOffline(parsed.positional[0])
                                     : engine == "sortformer" ? runSortformer(parsed.positional[0])
                                     : engine == "sortformer-offline" ? runSortformerOffline(parsed.positional[0])
                                                           : runNemotron3(samples);
                out << report.dump(2) << "\n";
                return 0;
            }};
}

} // namespace brannowick::tool
