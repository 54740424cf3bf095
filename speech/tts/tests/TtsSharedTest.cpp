#include "speech/tts/NemoTextNormalizer.h"
#include "speech/tts/TTSError.h"
#include "speech/tts/TextChunker.h"
#include "speech/tts/TtsBackend.h"
#include "speech/tts/TtsCacheDirectory.h"
#include "speech/tts/TtsComputeUnitPreset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace brannowick;

TEST(TTSError, DescriptionsNameTheCase) {
    EXPECT_STREQ(TTSError::downloadFailed("x").what(), "Download failed: x");
    EXPECT_STREQ(TTSError::corruptedModel("x").what(), "Model x is corrupted");
    EXPECT_STREQ(TTSError::modelNotFound("x").what(), "Model x not found");
    EXPECT_STREQ(TTSError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_EQ(TTSError::processingFailed("y").kind(), TTSError::Kind::processingFailed);
}

TEST(TtsBackend, NamesRoundTripInDeclarationOrder) {
    const char* names[] = {"pocketTts", "kokoroAne", "styletts2", "supertonic3", "luxtts",
                           "neuTts", "inflect", "chatterbox", "chatterboxNano"};
    for (int k = 0; k < 9; ++k) {
        auto backend = ttsBackendFromName(names[k]);
        ASSERT_TRUE(backend) << names[k];
        EXPECT_EQ(static_cast<int>(*backend), k);
        EXPECT_EQ(ttsBackendName(*backend), names[k]);
    }
    EXPECT_FALSE(ttsBackendFromName("Chatterbox"));
    EXPECT_EQ(TtsConstants::recommendedVoice, "af_heart");
}

TEST(TtsComputeUnitPreset, CommandLineWords) {
    struct Case {
        const char* word;
        std::optional<TtsComputeUnitPreset> preset;
    } cases[] = {
        {"GPU", TtsComputeUnitPreset::cpuAndGpu},     {"M5", TtsComputeUnitPreset::aneTailGpu},
        {"all ane", std::nullopt},                    {"neural-engine", TtsComputeUnitPreset::allAne},
        {"cpuonly", TtsComputeUnitPreset::cpuOnly},   {"Default", TtsComputeUnitPreset::defaultPreset},
        {"cpuAndGpu", TtsComputeUnitPreset::cpuAndGpu}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ttsComputeUnitPresetFromCliValue(c.word), c.preset) << c.word;
}

TEST(TtsComputeUnitPreset, RawValuesCliValuesAndUnits) {
    const char* raws[] = {"default", "allAne", "cpuAndGpu", "cpuOnly", "aneTailGpu"};
    const char* clis[] = {"default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu"};
    for (std::size_t k = 0; k < allTtsComputeUnitPresets.size(); ++k) {
        const auto p = allTtsComputeUnitPresets[k];
        EXPECT_EQ(rawValue(p), raws[k]);
        EXPECT_EQ(cliValue(p), clis[k]);
        EXPECT_EQ(ttsComputeUnitPresetFromRawValue(raws[k]), p);
    }
    EXPECT_FALSE(ttsComputeUnitPresetFromRawValue("all-ane"));
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::defaultPreset), std::nullopt);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::aneTailGpu), std::nullopt);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::allAne), ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::cpuAndGpu), ml::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(uniformUnits(TtsComputeUnitPreset::cpuOnly), ml::ComputeUnits::cpuOnly);
}

namespace {
// A scripted normaliser library: each pass answers null, the text itself or a rewrite.
enum class Answer { null, same, rewrite };
Answer tnAnswer = Answer::null, spanAnswer = Answer::null;
std::string lastLanguage;
int freed = 0;

char* answer(Answer a, const char* text, const char* tag) {
    switch (a) {
    case Answer::null: return nullptr;
    case Answer::same: return strdup(text);
    case Answer::rewrite: return strdup((std::string(tag) + ":" + text).c_str());
    }
    return nullptr;
}
char* fakeTn(const char* text, const char* language) {
    lastLanguage = language;
    return answer(tnAnswer, text, "tn");
}
char* fakeSpan(const char* text, const char*) { return answer(spanAnswer, text, "span"); }
void fakeFree(char* s) {
    ++freed;
    std::free(s);
}
TtsNormalizerLibrary fakeLibrary() { return {&fakeTn, &fakeSpan, &fakeFree}; }
} // namespace

