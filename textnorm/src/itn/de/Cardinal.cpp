#include "textnorm/src/itn/de/Cardinal.h"

#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"

namespace txnorm {
namespace {

using de::Int128;

enum class PieceKind { number, scale, und };

struct Piece {
  PieceKind kind;
  Int128 value;
};

struct Morpheme {
  std::string_view text;
  Piece piece;
};

constexpr Int128 kMillion = 1000000;

// The parts a written-together number is cut into, in the order they are
// tried: a teen or ten before the unit it begins with, "einer" and "eine"
// before "eins" and "ein", "zehn" late so that "dreizehn" is taken whole.
constexpr Morpheme kMorphemes[] = {
    {"trillionen", {PieceKind::scale, kMillion * kMillion * kMillion}},
    {"trillion", {PieceKind::scale, kMillion * kMillion * kMillion}},
    {"billiarden", {PieceKind::scale, kMillion * kMillion * 1000}},
    {"billiarde", {PieceKind::scale, kMillion * kMillion * 1000}},
    {"billionen", {PieceKind::scale, kMillion * kMillion}},
    {"billion", {PieceKind::scale, kMillion * kMillion}},
    {"milliarden", {PieceKind::scale, kMillion * 1000}},
    {"milliarde", {PieceKind::scale, kMillion * 1000}},
    {"millionen", {PieceKind::scale, kMillion}},
    {"million", {PieceKind::scale, kMillion}},
    {"tausend", {PieceKind::scale, 1000}},
    {"hundert", {PieceKind::scale, 100}},
    {"und", {PieceKind::und, 0}},
    {"neunzehn", {PieceKind::number, 19}},
    {"achtzehn", {PieceKind::number, 18}},
    {"siebzehn", {PieceKind::number, 17}},
    {"sechzehn", {PieceKind::number, 16}},
    {"fünfzehn", {PieceKind::number, 15}},
    {"vierzehn", {PieceKind::number, 14}},
    {"dreizehn", {PieceKind::number, 13}},
    {"zwölf", {PieceKind::number, 12}},
    {"elf", {PieceKind::number, 11}},
    {"neunzig", {PieceKind::number, 90}},
    {"achtzig", {PieceKind::number, 80}},
    {"siebzig", {PieceKind::number, 70}},
    {"sechzig", {PieceKind::number, 60}},
    {"fünfzig", {PieceKind::number, 50}},
    {"vierzig", {PieceKind::number, 40}},
    {"dreißig", {PieceKind::number, 30}},
    {"dreissig", {PieceKind::number, 30}},
    {"zwanzig", {PieceKind::number, 20}},
    {"sieben", {PieceKind::number, 7}},
    {"einer", {PieceKind::number, 1}},
    {"eine", {PieceKind::number, 1}},
    {"eins", {PieceKind::number, 1}},
    {"ein", {PieceKind::number, 1}},
    {"neun", {PieceKind::number, 9}},
    {"acht", {PieceKind::number, 8}},
    {"fünf", {PieceKind::number, 5}},
    {"vier", {PieceKind::number, 4}},
    {"drei", {PieceKind::number, 3}},
    {"zwei", {PieceKind::number, 2}},
    {"sechs", {PieceKind::number, 6}},
    {"zehn", {PieceKind::number, 10}},
    {"null", {PieceKind::number, 0}},
};

// A whole word that the splitter passes on unchanged, with its meaning for the
// parser ("minus" passes but is no number word).
enum class WholeWord { piece, minus, other };

// The three word tables and "und" in one index, so a word costs one lookup.
const WordMap<Piece>& whole_word_index() {
  static const WordMap<Piece> index = [] {
    WordMap<Piece> m;
    for (const auto& [word, value] : ITN_DE_UNITS()) m.emplace(word, Piece{PieceKind::number, static_cast<Int128>(value)});
    for (const auto& [word, value] : ITN_DE_TENS()) m.emplace(word, Piece{PieceKind::number, static_cast<Int128>(value)});
    for (const auto& [word, value] : ITN_DE_SCALES()) m.emplace(word, Piece{PieceKind::scale, static_cast<Int128>(value)});
    m.emplace("und", Piece{PieceKind::und, 0});
    return m;
  }();
  return index;
}

WholeWord whole_word(std::string_view word, Piece& piece) {
  const auto& index = whole_word_index();
  if (auto it = index.find(word); it != index.end()) {
    piece = it->second;
    return WholeWord::piece;
  }
  if (word == "minus") return WholeWord::minus;
  return WholeWord::other;
}

// Cuts a written-together number from the left into morphemes, calling
// `emit(text, piece)` for each; false (after some calls) when the word cannot
// be cut whole.
template <typename Emit>
bool cut_word(std::string_view word, Emit&& emit) {
  std::string_view rest = word;
  while (!rest.empty()) {
    if (rest.size() < 3) return false;
    const Morpheme* found = nullptr;
    for (const Morpheme& m : kMorphemes) {
      if (rest.starts_with(m.text)) {
        found = &m;
        break;
      }
    }
    if (!found) return false;
    emit(found->text, found->piece);
    rest.remove_prefix(found->text.size());
  }
  return true;
}

// Running value of a number phrase, fed piece by piece.
class Accumulator {
 public:
  // False when a product or sum leaves the 128-bit range.
  bool add(const Piece& piece) {
    switch (piece.kind) {
      case PieceKind::number:
        return !__builtin_add_overflow(current_, piece.value, &current_);
      case PieceKind::scale:
        if (piece.value == 100) {
          if (current_ == 0) {
            current_ = 100;
            return true;
          }
          return !__builtin_mul_overflow(current_, Int128{100}, &current_);
        }
        if (piece.value == 1000) {
          Int128 group;
          if (__builtin_mul_overflow(current_ == 0 ? Int128{1} : current_, Int128{1000}, &group)) return false;
          if (__builtin_add_overflow(thousands_, group, &thousands_)) return false;
          current_ = 0;
          return true;
        }
        {
          Int128 pending;
          if (__builtin_add_overflow(current_, thousands_, &pending)) return false;
          Int128 group;
          if (__builtin_mul_overflow(pending == 0 ? Int128{1} : pending, piece.value, &group)) return false;
          if (__builtin_add_overflow(total_, group, &total_)) return false;
          thousands_ = 0;
          current_ = 0;
          return true;
        }
      case PieceKind::und:
        return true;
    }
    return false;
  }

