#include "quickactions/QuickActionURLBuilder.h"

#include <gtest/gtest.h>

namespace zorel::QuickActionURLBuilder {
namespace {

TEST(QuickActionURLBuilder, NormalisingTypedLinks) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"  example.com \n", "https://example.com"},
      {"example.com/docs", "https://example.com/docs"},
      {"two words.com", std::nullopt},
      {"intranet", std::nullopt},
      {"", std::nullopt},
      {"localhost:3000", "https://localhost:3000"},
      {"localhost:3000/app?x=1", "https://localhost:3000/app?x=1"},
      {"example.com:8080", "https://example.com:8080"},
      {"tel:5551234", "tel:5551234"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"https://", std::nullopt},
      {"http:///path", std::nullopt},
      {"https://Example.com/Path", "https://example.com/Path"},
      {"shortcuts://run-shortcut?name=Add%20Todo", "shortcuts://run-shortcut?name=Add%20Todo"},
      {"obsidian://open?vault=notes", "obsidian://open?vault=notes"},
  };
  for (const auto& [typed, want] : cases) EXPECT_EQ(normalizedURL(typed), want) << typed;
}

TEST(QuickActionURLBuilder, Plans) {
  struct Case {
    const char* link;
    const char* words;
    std::optional<Plan> want;
  };
  const Case cases[] = {
      {"https://tracker.example/new?title={text}", "buy milk",
       Plan{"https://tracker.example/new?title=buy%20milk", Delivery::inURL}},
      {"https://tracker.example/{text}/{text}", " a b ", Plan{"https://tracker.example/a%20b/a%20b", Delivery::inURL}},
      {"https://tracker.example/new?title={text}", "", Plan{"https://tracker.example/new?title=", Delivery::none}},
      {"duckduckgo.com/?kl=de-de&q=old", "cats & dogs",
       Plan{"https://duckduckgo.com/?kl=de-de&q=cats%20%26%20dogs", Delivery::inURL}},
      {"https://www.google.co.uk", "buy milk", Plan{"https://www.google.co.uk/search?q=buy%20milk", Delivery::inURL}},
      {"https://bing.com/", "x", Plan{"https://bing.com/search?q=x", Delivery::inURL}},
      {"https://www.youtube.com", "lo fi", Plan{"https://www.youtube.com/results?search_query=lo%20fi", Delivery::inURL}},
      {"https://m.youtube.com/feed/library", "lo fi",
       Plan{"https://m.youtube.com/feed/library?search_query=lo%20fi", Delivery::inURL}},
      {"https://chatgpt.com", "hi", Plan{"https://chatgpt.com?q=hi", Delivery::inURL}},
      {"https://claude.ai", "hi", Plan{"https://claude.ai/new?q=hi", Delivery::inURL}},
      {"https://claude.ai/project/abc123?project=old&x=1", "hi",
       Plan{"https://claude.ai/new?x=1&project=abc123&q=hi", Delivery::inURL}},
      {"shortcuts://run-shortcut?name=Add%20Todo", "buy milk",
       Plan{"shortcuts://run-shortcut?name=Add%20Todo&input=text&text=buy%20milk", Delivery::inURL}},
      {"shortcuts://run-shortcut?name=Add%20Todo&input=clipboard", "buy milk",
       Plan{"shortcuts://run-shortcut?name=Add%20Todo&input=clipboard", Delivery::clipboard}},
      {"shortcuts://run-shortcut", "buy milk", Plan{"shortcuts://run-shortcut", Delivery::clipboard}},
      {"https://notes.example/today", "buy milk", Plan{"https://notes.example/today", Delivery::clipboard}},
      {"file:///home/me/Downloads", "buy milk", Plan{"file:///home/me/Downloads", Delivery::none}},
      {"https://notes.example", "", Plan{"https://notes.example", Delivery::none}},
      {"   ", "x", std::nullopt},
      {"not a link", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(plan(c.link, c.words), c.want);
  }
}

TEST(QuickActionURLBuilder, PercentEncoding) {
  EXPECT_EQ(percentEncoded("a b&c/é~-._"), "a%20b%26c%2F%C3%A9~-._");
  EXPECT_EQ(percentEncoded("\xff\xfe"), "\xff\xfe");  // not UTF-8: used as it is
}

TEST(QuickActionURLBuilder, DisplayNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.example.com/docs/guide/intro", "example.com/docs/\u2026"},
      {"https://example.com/docs", "example.com/docs"},
      {"https://example.com", "example.com"},
      {"file:///home/me/Downloads", "Downloads"},
      {"file:///", "/"},
      {"shortcuts://run-shortcut?name=x", "shortcuts://run-shortcut\u2026"},
      {"mailto:someone@example.com", "mailto://someone@example.com\u2026"},
      {"example.com", "example.com"},
  };
  for (const auto& [url, want] : cases) EXPECT_EQ(displayName(url), want) << url;
}

TEST(QuickActionURLBuilder, EditorGuidance) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"open tracker", "", "Paste the link \u201Copen tracker\u201D opens"},
      {"", " ", "Pick a phrase, then paste the link it opens"},
      {"open tracker", "not a link", "That doesn\u2019t look like a link"},
      {"", "example.com", "Pick what you\u2019ll say to open example.com"},
      {"open downloads", "file:///home/me/Downloads", "Say \u201Copen downloads\u201D \u2192 opens Downloads"},
      {"open my bank account now please", "https://bank.example/pay?memo={text}",
       "Say \u201Copen my bank account pay the water bill\u201D \u2192 opens bank.example/pay with \u201Cpay the "
       "water bill\u201D filled in"},
      {"note", "https://notes.example",
       "Say \u201Cnote pay the water bill\u201D \u2192 opens notes.example and copies your words so you can paste "
       "them"},
  };
  for (const auto& [phrase, link, want] : cases) EXPECT_EQ(editorGuidance(phrase, link), want) << phrase;
}

}  // namespace
}  // namespace zorel::QuickActionURLBuilder
