#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "transcription/records/DictionaryProcessingSnapshot.h"
#include "transcription/records/RecordsJson.h"
#include "transcription/records/RetiredAIModels.h"
#include "transcription/records/TranscriptionContext.h"
#include "transcription/records/TranscriptionPreparationState.h"

namespace zorel {
namespace {

using Pair = TranscriptionContext::DictionaryPair;

TEST(TranscriptionContext, CaptureTargetFallsBackToTheFrontApplication) {
  struct Case {
    std::optional<std::string> capture, application, expected;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, "com.front", "com.front"},
                                         {std::nullopt, std::nullopt, std::nullopt},
                                         {"com.target", "com.front", "com.target"}}) {
    auto ctx = TranscriptionContext::make({.captureTargetBundleID = c.capture, .applicationBundleId = c.application});
    EXPECT_EQ(ctx.captureTargetBundleID, c.expected);
    EXPECT_EQ(ctx.applicationBundleId, c.application);
  }
}

TEST(TranscriptionContext, CopiesReplaceOnlyTheirFieldsAndKeepTheTarget) {
  const auto base = TranscriptionContext::make({.applicationBundleId = "com.front",
                                                .windowTitle = "Inbox",
                                                .dictionaryEntries = std::vector<Pair>{{"teh", "the"}},
                                                .longTermVocabulary = std::vector<std::string>{"Zorel"},
                                                .textBoxContext = TextBoxContext{.beforeText = "Hi"},
                                                .draftSelection = "old"});

  auto vocab = base.withVocabulary(std::nullopt, std::vector<std::string>{});
  EXPECT_EQ(vocab.dictionaryEntries, base.dictionaryEntries);
  EXPECT_EQ(vocab.longTermVocabulary, std::vector<std::string>{});
  EXPECT_EQ(vocab.captureTargetBundleID, "com.front");
  EXPECT_EQ(vocab.windowTitle, "Inbox");

  auto replaced = base.withVocabulary(std::vector<Pair>{{"a", "b"}}, std::nullopt);
  EXPECT_EQ(replaced.dictionaryEntries, (std::vector<Pair>{{"a", "b"}}));
  EXPECT_EQ(replaced.longTermVocabulary, base.longTermVocabulary);

  EXPECT_FALSE(base.withDraftSelection(std::nullopt).draftSelection);
  EXPECT_EQ(base.withDraftSelection("new").draftSelection, "new");
  EXPECT_FALSE(base.withTextBoxContext(std::nullopt).textBoxContext);

  // A copy of a context built without make() still gets a target.
  TranscriptionContext raw;
  raw.applicationBundleId = "com.raw";
  EXPECT_EQ(raw.withDraftSelection("x").captureTargetBundleID, "com.raw");
}

TEST(TextBoxContext, ContentAndEquality) {
  EXPECT_FALSE((TextBoxContext{.beforeText = "", .afterText = "", .selectedText = ""}.hasContent()));
  EXPECT_TRUE((TextBoxContext{.selectedText = "x"}.hasContent()));
  EXPECT_FALSE(TextBoxContext{}.hasContent());
  EXPECT_NE((TextBoxContext{.selectionLength = std::nullopt}), (TextBoxContext{.selectionLength = 0}));
  EXPECT_EQ((TextBoxContext{.beforeText = "a", .selectionStart = 3}),
            (TextBoxContext{.beforeText = "a", .selectionStart = 3}));
}

TEST(WritingStyle, PreviewTexts) {
  EXPECT_EQ(previewText(WritingStyle::formal, StyleCategory::personalMessages),
            previewText(WritingStyle::standard, StyleCategory::personalMessages));
  EXPECT_EQ(previewText(WritingStyle::formal, StyleCategory::workMessages),
            "If you are available, let's discuss the results.");
  EXPECT_EQ(previewText(WritingStyle::casual, StyleCategory::email),
            "hi Alex, it was great talking with you today. looking forward to our next chat.\n\nbest,\nMary");
  for (auto category : kAllStyleCategorys)
    for (auto style : kAllWritingStyles) EXPECT_FALSE(previewText(style, category).empty());
}

