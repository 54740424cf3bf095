#include "speech/tts/tools/TtsReaderFuzzTargets.h"

#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "speech/tts/chatterbox/ChatterboxTokenizer.h"
#include "speech/tts/chatterbox/SafetensorsFile.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"
#include "speech/tts/testing/ModelFileWriters.h"
#include "speech/tts/text/SentencePieceTokenizer.h"

#include <nlohmann/json.hpp>

namespace brannowick::fuzz {

namespace {

// The errors a reader reports for bad input; anything else is a finding.
template <class... Errors>
struct ReaderErrors {
    template <class Read>
    static bool run(const Read& read, const std::string& bytes) {
        return attempt<Errors...>(read, bytes);
    }

private:
    template <class First, class... Rest, class Read>
    static bool attempt(const Read& read, const std::string& bytes) {
        try {
            if constexpr (sizeof...(Rest) == 0) read(bytes);
            else return attempt<Rest...>(read, bytes);
            return true;
        } catch (const First&) {
            return false;
        }
    }
};

template <class Errors, class Read>
ReaderTarget target(std::string name, std::string seed, Read read) {
    ReaderTarget t;
    t.name = std::move(name);
    t.seed = std::move(seed);
    t.run = [read](const std::string& bytes) { (void)Errors::run(read, bytes); };
    t.accepts = [read](const std::string& bytes) { return Errors::run(read, bytes); };
    return t;
}

using ChatterboxReaderErrors = ReaderErrors<ChatterboxError, nlohmann::json::exception>;

} // namespace

const std::vector<ReaderTarget>& readerTargets() {
    static const std::vector<ReaderTarget> targets = [] {
        std::vector<ReaderTarget> t;
        t.push_back(target<ReaderErrors<TokenizerModelProto::ParseFailure>>(
            "SentencePiece",
            testing::sentencePieceModel({{"\u2581", -1}, {"a", -2}, {"\u2581ab", -3}, {"<0xE2>", -9}, {"\u00e9", std::nullopt}}),
            [](const std::string& bytes) {
                SentencePieceTokenizer tokenizer(bytes);
                if (tokenizer.maxPieceLength() > 0) (void)tokenizer.encode("ab a\u00e9\u20ac");
            }));
        t.push_back(target<ChatterboxReaderErrors>(
            "safetensors",
            testing::safetensors({testing::f32Table("text_emb", 3, 4), {"half", "F16", {2, 2}, testing::f16Bytes({1, 2, 3, 4})},
                                  {"prompt_token", "I32", {2}, testing::i32Bytes({5, 6})}},
                                 R"({"format": "pt"})"),
            [](const std::string& bytes) {
                const auto file = SafetensorsFile::fromBytes(bytes, "fuzz.safetensors");
                for (const auto& [name, entry] : file.entries()) {
                    try {
                        (void)file.table(name);
                    } catch (const ChatterboxError&) {
                    }
                    try {
                        (void)file.int32s(name);
                    } catch (const ChatterboxError&) {
                    }
                }
            }));
        t.push_back(target<ChatterboxReaderErrors>(
            "tokenizer json",
            testing::tokenizerJson({{"[UNK]", 1}, {"h", 2}, {"i", 3}, {"hi", 4}}, {{"h", "i"}}, {{"[en]", 5}, {"[SPACE]", 6}}),
            [](const std::string& bytes) {
                const auto tokenizer = ChatterboxTokenizer::fromJson(bytes);
                (void)tokenizer.encode("Hi there, caf\u00e9!", "en");
                tokenizer.validateIds(1 << 20);
            }));
        t.push_back(target<ChatterboxReaderErrors>(
            "vocab json",
            testing::idObjectJson({{"H", 0}, {"i", 1}, {"Hi", 2}, {"\u0120", 3}}),
            [](const std::string& bytes) {
                const auto tokenizer = ChatterboxNanoTokenizer::fromContents(bytes, "H i\n", bytes);
                (void)tokenizer.encode("Hi Hi[x]");
            }));
        return t;
    }();
    return targets;
}

} // namespace brannowick::fuzz
