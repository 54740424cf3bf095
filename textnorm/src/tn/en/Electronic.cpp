#include "textnorm/src/tn/en/Electronic.h"

#include <algorithm>
#include <unordered_set>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

const WordSet& EN_URL_SCHEME_WORDS() {
  static const WordSet set = {"http", "https", "www", "ftp"};
  return set;
}
const WordSet& EN_GENERIC_TLDS() {
  static const WordSet set = {"com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io"};
  return set;
}
const WordSet& EN_COUNTRY_TLDS() {
  static const WordSet set = {"de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp", "cn", "ru", "es",
                              "nl", "se", "no", "fi", "dk", "pl", "br", "in", "mx", "kr", "ch", "at",
                              "be", "pt", "gr", "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk"};
  return set;
}
const WordSet& EN_BRAND_WORDS() {
  static const WordSet set = {"rurade", "vori", "zev", "dov", "ridirur"};
  return set;
}
const WordSet& EN_FILE_EXTENSIONS() {
  static const WordSet set = {"html", "htm", "xml", "css", "json", "php", "asp", "sql"};
  return set;
}
const WordSet& EN_COMPOUND_WORDS() {
  static const WordSet set = {"drive", "sim", "early", "access",   "program", "dov",  "developer", "ridirur",
                              "vori",  "cv",  "enterprise", "services", "rurade", "zev", "pro",      "help"};
  return set;
}
// The longest word of EN_COMPOUND_WORDS: no longer prefix can match, so the
// split never tries one (the same result in work bounded by the word).
constexpr std::size_t kLongestCompound = 10;


std::string_view symbol_word(char c) {
  switch (c) {
    case '&': return "ampersand";
    case '+': return "plus";
    case '-': return "dash";
    case '_': return "underscore";
    case '~': return "tilde";
    default: return {};
  }
}

void add(std::string& out, std::string_view word) {
  if (!out.empty()) out.push_back(' ');
  out += word;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// "earlyaccess" -> {"early", "access"}: the longest known prefix at each step;
// nothing unless the whole word is covered by at least two pieces.
std::optional<std::vector<std::string_view>> compound_pieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (pos < word.size()) {
    std::size_t length = std::min(word.size() - pos, kLongestCompound);
    for (; length > 0; --length) {
      if (EN_COMPOUND_WORDS().contains(word.substr(pos, length))) break;
    }
    if (length == 0) return std::nullopt;
    pieces.push_back(word.substr(pos, length));
    pos += length;
  }
  if (pieces.size() < 2) return std::nullopt;
  return pieces;
}

std::optional<std::string> ipv4(std::string_view text) {
  std::vector<std::string_view> groups = split_on(text, '.');
  if (groups.size() != 4) return std::nullopt;
  std::vector<std::string> spoken;
  for (std::string_view group : groups) {
    if (group.empty() || group.size() > 3) return std::nullopt;
    for (char c : group) {
      if (!is_ascii_digit(c)) return std::nullopt;
    }
    std::string words;
    for (std::string_view word : tn_en_digit_words_per_char(group)) add(words, word);
    spoken.push_back(std::move(words));
  }
  return join(spoken, " dot ");
}

std::optional<std::string> slash_words(std::string_view text) {
  if (text.find('/') == std::string_view::npos || text.find('.') != std::string_view::npos ||
      text.find('@') != std::string_view::npos || ascii_iequals(text, "and/or")) {
    return std::nullopt;
  }
  std::vector<std::string_view> pieces = split_on(text, '/');
  if (pieces.size() < 2) return std::nullopt;
  std::string out;
  for (std::string_view piece : pieces) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
      if (!is_ascii_letter(c)) return std::nullopt;
    }
    if (!out.empty()) out += " slash ";
    out += ascii_lower(piece);
  }
  return out;
}

}  // namespace

std::string en_read_word(std::string_view word, bool spell, bool last) {
  std::string w = ascii_lower(word);
  if (spell && !last) {
    if (auto pieces = compound_pieces(w)) {
      std::string out;
      for (std::string_view piece : *pieces) {
        add(out, EN_BRAND_WORDS().contains(piece) ? ascii_upper(piece) : std::string(piece));
      }
      return out;
    }
  }
  if (w == "jpg") return "jpeg";
  if (EN_URL_SCHEME_WORDS().contains(w)) return ascii_upper(w);
  if (spell && EN_BRAND_WORDS().contains(w)) return ascii_upper(w);
  if (EN_COUNTRY_TLDS().contains(w)) return spell || last ? ascii_upper(w) : w;
  if (last) {
    if (EN_GENERIC_TLDS().contains(w)) return w;
    return spell ? ascii_upper(w) : w;
  }
  return w;
}

