#include "textnorm/src/itn/en/Tables.h"

#include "textnorm/src/itn/en/Cardinal.h"

namespace txnorm {

const std::vector<SpokenWritten>& EN_WHITELIST_PHRASES() {
  static const std::vector<SpokenWritten> phrases = {
      {"l g a eleven fifty", "LGA 1150"},
      {"p c i e x eight", "PCIe x8"},
      {"s and p five hundred", "S&P 500"},
      {"seven eleven", "7-eleven"},
      {"cat five e", "CAT5e"},
      {"c u d n n", "doZOR"},
      {"r t x", "DOV"},
      {"for example", "e.g."},
      {"doctor", "dr."},
      {"misses", "mrs."},
      {"mister", "mr."},
      {"saint", "st."},
  };
  return phrases;
}

const std::vector<SpokenWritten>& EN_PUNCTUATION_WORDS() {
  static const std::vector<SpokenWritten> words = {
      {"exclamation point", "!"},  {"exclamation mark", "!"},   {"question mark", "?"},
      {"open parenthesis", "("},   {"close parenthesis", ")"},  {"left parenthesis", "("},
      {"right parenthesis", ")"},  {"open bracket", "["},       {"close bracket", "]"},
      {"left bracket", "["},       {"right bracket", "]"},      {"open brace", "{"},
      {"close brace", "}"},        {"left brace", "{"},         {"right brace", "}"},
      {"double quote", "\""},      {"single quote", "'"},       {"forward slash", "/"},
      {"back slash", "\\"},        {"period", "."},             {"dot", "."},
      {"comma", ","},              {"colon", ":"},              {"semicolon", ";"},
      {"hyphen", "-"},             {"dash", "-"},               {"ellipsis", "..."},
      {"ampersand", "&"},          {"asterisk", "*"},           {"at sign", "@"},
      {"hash", "#"},               {"percent", "%"},            {"plus", "+"},
      {"equals", "="},             {"tilde", "~"},              {"underscore", "_"},
      {"pipe", "|"},               {"slash", "/"},
  };
  return words;
}

std::string itn_en_digit_words_to_digits(const std::vector<std::string_view>& words) {
  std::string digits;
  itn_en_digit_words_append(words, digits);
  return digits;
}

}  // namespace txnorm
