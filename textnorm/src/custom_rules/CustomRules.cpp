#include "textnorm/src/custom_rules/CustomRules.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct RuleList {
  std::shared_mutex lock;
  std::vector<CustomRule> rules;  // guarded by lock
  // Mirrors rules.size() (written under the exclusive lock) so that lookups
  // against an empty list, the common case, skip lower-casing and locking.
  std::atomic<std::size_t> size{0};
};

RuleList& rule_list() {
  static RuleList list;
  return list;
}

}  // namespace

void custom_rule_add(std::string_view spoken, std::string_view written) {
  std::string key = lower_full(spoken);
  RuleList& list = rule_list();
  std::unique_lock guard(list.lock);
  for (CustomRule& rule : list.rules) {
    if (rule.spoken_key == key) {
      rule.written.assign(written);
      return;
    }
  }
  list.rules.push_back(CustomRule{std::move(key), std::string(written)});
  list.size.store(list.rules.size(), std::memory_order_release);
}

void custom_rules_remove_key(std::vector<CustomRule>& rules, std::string_view key) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].spoken_key == key) continue;
    if (kept != i) rules[kept] = std::move(rules[i]);
    ++kept;
  }
  rules.resize(kept);
}

bool custom_rule_remove(std::string_view spoken) {
  std::string key = lower_full(spoken);
  RuleList& list = rule_list();
  std::unique_lock guard(list.lock);
  std::size_t before = list.rules.size();
  custom_rules_remove_key(list.rules, key);
  list.size.store(list.rules.size(), std::memory_order_release);
  return list.rules.size() < before;
}

std::size_t custom_rules_count() {
  RuleList& list = rule_list();
  std::shared_lock guard(list.lock);
  return list.rules.size();
}

void custom_rules_clear() {
  RuleList& list = rule_list();
  std::unique_lock guard(list.lock);
  list.rules.clear();
  list.size.store(0, std::memory_order_release);
}

std::optional<std::string> custom_rules_tag(std::string_view span) {
  if (rule_list().size.load(std::memory_order_acquire) == 0) return std::nullopt;
  std::string lowered = lower_full(span);
  std::string_view key = trim(lowered);
  RuleList& list = rule_list();
  std::shared_lock guard(list.lock);
  for (const CustomRule& rule : list.rules) {
    if (rule.spoken_key == key) return rule.written;
  }
  return std::nullopt;
}

}  // namespace txnorm
