// Fuzz target of the normaliser's C interface with its span and option
// arguments (see cmake/FuzzDriver.h for how it runs). Input: byte 0 picks the
// function, bytes 1-4 are the max span (little-endian), byte 5 holds the
// flags and the language; the rest is the text (for a custom rule: spoken,
// a tab, written). Every call must return (NULL or a string) and never end the
// process; an abort, a hang or a sanitizer report is a finding.
#include <cstdint>
#include <cstring>
#include <string>

#include "cmake/FuzzDriver.h"
#include "txnorm.h"

namespace {

void take(char* result) { txnorm_string_free(result); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  std::uint32_t span = 0;
  std::memcpy(&span, data + 1, 4);
  const int flags = data[5];
  static const char* const kLanguages[] = {"en", "de", "es", "fr", "hi", "ja", "zh", "xx", "EN", ""};
  const char* lang = kLanguages[(flags >> 2) % (sizeof kLanguages / sizeof *kLanguages)];
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  const char* t = text.c_str();
  const int sequence = flags & 1, keep_second = (flags >> 1) & 1;
  switch (data[0] % 14) {
    case 0: take(txnorm_itn(t)); break;
    case 1: take(txnorm_itn_with_options(t, sequence, span, keep_second)); break;
    case 2: take(txnorm_itn_lang(t, lang)); break;
    case 3: take(txnorm_itn_light(t, sequence, keep_second)); break;
    case 4: take(txnorm_itn_whole(t)); break;
    case 5: take(txnorm_tn(t, lang)); break;
    case 6: take(txnorm_tn_rules(t, lang)); break;
    case 7: take(txnorm_tn_rules_en(t)); break;
    case 8: take(txnorm_tn_rules_span(t, lang)); break;
    case 9: take(txnorm_tn_rules_with_span(t, lang, span)); break;
    case 10: take(txnorm_tn_en_span(t)); break;
    case 11: take(txnorm_tn_en_with_span(t, span)); break;
    default: {
      // A custom rule, then the search that uses it, with any span.
      const auto tab = text.find('\t');
      const std::string spoken = text.substr(0, tab);
      const std::string written = tab == std::string::npos ? std::string() : text.substr(tab + 1);
      txnorm_custom_rule_add(spoken.c_str(), written.c_str());
      take(txnorm_itn_with_options(spoken.c_str(), sequence, span, keep_second));
      txnorm_custom_rule_remove(spoken.c_str());
      txnorm_custom_rules_clear();
    }
  }
  return 0;
}

#ifndef ZOREL_LIBFUZZER
namespace {

std::string input(int function, std::uint32_t span, int flags, const std::string& text) {
  std::string s(6, '\0');
  s[0] = static_cast<char>(function);
  std::memcpy(s.data() + 1, &span, 4);
  s[5] = static_cast<char>(flags);
  return s + text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string spoken = "on march fifth at seven thirty pm I paid twenty three dollars and fifty cents";
  const std::string written = "On 5 March at 7:30 pm I paid $23.50 for 2.5 kg at 10 Downing St.";
  std::vector<std::string> seeds;
  for (int f = 0; f < 14; ++f)
    for (std::uint32_t span : {0u, 1u, 16u, 0xFFFFFFFFu}) seeds.push_back(input(f, span, f * 4 + 1, f < 5 || f > 11 ? spoken : written));
  seeds.push_back(input(13, 0xFFFFFFFFu, 0, "dollar sign\t$"));
  // Written text of the other languages through the rule-based paths; the
  // language is entry (flags >> 2) of kLanguages.
  const struct {
    int language;
    const char* text;
  } written_by_language[] = {
      {1, "5,50 \xE2\x82\xAC am 05.01.2024 um 7:05, Tel. +49 30 1234567"},
      {2, "\xE2\x82\xAC" "5 el 5/1/2020 a las 15:30, 2,5 km"},
      {3, "Le 1er mars 2024 a 14h30, 5,50 \xE2\x82\xAC et 06 12 34 56 78"},
      {4, "\xE2\x82\xB9" "500 on 5/1/2024 at 3 baj kar 15 minat, 2.5 crore"},
      {5, "2024\xE5\xB9\xB4" "3\xE6\x9C\x88" "15\xE6\x97\xA5 9:05 $1.5man 1000\xE5\x86\x86 \xE7\xAC\xAC" "3"},
      {6, "2024\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5 3\xE7\x82\xB9" "15\xE5\x88\x86 \xC2\xA5" "12.50 50%"},
  };
  for (const auto& w : written_by_language)
    for (int f : {5, 6, 8, 9}) seeds.push_back(input(f, 8, w.language << 2, w.text));
  return zorel::fuzz::runDriver(argc, argv,
                                {"txnorm_fuzz", seeds,
                                 {" ", "  ", "\t", "a ", "one ", "twenty ", "point ", "dot ", "at ", "$", "%", "1", ":", ".",
                                  ",", "!", "\"", "(", ")", "–", "\xff", "\xc3\xa9", "th ", "second ", "minus ", "\xE2\x82\xAC",
                                  "\xE2\x82\xB9", "\xC2\xA5", "\xE5\x86\x86", "\xE5\x85\x83", "\xE5\xB9\xB4",
                                  "\xE6\x9C\x88", "\xE6\x97\xA5", "\xE6\x97\xB6", "\xE7\x82\xB9", "\xE5\x88\x86",
                                  "\xE7\xAC\xAC", "\xE3\x80\x80", "h", "baje", "man", "wan", "9223372036854775808"},
                                 6, 4096});
}
#endif
