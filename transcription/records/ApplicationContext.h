// What is known of the front application a dictation goes into, as far as the
// transcript passes read it: the kind of application.
//
// Plain values; thread-compatible.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class ContentType { email, code, chat, document, notes, social, spreadsheet, presentation, form, browser, general };

inline constexpr std::array<ContentType, 11> kAllContentTypes{
    ContentType::email,        ContentType::code, ContentType::chat,    ContentType::document,
    ContentType::notes,        ContentType::social, ContentType::spreadsheet, ContentType::presentation,
    ContentType::form,         ContentType::browser, ContentType::general};

constexpr std::string_view rawValue(ContentType v) {
  switch (v) {
    case ContentType::email: return "email";
    case ContentType::code: return "code";
    case ContentType::chat: return "chat";
    case ContentType::document: return "document";
    case ContentType::notes: return "notes";
    case ContentType::social: return "social";
    case ContentType::spreadsheet: return "spreadsheet";
    case ContentType::presentation: return "presentation";
    case ContentType::form: return "form";
    case ContentType::browser: return "browser";
    case ContentType::general: return "general";
  }
  return "general";
}

constexpr std::optional<ContentType> contentTypeFromRawValue(std::string_view raw) {
  for (auto v : kAllContentTypes)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

struct ApplicationContext {
  ContentType contentType = ContentType::general;
  bool operator==(const ApplicationContext&) const = default;
};

}  // namespace zorel
