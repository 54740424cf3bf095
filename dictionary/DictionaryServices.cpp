#include "dictionary/DictionaryServices.h"

namespace zorel {

namespace {
DictionaryServices::Connections& current() {
  static DictionaryServices::Connections connections;
  return connections;
}
}  // namespace

void DictionaryServices::connect(Connections connections) { current() = std::move(connections); }
VocabularyMemoryWriter* DictionaryServices::vocabularyMemory() { return current().vocabularyMemory; }
PersonalLexicon* DictionaryServices::personalLexicon() { return current().personalLexicon; }
DictionarySyncRequests* DictionaryServices::sync() { return current().sync; }
const LearnabilityRules& DictionaryServices::rules() {
  return current().rules ? *current().rules : TokenShapeRules::instance();
}
bool DictionaryServices::learningEnabled() {
  // The setting reads true when the user never changed it.
  return current().learningEnabled ? current().learningEnabled() : true;
}

}  // namespace zorel
