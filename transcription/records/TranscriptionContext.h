// The records that describe the target and surroundings of one dictation:
// the dictation's context as the passes after recognition read it
// (TranscriptionContext), one capture of a context session (ContextSnapshotV2),
// the message category and writing style (PromptStyleContext) and where the
// screen vocabulary came from (ScreenVocabularySource).
//
//   auto ctx = TranscriptionContext::make({.applicationBundleId = "com.example.mail",
//                                          .timestamp = std::chrono::system_clock::now()});
//   // ctx.captureTargetBundleID == "com.example.mail"
//   auto forPrompt = ctx.withVocabulary(pairs, std::nullopt).withDraftSelection(selection);
//
// Build contexts with make() (or the with... copies): it fills an absent
// captureTargetBundleID from applicationBundleId, which privacy and exclusion
// rules rely on. An absent list and an empty list are different values.
//
// Plain values; thread-compatible.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcription/records/ApplicationContext.h"
#include "transcription/records/ConversationContextSnapshot.h"
#include "transcription/records/StyleCategory.h"
#include "transcription/records/TextBoxContext.h"
#include "transcription/records/WritingStyle.h"

namespace zorel {

// Where the screen vocabulary came from; raw values are the case names.
enum class ScreenVocabularySource { accessibility, ocr, mixed, none };

constexpr std::string_view rawValue(ScreenVocabularySource v) {
  switch (v) {
    case ScreenVocabularySource::accessibility: return "accessibility";
    case ScreenVocabularySource::ocr: return "ocr";
    case ScreenVocabularySource::mixed: return "mixed";
    case ScreenVocabularySource::none: return "none";
  }
  return {};
}

constexpr std::optional<ScreenVocabularySource> screenVocabularySourceFromRawValue(std::string_view raw) {
  for (auto v : {ScreenVocabularySource::accessibility, ScreenVocabularySource::ocr, ScreenVocabularySource::mixed,
                 ScreenVocabularySource::none})
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

// Which kind of message is written and in which style. JSON: exactly the keys
// "category" and "writingStyle" with raw values (see RecordsJson.h).
struct PromptStyleContext {
  StyleCategory category = StyleCategory::general;
  WritingStyle writingStyle = WritingStyle::standard;
  bool operator==(const PromptStyleContext&) const = default;
};

struct TranscriptionContext {
  // A misheard form and the spelling to write instead.
  struct DictionaryPair {
    std::string original{};
    std::string corrected{};
    bool operator==(const DictionaryPair&) const = default;
  };

  // The application the dictation targets, against which privacy and
  // exclusion rules are evaluated; make() fills it from applicationBundleId.
  std::optional<std::string> captureTargetBundleID{};
  std::optional<std::string> applicationBundleId{};  // front application at capture
  std::optional<std::string> applicationName{};
  std::optional<std::string> windowTitle{};  // focused window, via accessibility
  std::optional<std::string> screenCapturedWindowTitle{};
  std::optional<std::string> clipboardText{};
  std::chrono::system_clock::time_point timestamp{};
  std::optional<ApplicationContext> applicationContext{};
  std::optional<PromptStyleContext> styleContext{};
  std::optional<std::string> clipboardContentType{};
  std::optional<std::vector<DictionaryPair>> dictionaryEntries{};
  std::optional<std::vector<std::string>> screenVocabulary{};
  std::optional<ScreenVocabularySource> screenVocabularySource{};
  std::optional<std::vector<std::string>> longTermVocabulary{};  // remembered vocabulary
  std::optional<TextBoxContext> textBoxContext{};
  std::optional<ConversationContextSnapshot> conversation{};
  std::optional<std::string> draftSelection{};  // text to rewrite in a voice-instructed draft

  // The fields as given, with an absent captureTargetBundleID replaced by
  // applicationBundleId.
  static TranscriptionContext make(TranscriptionContext fields);

  // Copies with one field replaced (absent included).
  TranscriptionContext withTextBoxContext(std::optional<TextBoxContext> context) const;
  TranscriptionContext withDraftSelection(std::optional<std::string> selection) const;
  // Replaces each of the two lists only when its argument is present.
  TranscriptionContext withVocabulary(std::optional<std::vector<DictionaryPair>> entries,
                                      std::optional<std::vector<std::string>> longTerm) const;

  bool operator==(const TranscriptionContext&) const = default;
};

// One capture of the target process, window and screen vocabulary kept by a
// context session. `conversation` and `focusSignature` are filled in later on
// the session's own copy.
struct ContextSnapshotV2 {
  std::int32_t targetPID = 0;
  std::optional<std::string> targetBundleId{};
  std::optional<std::int64_t> targetWindowNumber{};
  std::optional<std::string> targetWindowTitle{};
  std::optional<std::string> screenCapturedWindowTitle{};
  std::optional<std::vector<std::string>> screenVocabulary{};
  ScreenVocabularySource screenVocabularySource = ScreenVocabularySource::none;
  std::optional<std::chrono::system_clock::time_point> screenVocabularyCapturedAt{};
  std::chrono::system_clock::time_point capturedAt{};
  std::optional<ConversationContextSnapshot> conversation{};
  std::optional<std::string> focusSignature{};

  bool operator==(const ContextSnapshotV2&) const = default;
};

}  // namespace zorel
