// brannowick-tool vad: where speech lies in an audio file, as JSON: the
// Silero detector's padded regions (seconds) or its live start and end
// events over 256 ms pieces, or the FSMN detector's segments (milliseconds).
#include "speech/asr/vad/FsmnVadManager.h"
#include "speech/asr/vad/VadManager.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolProgress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace brannowick::tool {

namespace {

nlohmann::ordered_json sileroSegments(VadManager& vad, const std::vector<float>& samples) {
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    for (const auto& s : vad.segmentSpeech(samples, VadSegmentationConfig()))
        segments.push_back({{"start", s.startTime}, {"end", s.endTime}});
    return segments;
}

nlohmann::ordered_json sileroEvents(VadManager& vad, const std::vector<float>& samples) {
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    auto state = VadManager::makeStreamState();
    const std::span<const float> all(samples);
    for (std::size_t from = 0; from < all.size(); from += VadManager::chunkSize) {
        const auto piece = all.subspan(from, std::min<std::size_t>(VadManager::chunkSize, all.size() - from));
        const auto step = vad.processStreamingChunk(piece, state, VadSegmentationConfig(), true, 3);
        state = step.state;
        if (step.event)
            events.push_back({{"kind", step.event->isStart() ? "speechStart" : "speechEnd"},
                              {"sample", step.event->sampleIndex},
                              {"time", *step.event->time}});
    }
    return events;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    std::vector<std::string> rest;
    bool stream = false;
    for (const auto& a : args) {
        if (a == "--stream") stream = true;
        else rest.push_back(a);
    }
    const auto parsed = parseArguments(rest, {"engine"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
    const std::string engine = parsed.option("engine").value_or("silero");
    if (engine != "silero" && engine != "fsmn") throw UsageError{"unknown engine '" + engine + "' (silero, fsmn)"};
    if (stream && engine != "silero") throw UsageError{"--stream needs the silero engine"};

    const auto samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
    nlohmann::ordered_json report;
    report["file"] = parsed.positional[0];
    report["engine"] = engine;
    report["durationSeconds"] = static_cast<double>(samples.size()) / 16000.0;
    PercentPrinter progress;
    const ProgressHandler onProgress = [&](const DownloadProgress& p) { progress(p.fractionCompleted, "Models"); };
    if (engine == "fsmn") {
        const auto detector = FsmnVadManager::load(onProgress);
        progress.finish();
        nlohmann::ordered_json segments = nlohmann::ordered_json::array();
        for (const auto& s : detector->detect(samples)) segments.push_back({{"startMs", s.startMs}, {"endMs", s.endMs}});
        report["segments"] = segments;
    } else {
        VadManager vad(VadConfig::defaultConfig(), onProgress);
        progress.finish();
        if (stream) report["events"] = sileroEvents(vad, samples);
        else report["segments"] = sileroSegments(vad, samples);
    }
    out << report.dump(2) << "\n";
    return 0;
}

} // namespace

ToolCommand makeVadCommand() {
    return {"vad", "FILE [--engine silero|fsmn] [--stream]",
            "print where speech lies in an audio file as JSON (Silero regions in seconds or, with --stream, its live "
            "start and end events; FSMN segments in milliseconds)",
            run};
}

} // namespace brannowick::tool
