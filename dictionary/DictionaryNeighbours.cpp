#include "dictionary/DictionaryNeighbours.h"

namespace zorel {

std::string PersonalLexicon::ContextKey::storageKey() const {
  auto part = [](const std::optional<std::string>& p) { return p && !p->empty() ? *p : std::string("-"); };
  return part(applicationBundleId) + "|" + part(contentTypeRawValue) + "|" + part(windowTitleHash);
}

}  // namespace zorel
