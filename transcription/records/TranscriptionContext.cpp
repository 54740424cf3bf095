#include "transcription/records/TranscriptionContext.h"

#include <utility>

namespace zorel {

TranscriptionContext TranscriptionContext::make(TranscriptionContext fields) {
  if (!fields.captureTargetBundleID) fields.captureTargetBundleID = fields.applicationBundleId;
  return fields;
}

TranscriptionContext TranscriptionContext::withTextBoxContext(std::optional<TextBoxContext> context) const {
  TranscriptionContext copy = *this;
  copy.textBoxContext = std::move(context);
  return make(std::move(copy));
}

TranscriptionContext TranscriptionContext::withDraftSelection(std::optional<std::string> selection) const {
  TranscriptionContext copy = *this;
  copy.draftSelection = std::move(selection);
  return make(std::move(copy));
}

TranscriptionContext TranscriptionContext::withVocabulary(std::optional<std::vector<DictionaryPair>> entries,
                                                          std::optional<std::vector<std::string>> longTerm) const {
  TranscriptionContext copy = *this;
  if (entries) copy.dictionaryEntries = std::move(entries);
  if (longTerm) copy.longTermVocabulary = std::move(longTerm);
  return make(std::move(copy));
}

}  // namespace zorel
