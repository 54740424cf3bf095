#include "ai/PasteTargetClass.h"

#include <algorithm>
#include <cctype>

namespace zorel {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <std::size_t N>
bool inSet(const std::optional<std::string>& identity, const std::array<std::string_view, N>& set) {
  return identity && std::any_of(set.begin(), set.end(), [&](std::string_view s) { return equalsIgnoringCase(s, *identity); });
}

}  // namespace

bool PasteTargetClass::isTerminal(const std::optional<std::string>& identity) {
  return inSet(identity, terminalIdentities);
}

bool PasteTargetClass::isFileManager(const std::optional<std::string>& identity) {
  return inSet(identity, fileManagerIdentities);
}

PasteTargetClass::Value PasteTargetClass::classify(const PasteTargetFacts& facts, bool guardsEnabled) {
  if (isTerminal(facts.identity)) return Value::likelyEditable;
  if (facts.focusedElement == false && isFileManager(facts.identity)) return Value::notEditable;
  if (facts.valueSettable == true) return Value::editable;
  if (!facts.role) return Value::likelyEditable;
  const std::string& role = *facts.role;
  if (std::find(editableRoles.begin(), editableRoles.end(), role) != editableRoles.end()) return Value::editable;
  if (guardsEnabled && (role == "AXButton" || role == "AXImage" || role == "AXStaticText" || role == "AXMenuItem")) {
    return Value::notEditable;
  }
  return Value::likelyEditable;
}

std::string_view PasteTargetClass::name(Value value) {
  switch (value) {
    case Value::editable: return "editable";
    case Value::likelyEditable: return "likelyEditable";
    case Value::notEditable: return "notEditable";
  }
  return "likelyEditable";
}

}  // namespace zorel
