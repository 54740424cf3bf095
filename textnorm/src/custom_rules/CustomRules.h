// The caller's own spoken-to-written replacements: one process-wide, ordered
// list of (lower-cased spoken key, written text) that opens every
// spoken-to-written cascade, so a custom rule wins over every built-in tagger.
// Never saved: the list starts empty in each process.
// Thread-safe: one reader-writer lock guards the list; lookups and counting
// share it, changes take it exclusively.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct CustomRule {
  std::string spoken_key;  // full Unicode lower case of the spoken text, not trimmed
  std::string written;     // exactly as given; may be empty
};

// Adds a rule, or replaces the written text of the rule with the same key in place.
void custom_rule_add(std::string_view spoken, std::string_view written);

// Removes every rule whose key equals the lower-cased spoken text; true when
// the list became shorter.
bool custom_rule_remove(std::string_view spoken);

std::size_t custom_rules_count();
void custom_rules_clear();

// The custom-rule tagger: lower-cases and trims the span, and answers with a
// copy of the written text of the first rule whose key equals it.
std::optional<std::string> custom_rules_tag(std::string_view span);

// Removes every rule whose key equals `key` byte for byte, keeping the order
// of the others. The caller holds the list's lock exclusively.
void custom_rules_remove_key(std::vector<CustomRule>& rules, std::string_view key);

}  // namespace txnorm