TEST(RecordEnumerations, RawValuesAreExact) {
  EXPECT_FALSE(overlayPositionFromRawValue("BottomRight"));
  EXPECT_EQ(overlayPositionFromRawValue("bottomRight"), OverlayPosition::bottomRight);
  EXPECT_EQ(screenVocabularySourceFromRawValue("mixed"), ScreenVocabularySource::mixed);
  EXPECT_FALSE(screenVocabularySourceFromRawValue("Mixed"));
  EXPECT_EQ(kOverlayPositionDidChangeNotification, "ZorelOverlayPositionDidChange");
  EXPECT_TRUE(isRetiredAIModelIdentifier("google/gemini-2.5-flash-lite"));
  EXPECT_FALSE(isRetiredAIModelIdentifier("GPT-4o"));
}

TEST(RecordsJson, PromptStyleContextDecoding) {
  auto good = nlohmann::json::parse(R"({"category":"email","writingStyle":"formal","extra":1})");
  EXPECT_EQ(good.get<PromptStyleContext>(), (PromptStyleContext{StyleCategory::email, WritingStyle::formal}));
  for (const char* bad : {R"({"category":"email"})", R"({"category":"email","writingStyle":"Formal"})",
                          R"({"category":3,"writingStyle":"formal"})"}) {
    EXPECT_THROW(nlohmann::json::parse(bad).get<PromptStyleContext>(), nlohmann::json::exception) << bad;
  }
  nlohmann::json encoded = PromptStyleContext{StyleCategory::workMessages, WritingStyle::casual};
  EXPECT_EQ(encoded, nlohmann::json::parse(R"({"category":"workMessages","writingStyle":"casual"})"));
}

TEST(RecordsJson, WordTimingsRoundTripAndMissingKeysFail) {
  std::vector<TranscriptWordTiming> timings{{"hello", 0.5, 0.9}, {"world", 1.0, 1.25}};
  nlohmann::json j = timings;
  EXPECT_EQ(j.dump(), R"([{"endTime":0.9,"startTime":0.5,"word":"hello"},{"endTime":1.25,"startTime":1.0,"word":"world"}])");
  EXPECT_EQ(j.get<std::vector<TranscriptWordTiming>>(), timings);
  EXPECT_THROW(nlohmann::json::parse(R"({"word":"a","startTime":1})").get<TranscriptWordTiming>(),
               nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json("Cloud").get<TranscriptionProvider>(), nlohmann::json::exception);
  EXPECT_EQ(nlohmann::json("cloud").get<TranscriptionProvider>(), TranscriptionProvider::cloud);
}

TEST(DictionaryProcessingSnapshot, BlockedPairs) {
  using Snapshot = DictionaryProcessingSnapshot;
  const std::vector<Snapshot::BlockedPair> pairs{{std::nullopt, "Zorel"}, {"tolka", "Tolqa"}};
  EXPECT_FALSE(Snapshot::containsBlockedPair(std::nullopt, "Zorel", {}));
  EXPECT_TRUE(Snapshot::containsBlockedPair(std::nullopt, "Zorel", pairs));
  EXPECT_FALSE(Snapshot::containsBlockedPair("zorrel", "Zorel", pairs));
  EXPECT_TRUE(Snapshot::containsBlockedPair("tolka", "Tolqa", pairs));
  EXPECT_FALSE(Snapshot::containsBlockedPair(std::nullopt, "Tolqa", pairs));
  EXPECT_FALSE(Snapshot::containsBlockedPair("tolka", "tolqa", pairs));
}

TEST(TranscriptionPreparationState, DownloadingEquality) {
  using S = TranscriptionPreparationState;
  EXPECT_NE(S::downloading(0.5, std::nullopt), S::downloading(0.5, ""));
  EXPECT_EQ(S::downloading(0.5, "a"), S::downloading(0.5, "a"));
  EXPECT_NE(S::downloading(0.5, "a"), S::downloading(0.51, "a"));
  EXPECT_EQ(S::ready(), S::ready());
  EXPECT_NE(S::ready(), S::loading());
}

}  // namespace
}  // namespace zorel