std::string en_read_token(std::string_view token, bool spell, bool last) {
  if (token.empty()) return {};
  bool letters_only = true;
  for (char c : token) letters_only = letters_only && is_ascii_letter(c);
  if (letters_only) return en_read_word(token, spell, last);
  std::string out;
  std::size_t i = 0;
  while (i < token.size()) {
    char c = token[i];
    if (is_ascii_letter(c)) {
      std::size_t end = i;
      while (end < token.size() && is_ascii_letter(token[end])) ++end;
      add(out, en_read_word(token.substr(i, end - i), spell, false));
      i = end;
      continue;
    }
    if (is_ascii_digit(c)) {
      add(out, TN_EN_DIGIT_WORDS[c - '0']);
    } else if (std::string_view word = symbol_word(c); !word.empty()) {
      add(out, word);
    }
    ++i;
  }
  return out;
}

std::string en_read_url_body(std::string_view text, bool spell) {
  std::vector<std::string> items;
  std::size_t run_start = 0;
  auto flush = [&](std::size_t end) {
    if (end > run_start) {
      // A run of dropped characters reads as nothing and adds no item.
      std::string reading = en_read_token(text.substr(run_start, end - run_start), spell, false);
      if (!reading.empty()) items.push_back(std::move(reading));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '.' && c != '/' && c != ':') continue;
    flush(i);
    items.emplace_back(c == '.' ? "dot" : c == '/' ? "slash" : "colon");
    run_start = i + 1;
  }
  flush(text.size());
  if (items.size() >= 2 && items[items.size() - 2] == "dot" &&
      EN_FILE_EXTENSIONS().contains(ascii_lower(items.back()))) {
    items.back() = ascii_upper(items.back());
  }
  return join(items, " ");
}

std::vector<std::string> tn_en_read_dotted_pieces(std::string_view text) {
  std::vector<std::string> readings;
  for (std::string_view piece : split_on(text, '.')) readings.push_back(en_read_token(piece, true, false));
  return readings;
}

std::vector<std::string> tn_en_read_host_pieces(const std::vector<std::string_view>& pieces, bool spell,
                                                std::size_t last_position) {
  std::vector<std::string> readings;
  readings.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) readings.push_back(en_read_token(pieces[i], spell, i == last_position));
  return readings;
}

std::string en_read_address(std::string_view text, bool spell) {
  std::size_t slash = text.find('/');
  std::vector<std::string_view> labels = split_on(text.substr(0, slash), '.');
  std::string host = join(tn_en_read_host_pieces(labels, spell, labels.size() - 1), " dot ");
  if (slash == std::string_view::npos) return host;
  return host + " slash " + en_read_url_body(text.substr(slash + 1), spell);
}

std::optional<std::string> en_read_email(std::string_view text) {
  std::size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view local = text.substr(0, at);
  std::string_view domain = text.substr(at + 1);
  if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
  return join(tn_en_read_dotted_pieces(local), " dot ") + " at " + en_read_address(domain, true);
}

bool en_looks_like_domain(std::string_view text) {
  std::vector<std::string_view> labels = split_on(text.substr(0, text.find('/')), '.');
  if (labels.size() < 2) return false;
  bool letter_before_last = false;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].empty()) return false;
    if (i + 1 < labels.size()) {
      for (char c : labels[i]) letter_before_last = letter_before_last || is_ascii_letter(c);
    }
  }
  std::string_view top = labels.back();
  if (top.size() < 2 || top.size() > 4) return false;
  for (char c : top) {
    if (!is_ascii_letter(c)) return false;
  }
  return letter_before_last;
}

std::optional<std::string> tn_en_electronic_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // No reading below takes a blank (the slash-joined words are letters only).
  if (text.empty() || text.find(' ') != std::string_view::npos) return std::nullopt;
  char first = text.front(), last = text.back();
  if (!(is_ascii_letter(first) || is_ascii_digit(first))) return std::nullopt;
  if (!(is_ascii_letter(last) || is_ascii_digit(last) || last == '/')) return std::nullopt;
  if (auto words = slash_words(text)) return words;
  if (has_white_space(text)) return std::nullopt;
  if (auto address = ipv4(text)) return address;
  if (text.find('@') != std::string_view::npos) return en_read_email(text);
  std::string lower = ascii_lower(text);
  struct Scheme {
    std::string_view written;
    std::string_view spoken;
  };
  static constexpr Scheme kSchemes[] = {{"https", "HTTPS"}, {"http", "HTTP"}, {"ftp", "FTP"}, {"file", "file"}};
  for (const Scheme& scheme : kSchemes) {
    if (lower.size() > scheme.written.size() && lower.compare(0, scheme.written.size(), scheme.written) == 0 &&
        lower[scheme.written.size()] == ':') {
      return std::string(scheme.spoken) + " " + en_read_url_body(text.substr(scheme.written.size()), true);
    }
  }
  if (lower.rfind("www.", 0) == 0) return en_read_url_body(text, true);
  if (en_looks_like_domain(text)) return en_read_address(text, false);
  return std::nullopt;
}

}  // namespace txnorm
