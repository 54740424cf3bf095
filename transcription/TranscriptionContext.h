// The record of one dictation's target: the text around the caret, the front
// application and window, the dictionary pairs and screen vocabulary captured
// for it, its writing style and the conversation on screen. Passes read the
// fields they need and carry the rest along.
//
// Plain value; thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/ApplicationContext.h"
#include "context/ConversationContextSnapshot.h"
#include "transcription/StyleCategory.h"
#include "transcription/TextBoxContext.h"
#include "transcription/WritingStyle.h"

namespace zorel {

struct PromptStyleContext {
  StyleCategory category = StyleCategory::general;
  WritingStyle writingStyle = WritingStyle::standard;
  bool operator==(const PromptStyleContext&) const = default;
};

struct TranscriptionContext {
  struct DictionaryPair {
    std::string original;
    std::string corrected;
    bool operator==(const DictionaryPair&) const = default;
  };

  std::optional<TextBoxContext> textBoxContext;
  std::optional<ApplicationContext> applicationContext;
  std::optional<std::string> applicationBundleId;
  std::optional<std::string> windowTitle;
  std::optional<std::vector<DictionaryPair>> dictionaryEntries;
  std::optional<std::vector<std::string>> screenVocabulary;
  std::optional<PromptStyleContext> styleContext;
  std::optional<ConversationContextSnapshot> conversation;

  bool operator==(const TranscriptionContext&) const = default;
};

}  // namespace zorel