  std::optional<Int128> value() const {
    Int128 sum;
    if (__builtin_add_overflow(total_, thousands_, &sum)) return std::nullopt;
    if (__builtin_add_overflow(sum, current_, &sum)) return std::nullopt;
    return sum;
  }

 private:
  Int128 total_ = 0;
  Int128 thousands_ = 0;
  Int128 current_ = 0;
};

}  // namespace

const std::vector<std::string>& ITN_DE_KEPT_DIGIT_WORDS() { return itn_de_digit_words(); }

std::string itn_de_split_compounds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  de::WordCursor words(text, true);
  std::string_view word;
  while (words.next(word)) {
    if (!out.empty()) out.push_back(' ');
    Piece piece;
    if (whole_word(word, piece) != WholeWord::other) {
      out += word;
      continue;
    }
    std::string cut;
    bool whole = cut_word(word, [&](std::string_view part, const Piece&) {
      if (!cut.empty()) cut.push_back(' ');
      cut += part;
    });
    out += whole ? cut : std::string(word);
  }
  return out;
}

namespace {

// Whether a word of two bytes or more may be read as a number at all: its
// first two bytes begin a word of the index or a morpheme. Words that fail
// here would fail both the lookup and the cut.
bool may_start_number(std::string_view word) {
  static const std::vector<bool> heads = [] {
    std::vector<bool> h(1 << 16);
    auto add = [&](std::string_view w) {
      if (w.size() >= 2) h[static_cast<unsigned char>(w[0]) << 8 | static_cast<unsigned char>(w[1])] = true;
    };
    for (const auto& entry : whole_word_index()) add(entry.first);
    for (const Morpheme& m : kMorphemes) add(m.text);
    return h;
  }();
  return word.size() < 2 || heads[static_cast<unsigned char>(word[0]) << 8 | static_cast<unsigned char>(word[1])];
}

std::optional<__int128> parse(std::string_view text, bool screen_fast) {
  // Streams the pieces of the split text. " und " between two pieces is
  // dropped; an "und" at either end or next to another "und" is kept by that
  // rule and, being no number word, fails the phrase.
  Accumulator acc;
  std::size_t count = 0;  // pieces other than "und"
  Piece first{PieceKind::und, 0};
  bool after_und = false;
  bool ok = true;
  auto feed = [&](const Piece& piece) {
    if (!ok) return;
    if (piece.kind == PieceKind::und) {
      if (count == 0 || after_und) ok = false;
      after_und = true;
      return;
    }
    after_und = false;
    if (++count == 1) first = piece;
    if (!acc.add(piece)) ok = false;
  };
  de::WordCursor words(text, true);
  std::string_view word;
  while (words.next(word)) {
    if (screen_fast && !may_start_number(word)) return std::nullopt;
    Piece piece;
    switch (whole_word(word, piece)) {
      case WholeWord::piece:
        feed(piece);
        break;
      case WholeWord::minus:
        return std::nullopt;
      case WholeWord::other:
        if (!cut_word(word, [&](std::string_view, const Piece& p) { feed(p); })) return std::nullopt;
        break;
    }
    if (!ok) return std::nullopt;
  }
  if (after_und || count == 0) return std::nullopt;
  if (count == 1) {
    // A lone scale word is no number; a lone "null" gives nothing either.
    if (first.kind != PieceKind::number || first.value == 0) return std::nullopt;
    return first.value;
  }
  auto value = acc.value();
  if (!value || *value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<__int128> itn_de_cardinal_parse(std::string_view text) { return parse(text, true); }

std::optional<__int128> itn_de_cardinal_parse_reference(std::string_view text) { return parse(text, false); }

namespace {

std::optional<std::string> cardinal_tag(std::string_view span, bool screen_fast) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  if (t.empty()) return std::nullopt;
  for (const std::string& kept : ITN_DE_KEPT_DIGIT_WORDS()) {
    if (t == kept) return std::string(t);
  }
  // The parser below reads every word of the text but a leading "minus", which
  // passes this screen: a first word no number word begins like fails it.
  if (screen_fast && !de::first_word_may_start_number(t)) return std::nullopt;
  if (de::contains(t, " ")) {
    static constexpr std::string_view kMarkerWords[] = {
        "hundert", "tausend", "million", "millionen", "milliarde", "milliarden", "billion",
        "billionen", "billiarde", "billiarden", "trillion", "trillionen", "und", "minus"};
    static constexpr std::string_view kMarkerParts[] = {"hundert", "tausend", "million", "milliard",
                                                        "billion", "billiard", "trillion", "und"};
    bool marked = false;
    de::WordCursor words(t);
    std::string_view word;
    while (words.next(word)) {
      for (std::string_view m : kMarkerWords) marked = marked || word == m;
      if (word.size() >= 10) {
        for (std::string_view m : kMarkerParts) marked = marked || de::contains(word, m);
      }
      if (marked) break;
    }
    if (!marked) return std::nullopt;
  }
  bool negative = false;
  if (t.size() > 5 && t.starts_with("minus ")) {
    negative = true;
    t.remove_prefix(6);
  }
  auto value = screen_fast ? itn_de_cardinal_parse(t) : itn_de_cardinal_parse_reference(t);
  if (!value) return std::nullopt;
  return de::to_decimal(negative ? -*value : *value);
}

}  // namespace

std::optional<std::string> itn_de_cardinal_tag(std::string_view span) { return cardinal_tag(span, true); }

std::optional<std::string> itn_de_cardinal_tag_reference(std::string_view span) { return cardinal_tag(span, false); }

namespace de {

bool has_large_scale_group(std::string_view text) {
  bool found = false;
  auto check = [&](const Piece& piece) {
    found = found || (piece.kind == PieceKind::scale && piece.value >= kMillion);
  };
  de::WordCursor words(text, true);
  std::string_view word;
  while (words.next(word)) {
    Piece piece;
    if (whole_word(word, piece) == WholeWord::piece) {
      check(piece);
    } else {
      // A word that cannot be cut whole is passed on uncut: only whole cuts count.
      bool large = false;
      bool whole = cut_word(word, [&](std::string_view, const Piece& p) {
        large = large || (p.kind == PieceKind::scale && p.value >= kMillion);
      });
      found = found || (whole && large);
    }
  }
  return found;
}

bool first_word_may_start_number(std::string_view text) {
  // Most texts begin with two bytes that are plainly the first two of their
  // first word: a printable ASCII byte other than a hyphen, then another or
  // the lead byte 0xC3 of ä, ö, ü and ß, which begins no white space.
  if (text.size() >= 2) {
    auto plain = [](unsigned char c) { return c > ' ' && c < 0x7F && c != '-'; };
    const auto a = static_cast<unsigned char>(text[0]);
    const auto b = static_cast<unsigned char>(text[1]);
    if (plain(a) && (plain(b) || b == 0xC3)) return may_start_number(text.substr(0, 2));
  }
  return first_word_may_start_number_reference(text);
}

bool first_word_may_start_number_reference(std::string_view text) {
  std::string_view first;
  return !de::WordCursor(text, true).next(first) || may_start_number(first);
}

std::optional<__int128> amount_value(std::string_view text) {
  if (auto value = itn_de_cardinal_parse(text)) return value;
  std::string_view word = trim(text);
  if (word == "hundert") return 100;
  if (word == "tausend") return 1000;
  return std::nullopt;
}

}  // namespace de

}  // namespace txnorm
