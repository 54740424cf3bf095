#include "quickactions/QuickActionEngine.h"

#include <iostream>

#include "diagnostics/DebugLogger.h"
#include "platform/applaunch/AppLauncher.h"
#include "platform/workspace/Workspace.h"
#include "quickactions/QuickActionTriggerMatcher.h"
#include "quickactions/QuickActionURLBuilder.h"
#include "runtime/AsyncDeadline.h"
#include "text/Unicode.h"

namespace zorel {

namespace {

constexpr std::string_view kNoHandler = "no application could be started for it";


platform::SettingsPane desktopPane(SystemSettingsPane pane) {
  switch (pane) {
    case SystemSettingsPane::wifi: return platform::SettingsPane::wifi;
    case SystemSettingsPane::bluetooth: return platform::SettingsPane::bluetooth;
    case SystemSettingsPane::sound: return platform::SettingsPane::sound;
    case SystemSettingsPane::displays: return platform::SettingsPane::displays;
    case SystemSettingsPane::privacy: return platform::SettingsPane::privacy;
    case SystemSettingsPane::accessibility: return platform::SettingsPane::accessibility;
    case SystemSettingsPane::keyboard: return platform::SettingsPane::keyboard;
    case SystemSettingsPane::trackpad: return platform::SettingsPane::trackpad;
  }
  return platform::SettingsPane::accessibility;
}

}  // namespace

QuickActionEngine::QuickActionEngine(Services services) : services_(std::move(services)) {
  if (!services_.printLine) services_.printLine = [](const std::string& line) { std::cout << line << std::endl; };
}

runtime::Task<std::optional<QuickAction>> QuickActionEngine::match(std::string text) {
  auto hit = QuickActionTriggerMatcher::match(text, services_.quickActions());
  if (!hit) co_return std::nullopt;
  co_return std::move(hit->action);
}

std::string QuickActionEngine::cleanWords(std::string_view remainder, bool isUserDefined) {
  std::string_view s = text::trimHorizontalSpace(remainder);
  if (!isUserDefined && s.size() >= 4) {
    const std::string head = text::lowercased(s.substr(0, 4));
    if (head == "for ") s = text::trimHorizontalSpace(s.substr(4));
  }
  while (!s.empty()) {
    std::size_t next = 0;
    const char32_t c = text::nextScalar(s, next);
    if (!text::isPunctuationScalar(c)) break;
    s.remove_prefix(next);
  }
  return std::string(text::trimHorizontalSpace(s));
}

std::string QuickActionEngine::extractWords(std::string_view input, std::string_view phrase, bool isUserDefined) {
  const std::string_view trimmed = text::trimHorizontalSpace(input);
  const auto m = QuickActionTriggerMatcher::prefixMatch(QuickActionTriggerMatcher::joinedTrigger(phrase),
                                                        QuickActionTriggerMatcher::units(trimmed), trimmed);
  if (!m) return std::string(trimmed);
  return cleanWords(m->remainder, isUserDefined);
}

void QuickActionEngine::open(std::string url, std::string failurePrefix, std::string successLine) {
  auto* workspace = services_.workspace;
  auto print = services_.printLine;
  auto job = [workspace, print, url = std::move(url), failurePrefix = std::move(failurePrefix),
              successLine = std::move(successLine)]() -> runtime::Task<void> {
    if (workspace->openUrl(url)) {
      if (!successLine.empty()) print(successLine);
    } else if (!failurePrefix.empty()) {
      print(failurePrefix + std::string(kNoHandler));
    } else {
      DebugLogger::forwardErrorToSentry("Failed to open quick action link: " + std::string(kNoHandler),
                                        "QuickActionExecutor");
    }
    co_return;
  };
  runtime::spawnBackground(std::move(job));
}

void QuickActionEngine::openApp(const QuickActionAction::OpenApp& app) {
  auto* launcher = services_.launcher;
  auto found = launcher->find(app.bundleId);
  if (!found) {
    services_.printLine("❌ Could not find app with bundle ID: " + app.bundleId);
    return;
  }
  auto print = services_.printLine;
  auto job = [launcher, print, found = *found, name = app.appName]() -> runtime::Task<void> {
    if (auto error = launcher->launch(found))
      print("❌ Failed to open " + name + ": " + *error);
    else
      print("✅ Opened " + name);
    co_return;
  };
  runtime::spawnBackground(std::move(job));
}

void QuickActionEngine::openSettingsPane(SystemSettingsPane pane) {
  auto* workspace = services_.workspace;
  auto print = services_.printLine;
  auto job = [workspace, print, pane]() -> runtime::Task<void> {
    const std::string name(displayName(pane));
    if (workspace->openSettingsPane(desktopPane(pane)))
      print("✅ Opened " + name + " settings");
    else
      print("❌ Failed to open " + name + " settings: the desktop has no settings application for it");
    co_return;
  };
  runtime::spawnBackground(std::move(job));
}

runtime::Task<void> QuickActionEngine::openLink(std::string link, std::string words) {
  const auto plan = QuickActionURLBuilder::plan(link, words);
  if (!plan) co_return;
  if (plan->delivery == QuickActionURLBuilder::Delivery::clipboard && services_.writeClipboardText) {
    const std::string trimmed(text::trimWhiteSpace(words));
    auto write = [this, trimmed]() { return services_.writeClipboardText(trimmed, kClipboardWriteDeadline); };
    auto timeout = [] { return std::make_exception_ptr(DeadlineReached()); };
    try {
      co_await withDeadline(kClipboardWriteDeadline, timeout, write);
    } catch (const runtime::CancellationError&) {
      throw;
    } catch (...) {
      // The page opens anyway; the user can still type the words.
    }
  }
  open(plan->url, {}, {});
}

runtime::Task<void> QuickActionEngine::execute(QuickActionAction action, std::string words) {
  if (const auto* search = action.as<QuickActionAction::WebSearch>()) {
    open(searchURL(search->engine, words), "❌ Failed to open web search: ", {});
  } else if (const auto* app = action.as<QuickActionAction::OpenApp>()) {
    openApp(*app);
  } else if (const auto* link = action.as<QuickActionAction::OpenURL>()) {
    co_await openLink(link->url, std::move(words));
  } else if (const auto* chat = action.as<QuickActionAction::AIChat>()) {
    open(chatURL(chat->service, words), "❌ Failed to open " + std::string(rawValue(chat->service)) + ": ", {});
  } else if (const auto* typed = action.as<QuickActionAction::TypeText>()) {
    if (services_.typeText) co_await services_.typeText(typed->text);
  } else if (const auto* pane = action.as<QuickActionAction::OpenSystemSettings>()) {
    openSettingsPane(pane->pane);
  }
}

}  // namespace zorel
