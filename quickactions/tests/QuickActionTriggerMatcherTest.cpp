#include "quickactions/QuickActionTriggerMatcher.h"

#include <gtest/gtest.h>

namespace zorel::QuickActionTriggerMatcher {
namespace {

QuickAction action(std::string phrase, bool enabled = true, bool userDefined = false,
                   QuickActionAction what = QuickActionAction::webSearch(SearchEngine::google)) {
  return QuickAction{platform::Uuid::random(), phrase, QuickActionType::webSearch, {phrase}, std::move(what),
                     enabled, true, userDefined};
}

TEST(QuickActionTriggerMatcher, LeadInStripping) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Um so, search google", "so, search google"},
      {"please can you search google", "search google"},
      {"um so search google", "search google"},
      {"Hey Google Cats", "Google Cats"},
      {"okay, search google", "okay, search google"},
      {"um", "um"},
      {"\tyou know   i mean  open slack ", "open slack"},
      {"\u0130m open slack", "\u0130m open slack"},  // "İ" lower-cases to two code points: no filler
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(stripLeadIn(in), want) << in;
}

TEST(QuickActionTriggerMatcher, NormalisingAndUnits) {
  EXPECT_EQ(normalize("What's"), "whats");
  EXPECT_EQ(normalize("e-mail"), "email");
  EXPECT_EQ(normalize("3.5"), "35");
  EXPECT_EQ(normalize("Ünïcödé!"), "ünïcödé");
  EXPECT_EQ(normalize("…"), "");
  EXPECT_EQ(words("Search, Google! — for 😀 cats\nnow"),
            (std::vector<std::string>{"search", "google", "for", "cats", "now"}));
  const auto us = units("a -- bc");
  ASSERT_EQ(us.size(), 2u);
  EXPECT_EQ(us[1], (Unit{"bc", 7}));
}

TEST(QuickActionTriggerMatcher, PrefixMatching) {
  struct Case {
    const char* trigger;
    const char* text;
    std::optional<Match> want;
  };
  const Case cases[] = {
      {"search google", "Search Google for cats", Match{13, " for cats"}},
      {"search google", "searchgoogle cats", Match{12, " cats"}},
      {"search google", "search goo gle cats", Match{14, " cats"}},
      {"search google", "search googled cats", std::nullopt},
      {"search google", "cats search google", std::nullopt},
      {"you tube", "YouTube music", Match{7, " music"}},
      {"youtube", "You Tube music", Match{8, " music"}},
      {"google", "Google, cats", Match{7, " cats"}},
      {"google", "Grüße google", std::nullopt},
      {"ask claude", "ask 🤖 claude x", Match{12, " x"}},
      {"...", "... cats", std::nullopt},
      {"google", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.trigger) + " / " + c.text);
    EXPECT_EQ(prefixMatch(joinedTrigger(c.trigger), units(c.text), c.text), c.want);
  }
}

TEST(QuickActionTriggerMatcher, ChoosingTheWinner) {
  const auto google = action("google");
  const auto searchGoogle = action("search google");
  EXPECT_EQ(match("search google cats", {google, searchGoogle})->action.id, searchGoogle.id);
  EXPECT_EQ(match("google cats", {google, searchGoogle})->action.id, google.id);

  const auto open = action("open");
  const auto openMusic = action("open music");
  EXPECT_EQ(match("open music now", {open, openMusic})->action.id, openMusic.id);

  // Same phrase: the earlier wins, unless exactly one is the user's own.
  const auto first = action("duck");
  const auto second = action("duck");
  EXPECT_EQ(match("duck cats", {first, second})->action.id, first.id);
  const auto mine = action("duck", true, true, QuickActionAction::openURL("https://duck.example/?q={text}"));
  EXPECT_EQ(match("duck cats", {first, mine})->action.id, mine.id);
  EXPECT_EQ(match("duck cats", {mine, first})->action.id, mine.id);

  // Disabled actions, unusable custom links and non-link custom actions never match.
  EXPECT_FALSE(match("google cats", {action("google", false)}));
  EXPECT_FALSE(match("duck cats", {action("duck", true, true, QuickActionAction::openURL("not a link"))}));
  EXPECT_FALSE(match("duck cats", {action("duck", true, true, QuickActionAction::typeText("x"))}));
  EXPECT_FALSE(match("duck cats", {action("duck", true, true, QuickActionAction::openURL(""))}));

  // Nothing to match in empty, blank or punctuation-only texts, or with a blank phrase.
  for (const char* text : {"", "   ", "?!"}) EXPECT_FALSE(match(text, {google})) << text;
  EXPECT_FALSE(match("!! cats", {action("!!")}));
  EXPECT_EQ(match("Google, cats", {google})->match, (Match{7, " cats"}));
}

}  // namespace
}  // namespace zorel::QuickActionTriggerMatcher
