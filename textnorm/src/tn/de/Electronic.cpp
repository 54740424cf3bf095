#include "textnorm/src/tn/de/Electronic.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/SpellPieces.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken DE_ELECTRONIC_SYMBOLS[] = {
    {":", "doppelpunkt"}, {"_", "unterstrich"}, {"~", "tilde"}, {"-", "bindestrich"}, {"/", "schraegstrich"}};

constexpr std::string_view kHttpsSpoken = "h t t p s doppelpunkt schraegstrich schraegstrich";
constexpr std::string_view kHttpSpoken = "h t t p doppelpunkt schraegstrich schraegstrich";

bool is_group_end(char c) { return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.'; }

// Whether the text begins with the ASCII prefix, letters in any case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string tn_de_spell_piece(std::string_view piece) {
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  for (std::size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (const WrittenSpoken* symbol = written_at(DE_ELECTRONIC_SYMBOLS, piece, i)) {
      add(symbol->spoken);
    } else if (is_ascii_letter(c)) {
      char lower = static_cast<char>(c | 0x20);
      add(std::string_view(&lower, 1));
    } else if (auto word = tn_digit_word(Language::de, static_cast<unsigned char>(c))) {
      add(*word);
    }
    // Anything else, non-ASCII bytes included, is not spoken.
  }
  return out;
}

std::vector<std::string> tn_de_spell_pieces(const std::vector<std::string_view>& pieces) {
  return spell_pieces(pieces, &tn_de_spell_piece);
}

std::string tn_de_spell_address(std::string_view text) { return spell_dotted(text, &tn_de_spell_piece, " punkt "); }

std::optional<std::string> tn_de_electronic_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (std::size_t at = t.find('@'); at != std::string_view::npos) {
    std::string_view local = t.substr(0, at), domain = t.substr(at + 1);
    if (local.empty() || domain.empty()) return std::nullopt;
    return concat({tn_de_spell_address(local), " at ", tn_de_spell_address(domain)});
  }
  // The prefixes are ASCII, so comparing the bytes without regard to letter
  // case is the same test as on the lower-cased text, and the cut after them
  // falls after ASCII characters.
  std::string out;
  std::string_view rest = t;
  if (starts_with_ascii_ci(t, "https://")) {
    out = kHttpsSpoken;
    rest = t.substr(8);
  } else if (starts_with_ascii_ci(t, "http://")) {
    out = kHttpSpoken;
    rest = t.substr(7);
  } else if (!starts_with_ascii_ci(t, "www.")) {
    return std::nullopt;
  }
  if (!out.empty() && !rest.empty()) out += ' ';
  out += tn_de_spell_address(rest);
  return out;
}

std::vector<std::string> tn_de_phone_groups(std::string_view text) {
  std::vector<std::string> groups;
  std::string current;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      current.push_back(c);
    } else if (is_group_end(c) && !current.empty()) {
      groups.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) groups.push_back(std::move(current));
  return groups;
}

std::optional<std::string> tn_de_telephone_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::size_t digits = 0;
  bool has_separator = false;
  for (char c : t) {
    if (is_ascii_digit(c)) {
      ++digits;
    } else if (is_group_end(c)) {
      has_separator = true;
    } else if (c != '+') {
      return std::nullopt;
    }
  }
  if (digits < 7 || !has_separator) return std::nullopt;
  bool plus = t.front() == '+';
  std::vector<std::string> groups = tn_de_phone_groups(plus ? trim_start(t.substr(1)) : t);
  if (groups.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += ", ";
    if (i == 0 && plus) out += "plus ";
    out += tn_spell_digits(Language::de, groups[i]);
  }
  return out;
}

}  // namespace txnorm
