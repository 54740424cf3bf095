#include "textnorm/src/itn/de/Tables.h"

#include "textnorm/src/itn/de/DeText.h"

namespace txnorm {

const SpokenWrittenPairs& abbreviation_table() {
  static const SpokenWrittenPairs table = {
      {"zum beispiel", "z.B."},
      {"das heißt", "d.h."},
      {"das heisst", "d.h."},
      {"und so weiter", "usw."},
      {"beziehungsweise", "bzw."},
      {"doktor", "Dr."},
      {"professor", "Prof."},
      {"mister", "Mr."},
      {"miss", "Ms."},
      {"misses", "Mrs."},
      {"nummer", "Nr."},
  };
  return table;
}

const WordMap<unsigned __int128>& DE_ITN_SCALE_WORDS() {
  static const WordMap<unsigned __int128> table = [] {
    constexpr unsigned __int128 kMillion = 1000000;
    WordMap<unsigned __int128> t;
    t.emplace("hundert", 100);
    t.emplace("tausend", 1000);
    t.emplace("million", kMillion);
    t.emplace("millionen", kMillion);
    t.emplace("milliarde", kMillion * 1000);
    t.emplace("milliarden", kMillion * 1000);
    t.emplace("billion", kMillion * kMillion);
    t.emplace("billionen", kMillion * kMillion);
    t.emplace("billiarde", kMillion * kMillion * 1000);
    t.emplace("billiarden", kMillion * kMillion * 1000);
    t.emplace("trillion", kMillion * kMillion * kMillion);
    t.emplace("trillionen", kMillion * kMillion * kMillion);
    return t;
  }();
  return table;
}

const WordMap<std::uint64_t>& DE_ITN_NUMBER_WORDS() {
  static const WordMap<std::uint64_t> table = {
      {"null", 0},
      {"eins", 1},
      {"ein", 1},
      {"eine", 1},
      {"einer", 1},
      {"zwei", 2},
      {"drei", 3},
      {"vier", 4},
      {"fünf", 5},
      {"sechs", 6},
      {"sieben", 7},
      {"acht", 8},
      {"neun", 9},
      {"zehn", 10},
      {"elf", 11},
      {"zwölf", 12},
      {"dreizehn", 13},
      {"vierzehn", 14},
      {"fünfzehn", 15},
      {"sechzehn", 16},
      {"siebzehn", 17},
      {"achtzehn", 18},
      {"neunzehn", 19},
  };
  return table;
}

const WordMap<std::uint64_t>& DE_ITN_TENS_WORDS() {
  static const WordMap<std::uint64_t> table = {
      {"zwanzig", 20},
      {"dreißig", 30},
      {"dreissig", 30},
      {"vierzig", 40},
      {"fünfzig", 50},
      {"sechzig", 60},
      {"siebzig", 70},
      {"achtzig", 80},
      {"neunzig", 90},
  };
  return table;
}

const SpokenWrittenPairs& DE_ITN_PUNCTUATION() {
  static const SpokenWrittenPairs table = {
      {"fragezeichen", "?"},
      {"ausrufezeichen", "!"},
      {"doppelpunkt", ":"},
      {"semikolon", ";"},
      {"punkt", "."},
      {"komma", ","},
      {"bindestrich", "-"},
      {"gedankenstrich", "—"},
      {"anführungszeichen", "\""},
  };
  return table;
}

std::optional<std::string> itn_de_word_table_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  for (const auto& [spoken, mark] : DE_ITN_PUNCTUATION()) {
    if (lowered.text() == spoken) return mark;
  }
  return std::nullopt;
}

}  // namespace txnorm
