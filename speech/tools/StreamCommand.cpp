// brannowick-tool stream: run a streaming recognizer over an audio file the
// way live dictation feeds it (2560-sample slices of 16 kHz mono audio),
// printing each partial transcript, each confirmed end of utterance and the
// final text.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"

#include <algorithm>
#include <exception>
#include <ostream>

namespace brannowick::tool {

namespace {

constexpr std::size_t kSliceSamples = 2560;

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"model", "chunk"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
    const auto folder = parsed.option("model");
    if (!folder) throw UsageError{"--model DIR is required"};
    StreamingChunkSize chunkSize = StreamingChunkSize::ms160;
    if (const auto chunk = parsed.option("chunk")) {
        const auto size = streamingChunkSizeFromMs(*chunk);
        if (!size) throw UsageError{"unknown chunk size \"" + *chunk + "\" (160, 320 or 1280)"};
        chunkSize = *size;
    }
    try {
        const std::vector<float> samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
        StreamingEouAsrManager asr({}, chunkSize, 1280, false);
        asr.loadModels(std::filesystem::path(*folder));
        asr.reset();
        asr.setPartialCallback([&](const std::string& text) { out << "partial: " << text << "\n"; });
        out << asr.displayName() << "\n";
        std::size_t eouReported = 0;
        const auto format = *AudioFormat::make(16000, 1);
        for (std::size_t at = 0; at < samples.size(); at += kSliceSamples) {
            const std::size_t n = std::min(kSliceSamples, samples.size() - at);
            auto buffer = AudioPCMBuffer::make(format, static_cast<uint32_t>(n));
            buffer->setFrameLength(static_cast<uint32_t>(n));
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer->floatChannel(0));
            asr.process(*buffer);
            const auto eous = asr.getEouTimestampsMs();
            for (; eouReported < eous.size(); ++eouReported) out << "end of utterance: " << eous[eouReported] << " ms\n";
        }
        out << "final: " << asr.finish() << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "stream: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

ToolCommand makeStreamCommand() {
    return {"stream", "FILE --model DIR [--chunk 160|320|1280]",
            "recognise an audio file live with the end-of-utterance recognizer, printing partials and the final text", run};
}

} // namespace brannowick::tool
