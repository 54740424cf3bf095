// brannowick-tool speak: synthesise text with one of the package's engines
// and write it as a 16-bit WAV file.
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/internal/AtomicFile.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tts/TtsBackend.h"
#include "speech/tts/TtsModelsDirectory.h"
#include "speech/tts/chatterbox/ChatterboxManager.h"
#include "speech/tts/chatterbox/ChatterboxNanoManager.h"
#include "speech/tts/inflect/InflectManager.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>

namespace brannowick::tool {

namespace {

namespace fs = std::filesystem;

uint64_t parseSeed(const std::string& text) {
    uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc() || end != text.data() + text.size()) throw UsageError{"--seed needs a whole number from 0 to 2^64 - 1"};
    return seed;
}

std::vector<float> speak(TtsBackend engine, const std::string& text, const fs::path& root, const std::optional<std::string>& language,
                         uint64_t seed, bool ipa) {
    switch (engine) {
    case TtsBackend::chatterbox: {
        ChatterboxManager manager([&](const ProgressHandler& progress, std::stop_token stop) {
            return ChatterboxModels::load(root, progress, stop);
        });
        return manager.synthesize(text, language.value_or(ChatterboxConstants::defaultLanguage), seed).samples;
    }
    case TtsBackend::chatterboxNano: {
        ChatterboxNanoManager manager(ChatterboxNanoOutputCapacity::standard,
                                      [&](ChatterboxNanoOutputCapacity capacity, const ProgressHandler& progress, std::stop_token stop) {
                                          return ChatterboxNanoModels::load(root, capacity, progress, stop);
                                      });
        return manager.synthesize(text, seed).samples;
    }
    case TtsBackend::inflect: {
        // Phoneme input needs no English front end: skip its downloads.
        InflectManager::FrontEndLoader frontEnd;
        if (ipa)
            frontEnd = [](const std::optional<fs::path>&, const std::set<std::string>&) {
                return StyleTTS2Phonemizer(AppLogger("StyleTTS2Phonemizer"), {}, {});
            };
        InflectManager manager(InflectVariant::micro, root, ml::ComputeUnits::cpuOnly, InflectConstants::defaultNoiseScale,
                               InflectConstants::defaultSpeed, frontEnd);
        manager.initialize();
        return ipa ? manager.synthesizeIPA(text, seed) : manager.synthesize(text, seed);
    }
    case TtsBackend::pocketTts:
    case TtsBackend::kokoroAne:
    case TtsBackend::styletts2:
    case TtsBackend::supertonic3:
    case TtsBackend::luxtts:
    case TtsBackend::neuTts:
        break;
    }
    throw UsageError{"engine " + std::string(ttsBackendName(engine)) + " is not available here (chatterbox, chatterboxNano, inflect)"};
}

} // namespace

ToolCommand makeSpeakCommand() {
    return {"speak", "<text> --engine chatterbox|chatterboxNano|inflect --out FILE.wav [--model DIR] [--language L] [--seed N] [--ipa]",
            "Synthesise the text with an engine whose models lie under DIR (laid out as the TTS models folder; default the cache) "
            "and write 24 kHz 16-bit WAV. --language: chatterbox only; --ipa: inflect only, the text is phonemes.",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                std::vector<std::string> rest;
                bool ipa = false;
                for (const auto& a : args) {
                    if (a == "--ipa") ipa = true;
                    else rest.push_back(a);
                }
                const auto parsed = parseArguments(rest, {"engine", "model", "out", "language", "seed"});
                if (parsed.positional.size() != 1) throw UsageError{"expected the text to speak as one argument"};
                const auto engineName = parsed.option("engine");
                if (!engineName) throw UsageError{"--engine is required"};
                const auto engine = ttsBackendFromName(*engineName);
                if (!engine) throw UsageError{"unknown engine \"" + *engineName + "\""};
                const auto outFile = parsed.option("out");
                if (!outFile) throw UsageError{"--out is required"};
                const auto language = parsed.option("language");
                if (language && *engine != TtsBackend::chatterbox) throw UsageError{"--language applies to the chatterbox engine only"};
                if (ipa && *engine != TtsBackend::inflect) throw UsageError{"--ipa applies to the inflect engine only"};
                const uint64_t seed = parsed.option("seed") ? parseSeed(*parsed.option("seed")) : 0;
                const fs::path root = parsed.option("model") ? fs::path(*parsed.option("model")) : ttsModelsDirectory();

                const auto samples = speak(*engine, parsed.positional[0], root, language, seed, ipa);
                const auto wav = AudioWAV::data(samples, false, 24000.0);
                internal::writeFileAtomically(*outFile, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(samples.size()) / 24000.0);
                out << "Wrote " << *outFile << ": " << seconds << " s of audio at 24000 Hz (" << samples.size() << " samples)\n";
                return 0;
            }};
}

} // namespace brannowick::tool
