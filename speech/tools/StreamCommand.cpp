// brannowick-tool stream: run a streaming recognizer over an audio file the
// way live dictation feeds it (2560-sample slices of 16 kHz mono audio),
// printing each partial transcript, each confirmed end of utterance and the
// final text. --variant picks any recognizer of the catalogue instead of the
// end-of-utterance one.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/StreamingModelVariant.h"
#include "speech/asr/streaming/StreamingNemotronAsrManager.h"
#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"
#include "speech/asr/streaming/UnifiedAsrManager.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"

#include <algorithm>
#include <exception>
#include <ostream>

namespace brannowick::tool {

namespace {

constexpr std::size_t kSliceSamples = 2560;

// Every family loads from a folder through its own operation.
void loadFrom(StreamingAsrManager& asr, const std::filesystem::path& folder) {
    if (auto* eou = dynamic_cast<StreamingEouAsrManager*>(&asr)) return eou->loadModels(folder);
    if (auto* nemotron = dynamic_cast<StreamingNemotronAsrManager*>(&asr)) return nemotron->loadModels(folder);
    if (auto* unified = dynamic_cast<StreamingUnifiedAsrManager*>(&asr)) return unified->loadModels(folder);
    if (auto* offline = dynamic_cast<UnifiedAsrManager*>(&asr)) return offline->loadModels(folder);
}

std::string variantNames() {
    std::string names;
    for (auto v : allStreamingModelVariants()) names += (names.empty() ? "" : ", ") + std::string(rawValue(v));
    return names;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"model", "chunk", "variant"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
    const auto folder = parsed.option("model");
    if (!folder) throw UsageError{"--model DIR is required"};
    std::unique_ptr<StreamingAsrManager> asr;
    if (const auto name = parsed.option("variant")) {
        if (parsed.option("chunk")) throw UsageError{"--chunk and --variant exclude each other"};
        const auto variant = streamingModelVariantFromRaw(*name);
        if (!variant) throw UsageError{"unknown variant \"" + *name + "\" (" + variantNames() + ")"};
        asr = createManager(*variant);
    } else {
        StreamingChunkSize chunkSize = StreamingChunkSize::ms160;
        if (const auto chunk = parsed.option("chunk")) {
            const auto size = streamingChunkSizeFromMs(*chunk);
            if (!size) throw UsageError{"unknown chunk size \"" + *chunk + "\" (160, 320 or 1280)"};
            chunkSize = *size;
        }
        asr = std::make_unique<StreamingEouAsrManager>(ml::ModelConfiguration{}, chunkSize, 1280, false);
    }
    try {
        const std::vector<float> samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
        loadFrom(*asr, *folder);
        asr->reset();
        asr->setPartialTranscriptCallback([&](const std::string& text) { out << "partial: " << text << "\n"; });
        out << asr->displayName() << "\n";
        auto* eou = dynamic_cast<StreamingAsrEouProvider*>(asr.get());
        std::size_t eouReported = 0;
        const auto format = *AudioFormat::make(16000, 1);
        for (std::size_t at = 0; at < samples.size(); at += kSliceSamples) {
            const std::size_t n = std::min(kSliceSamples, samples.size() - at);
            auto buffer = AudioPCMBuffer::make(format, static_cast<uint32_t>(n));
            buffer->setFrameLength(static_cast<uint32_t>(n));
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer->floatChannel(0));
            asr->appendAudio(*buffer);
            asr->processBufferedAudio();
            if (!eou) continue;
            const auto eous = eou->getEouTimestampsMs();
            for (; eouReported < eous.size(); ++eouReported) out << "end of utterance: " << eous[eouReported] << " ms\n";
        }
        out << "final: " << asr->finish() << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "stream: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

ToolCommand makeStreamCommand() {
    return {"stream", "FILE --model DIR [--chunk 160|320|1280 | --variant NAME]",
            "recognise an audio file live (end-of-utterance recognizer, or a catalogue variant), printing partials and the final text", run};
}

} // namespace brannowick::tool
