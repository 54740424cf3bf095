// The user's quick actions: the sixty built-in phrases and the custom voice
// commands added in the settings, kept in the user defaults as one JSON array
// under "com.vorstane.quickactions" (version under
// "com.vorstane.quickactions.version", now 10).
//
//   QuickActionStore store({.defaults = defaults});   // loads, fills or migrates
//   auto id = store.addCustomAction().id;
//   store.updateCustomAction(id, "open my tracker", "tracker.example.com/{text}");
//
// The first start writes the built-ins; an older stored list gains the
// built-ins it lacks (by name) and the two ambiguous phrases are turned off.
// A stored list that cannot be read is kept aside under
// "com.vorstane.quickactions.unreadable" before the built-ins replace it.
//
// Main-thread-only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/Published.h"
#include "platform/persistence/Uuid.h"
#include "quickactions/QuickAction.h"

namespace zorel {
namespace platform {
class UserDefaults;
}

class QuickActionStore {
 public:
  static constexpr std::string_view kUserDefaultsKey = "com.vorstane.quickactions";
  static constexpr std::string_view kVersionKey = "com.vorstane.quickactions.version";
  static constexpr std::string_view kUnreadableKey = "com.vorstane.quickactions.unreadable";
  static constexpr std::int64_t kCurrentVersion = 10;

  struct Environment {
    platform::UserDefaults& defaults;
    // Start-up and migration lines (standard output by default).
    std::function<void(const std::string&)> printLine;
    // The user's download folder as a file link (the XDG one by default).
    std::function<std::string()> downloadsURL;
  };

  explicit QuickActionStore(Environment environment);
  QuickActionStore(const QuickActionStore&) = delete;
  QuickActionStore& operator=(const QuickActionStore&) = delete;

  // In stored order; the engine matches in this order. Observed by the views.
  const std::vector<QuickAction>& quickActions() const { return quickActions_.get(); }
  Published<std::vector<QuickAction>>& published() { return quickActions_; }

  // Writes the whole list. A list that cannot be encoded is not written: the
  // stored value stays, the list in memory keeps the change.
  void save();
  // Removes every entry with the id (keeping the others' order), then saves.
  void deleteAction(const platform::Uuid& id);
  std::vector<QuickAction> userDefinedActions() const;
  // Appends a blank, enabled custom command and saves; returns it.
  QuickAction addCustomAction();
  // Rebuilds the custom command from the typed phrase and link (trimmed),
  // keeping its enabled state; saves only when something changed. An unknown
  // id changes nothing.
  void updateCustomAction(const platform::Uuid& id, std::string_view phrase, std::string_view link);

  // A fresh copy of the built-in list, new ids each call.
  static std::vector<QuickAction> defaultActions(const std::string& downloadsURL);
  // The XDG download folder as a file link.
  static std::string xdgDownloadsURL();

 private:
  void load();
  void migrate();
  // Turns off the first entry matching name, phrase and action; says so once.
  void disableFirst(std::string_view name, std::string_view phrase, const QuickActionAction& action,
                    const std::string& message);
  void setList(std::vector<QuickAction> list) { quickActions_ = std::move(list); }

  Environment env_;
  Published<std::vector<QuickAction>> quickActions_;
};

}  // namespace zorel