TEST(NemoTextNormalizer, GrammarsThenRuleSearchThenTextUnchanged) {
    struct Case {
        Answer tn, span;
        const char* expected;
        int frees;
    } cases[] = {
        {Answer::null, Answer::null, "5 cats", 0},
        {Answer::same, Answer::null, "5 cats", 1},
        {Answer::same, Answer::same, "5 cats", 2},
        {Answer::rewrite, Answer::rewrite, "tn:5 cats", 1},
        {Answer::null, Answer::rewrite, "span:5 cats", 1},
        {Answer::same, Answer::rewrite, "span:5 cats", 2},
    };
    for (const auto& c : cases) {
        tnAnswer = c.tn;
        spanAnswer = c.span;
        freed = 0;
        EXPECT_EQ(NemoTextNormalizer::normalize("5 cats", NemoTextNormalizer::Language::french, fakeLibrary()), c.expected);
        EXPECT_EQ(freed, c.frees);
        EXPECT_EQ(lastLanguage, "fr");
    }
}

TEST(NemoTextNormalizer, LanguageCodes) {
    EXPECT_EQ(NemoTextNormalizer::languageFromRawValue("en"), NemoTextNormalizer::Language::english);
    EXPECT_FALSE(NemoTextNormalizer::languageFromRawValue("EN"));
    const char* codes[] = {"en", "zh", "ja", "fr", "es", "de", "hi"};
    for (const char* code : codes)
        EXPECT_EQ(NemoTextNormalizer::rawValue(*NemoTextNormalizer::languageFromRawValue(code)), code);
}

TEST(NemoTextNormalizer, NativeLibraryNeverFails) {
    // Whatever the installed grammars and rules make of it, text comes back.
    EXPECT_EQ(NemoTextNormalizer::normalize("hello", NemoTextNormalizer::Language::english), "hello");
    EXPECT_FALSE(NemoTextNormalizer::normalize("it is 5", NemoTextNormalizer::Language::english).empty());
    EXPECT_EQ(NemoTextNormalizer::normalize(std::string("bad \xFF utf8"), NemoTextNormalizer::Language::german),
              "bad \xFF utf8");
}

TEST(TextChunker, Cases) {
    struct Case {
        const char* text;
        int maxLength;
        bool scalars;
        std::vector<std::string> expected;
    } cases[] = {
        {"", 5, false, {}},
        {"     ", 5, false, {}},
        {"        ", 3, false, {}},
        {"  ab cd  ", 10, false, {"ab cd"}},
        {"ab cd", 5, false, {"ab cd"}},
        {"ab cd", 4, false, {"ab", "cd"}},
        {"Hello, world. How are you?", 12, false, {"Hello,", "world. How", "are you?"}},
        {"abcdefghij", 4, false, {"abcd", "efgh", "ij"}},
        {"a,b,c,d", 3, false, {"a,", "b,", "c,d"}},
        {"Wait\u2026 then\u2014go", 6, false, {"Wait\u2026", "then\u2014", "go"}},
        // A letter with a combining mark: one character, two scalars.
        {"e\u0301e\u0301e\u0301", 2, false, {"e\u0301e\u0301", "e\u0301"}},
        {"e\u0301e\u0301e\u0301", 3, true, {"e\u0301e", "\u0301e\u0301"}},
        {"line one\nline two", 9, false, {"line one", "line two"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chunkTextForSynthesis(c.text, c.maxLength, ttsChunkSeparators(), c.scalars), c.expected) << c.text;
}

TEST(TextChunker, RefusesChunkLengthBelowOne) {
    EXPECT_THROW(chunkTextForSynthesis("abc", 0, ttsChunkSeparators(), false), std::invalid_argument);
    EXPECT_EQ(ttsChunkSeparators().size(), 8u);
}

TEST(TtsCacheDirectory, CreatesUnderXdgCacheHome) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tts-cache-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const char* previous = std::getenv("XDG_CACHE_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CACHE_HOME", (root / "nested").c_str(), 1);
    const auto folder = TtsCacheDirectory::ensure();
    EXPECT_EQ(folder, root / "nested" / "brannowick");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(TtsCacheDirectory::ensure(), folder);  // an existing folder is accepted

    ::setenv("XDG_CACHE_HOME", "", 1);
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(TtsCacheDirectory::path(), fs::path(home) / ".cache" / "brannowick");
    }

    // A file where a parent folder should be: creation fails with the platform error.
    fs::create_directories(root);
    { std::ofstream(root / "blocker") << "x"; }
    ::setenv("XDG_CACHE_HOME", (root / "blocker").c_str(), 1);
    EXPECT_THROW(TtsCacheDirectory::ensure(), fs::filesystem_error);

    if (previous) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    fs::remove_all(root);
}
