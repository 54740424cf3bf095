// Turns a dictation that begins with a quick-action phrase into the action:
// finds the matching enabled action, cuts the words spoken after the phrase
// and performs it (web search, application, link, AI chat site, fixed text,
// settings pane).
//
//   auto stripped = QuickActionTriggerMatcher::stripLeadIn(transcript);
//   if (auto action = co_await engine.match(stripped)) {
//     auto words = QuickActionEngine::extractWords(stripped, action->trigger.prefix, action->isUserDefined);
//     co_await engine.execute(action->action, words);
//   }
//
// Whether quick actions run at all ("enableQuickActions") is the caller's
// decision. Opening and launching run on the background pool and report only
// through console lines (and, for links, error reporting); `execute` returns
// once the action is handed over. Dictated words and links are never logged:
// messages name the action, not the URL.
//
// Main-actor only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quickactions/QuickAction.h"
#include "runtime/Task.h"

namespace zorel {
namespace platform {
class Workspace;
class AppLauncher;
}  // namespace platform

class QuickActionEngine {
 public:
  static constexpr double kClipboardWriteDeadline = 0.25;  // seconds

  struct Services {
    // The current quick actions in stored order (the store's list).
    std::function<std::vector<QuickAction>()> quickActions;
    platform::Workspace* workspace = nullptr;
    platform::AppLauncher* launcher = nullptr;
    // Writes the text to the clipboard as plain text marked as our own
    // transient item, within the deadline in seconds; throws when the write
    // fails or the deadline passes.
    std::function<runtime::Task<void>(std::string text, double deadline)> writeClipboardText;
    // Pastes the text into whichever application is in front, with the
    // delivery's origin set to a quick action, so a failed delivery is
    // offered for recovery as such. Returns when the delivery has finished.
    std::function<runtime::Task<void>(std::string text)> typeText;
    // Console lines ("✅ Opened Slack"); standard output by default.
    std::function<void(const std::string&)> printLine;
  };

  explicit QuickActionEngine(Services services);

  // The winning enabled action for the text, or none.
  runtime::Task<std::optional<QuickAction>> match(std::string text);
  // The words spoken after the phrase: the whole trimmed text when the phrase
  // does not begin it; otherwise the rest, cleaned (see cleanWords).
  static std::string extractWords(std::string_view text, std::string_view phrase, bool isUserDefined);
  // Trims, drops a leading "for " after a built-in phrase ("search google
  // for cats" → "cats"), then leading punctuation.
  static std::string cleanWords(std::string_view remainder, bool isUserDefined);
  runtime::Task<void> execute(QuickActionAction action, std::string words);

 private:
  void open(std::string url, std::string failurePrefix, std::string successLine);
  void openApp(const QuickActionAction::OpenApp& app);
  runtime::Task<void> openLink(std::string link, std::string words);
  void openSettingsPane(SystemSettingsPane pane);

  Services services_;
};

}  // namespace zorel
