// brannowick-tool diarize: who spoke when in an audio file, as JSON segments.
#include "speech/diarization/DiarizerManager.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolProgress.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace brannowick::tool {

namespace {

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
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    for (const auto& s : result.segments)
        segments.push_back({{"speaker", s.speakerId},
                            {"start", s.startTimeSeconds},
                            {"end", s.endTimeSeconds},
                            {"quality", s.qualityScore}});
    return segments;
}

} // namespace

ToolCommand makeDiarizeCommand() {
    return {"diarize", "<audio file> [--engine pipeline]",
            "Print who spoke when in an audio file as JSON segments (seconds from the start).",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"engine"});
                if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
                const std::string engine = parsed.option("engine").value_or("pipeline");
                if (engine == "lseend" || engine == "nemotron3")
                    throw std::runtime_error("the " + engine + " engine is not available in this build");
                if (engine != "pipeline") throw UsageError{"unknown engine '" + engine + "'"};
                const auto samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
                nlohmann::ordered_json report;
                report["file"] = parsed.positional[0];
                report["engine"] = engine;
                report["durationSeconds"] = static_cast<double>(samples.size()) / 16000.0;
                report["segments"] = runPipeline(samples);
                out << report.dump(2) << "\n";
                return 0;
            }};
}

} // namespace brannowick::tool
