// The exported C functions. Each one checks and converts its arguments, runs
// the operation, and hands back a malloc'd NUL-terminated copy of the result.
// No exception leaves this file: a failure inside the library (memory
// exhausted, a broken invariant) ends the process, as the interface promises
// callers that nothing unwinds into them.
#include "textnorm/include/txnorm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/fst/driver/GrammarDriver.h"
#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/src/lib/Tokens.h"

namespace {

[[noreturn]] void fatal(const char* what) noexcept {
  std::fprintf(stderr, "txnorm: unrecoverable failure: %s\n", what);
  std::abort();
}

// Runs `body` and turns any exception into the documented process stop.
template <typename Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    fatal(e.what());
  } catch (...) {
    fatal("unknown exception");
  }
}

// A C string argument as UTF-8 text; nothing for NULL or invalid UTF-8.
std::optional<std::string_view> arg(const char* s) {
  if (!s) return std::nullopt;
  std::string_view text(s);
  if (!txnorm::is_valid_utf8(text)) return std::nullopt;
  return text;
}

char* to_c_string(const std::string& result) {
  if (result.find('\0') != std::string::npos) return nullptr;
  auto* buffer = static_cast<char*>(std::malloc(result.size() + 1));
  if (!buffer) fatal("out of memory");
  std::memcpy(buffer, result.data(), result.size());
  buffer[result.size()] = '\0';
  return buffer;
}

template <typename Op>
char* text_call(const char* text, Op&& op) noexcept {
  return guarded([&]() -> char* {
    auto t = arg(text);
    if (!t) return nullptr;
    return to_c_string(op(*t));
  });
}

template <typename Op>
char* text_lang_call(const char* text, const char* lang, Op&& op) noexcept {
  return guarded([&]() -> char* {
    auto t = arg(text);
    auto l = arg(lang);
    if (!t || !l) return nullptr;
    return to_c_string(op(*t, *l));
  });
}

}  // namespace

extern "C" {

char* txnorm_itn(const char* text) {
  return text_call(text, [](std::string_view t) {
    return txnorm::itn_en(t, txnorm::kDefaultMaxSpan, false, false);
  });
}

char* txnorm_itn_with_options(const char* text, int sequence_numbers, uint32_t max_span, int keep_second) {
  return text_call(text, [&](std::string_view t) {
    const std::size_t span = max_span == 0 ? txnorm::kDefaultMaxSpan : max_span;
    return txnorm::itn_en(t, span, sequence_numbers != 0, keep_second != 0);
  });
}

char* txnorm_itn_lang(const char* text, const char* lang) {
  return text_lang_call(text, lang, [](std::string_view t, std::string_view l) {
    return txnorm::itn_by_language(t, l, txnorm::kDefaultMaxSpan);
  });
}

char* txnorm_itn_light(const char* text, int sequence_numbers, int keep_second) {
  return text_call(text, [&](std::string_view t) {
    txnorm::ItnOptions options;
    options.sequence_numbers = sequence_numbers != 0;
    options.keep_second = keep_second != 0;
    return txnorm::itn_light(t, options);
  });
}

char* txnorm_itn_whole(const char* text) {
  return text_call(text, [](std::string_view t) { return txnorm::itn_cascade_en(t, false); });
}

char* txnorm_tn(const char* text, const char* lang) {
  return guarded([&]() -> char* {
    auto t = arg(text);
    auto l = arg(lang);
    if (!t || !l) return nullptr;
    auto language = txnorm::parse_language(*l);
    if (!language) return nullptr;
    return to_c_string(txnorm::fst_tn(*t, *language));
  });
}

char* txnorm_tn_rules(const char* text, const char* lang) {
  return text_lang_call(text, lang, [](std::string_view t, std::string_view l) {
    return txnorm::tn_rules_by_language(t, l);
  });
}

char* txnorm_tn_rules_en(const char* text) {
  return text_call(text, [](std::string_view t) { return txnorm::tn_cascade_en(t); });
}

char* txnorm_tn_rules_span(const char* text, const char* lang) {
  return text_lang_call(text, lang, [](std::string_view t, std::string_view l) {
    return txnorm::tn_rules_with_span(t, l, txnorm::kDefaultMaxSpan);
  });
}

char* txnorm_tn_rules_with_span(const char* text, const char* lang, uint32_t max_span) {
  return text_lang_call(text, lang, [&](std::string_view t, std::string_view l) {
    return txnorm::tn_rules_with_span(t, l, max_span);
  });
}

char* txnorm_tn_en_span(const char* text) {
  return text_call(text, [](std::string_view t) { return txnorm::tn_en_spans(t, txnorm::kDefaultMaxSpan); });
}

char* txnorm_tn_en_with_span(const char* text, uint32_t max_span) {
  return text_call(text, [&](std::string_view t) { return txnorm::tn_en_spans(t, max_span); });
}

void txnorm_custom_rule_add(const char* spoken, const char* written) {
  guarded([&] {
    auto s = arg(spoken);
    auto w = arg(written);
    if (!s || !w) return;
    txnorm::custom_rule_add(*s, *w);
  });
}

bool txnorm_custom_rule_remove(const char* spoken) {
  return guarded([&] {
    auto s = arg(spoken);
    if (!s) return false;
    return txnorm::custom_rule_remove(*s);
  });
}

size_t txnorm_custom_rule_count(void) {
  return guarded([] { return txnorm::custom_rules_count(); });
}

void txnorm_custom_rules_clear(void) {
  guarded([] { txnorm::custom_rules_clear(); });
}

void txnorm_string_free(char* s) { std::free(s); }

const char* txnorm_version(void) {
  static const char kVersion[] = "0.3.0";
  return kVersion;
}

}  // extern "C"
