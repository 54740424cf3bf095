// brannowick-tool transcribe: recognise an audio file of any length with the
// batch recognizer and print the result as JSON. Long files are chunked;
// their progress goes to standard error and Ctrl+C cancels.
#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModels.h"
#include "speech/foundation/Cancellation.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolInterrupt.h"
#include "speech/tools/ToolProgress.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>
#include <ostream>
#include <thread>

namespace brannowick::tool {

namespace {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"model", "version", "language"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
    const auto folder = parsed.option("model");
    if (!folder) throw UsageError{"--model DIR is required"};
    const auto versionText = parsed.option("version");
    if (!versionText) throw UsageError{"--version V is required"};
    const auto version = versionFromName(*versionText);
    if (!version) throw UsageError{"unknown version \"" + *versionText + "\" (v2, v3, redux, ultra, vavevo2, tdtCtc110m, tdtJa)"};
    std::optional<Language> language;
    if (const auto code = parsed.option("language")) {
        language = languageFromCode(*code);
        if (!language) throw UsageError{"unknown language code \"" + *code + "\" (two letters, e.g. en, de, ru)"};
    }
    InterruptStop interrupt;
    try {
        ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
        AsrManager manager(ASRConfig::defaultConfig(), AsrModels::loadLocal(*folder, *version, configuration));
        TdtDecoderState state = TdtDecoderState::make(manager.decoderLayerCount());

        // Progress of a chunked transcription, polled so that a short file
        // (which reports none) ends the reader too.
        std::atomic<bool> finished{false};
        auto stream = manager.transcriptionProgressStream();
        std::thread reporter([&] {
            PercentPrinter printer;
            bool any = false;
            for (;;) {
                const bool last = finished.load();
                try {
                    while (auto fraction = stream->tryNext()) {
                        if (*fraction > 0) any = true;
                        if (any) printer(*fraction, "transcribing");
                    }
                } catch (...) {
                    break; // the transcription's own error is reported below
                }
                if (last) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (any) printer.finish();
        });
        ASRResult result;
        try {
            result = manager.transcribe(std::filesystem::path(parsed.positional[0]), state, language, interrupt.token());
        } catch (...) {
            finished = true;
            reporter.join();
            throw;
        }
        finished = true;
        reporter.join();
        out << nlohmann::json(result).dump(2) << "\n";
        return 0;
    } catch (const CancellationError&) {
        err << "transcribe: cancelled\n";
        return 130;
    } catch (const std::exception& e) {
        err << "transcribe: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

ToolCommand makeTranscribeCommand() {
    return {"transcribe", "FILE --model DIR --version V [--language L]",
            "recognise an audio file of any length with the batch recognizer and print the result as JSON (Ctrl+C cancels)", run};
}

} // namespace brannowick::tool
