#include "textnorm/src/itn/en/Time.h"

#include <unordered_set>
#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using en::Int128;

constexpr std::string_view kZonesSpelled[] = {"g m t", "e s t", "p s t", "c s t", "m s t"};
constexpr std::string_view kZonesCompact[] = {"gmt", "est", "pst", "cst", "mst"};

constexpr std::string_view kHourWords[] = {"one", "two",   "three", "four",   "five",  "six",
                                           "seven", "eight", "nine", "ten", "eleven", "twelve"};
constexpr std::string_view kTensWords[] = {"twenty", "thirty", "forty", "fifty"};
constexpr std::string_view kDigitWords[] = {"one", "two", "three", "four", "five",
                                            "six", "seven", "eight", "nine"};

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&list)[N]) {
  for (std::string_view w : list) {
    if (w == word) return true;
  }
  return false;
}

std::optional<int> hour_word(std::string_view word) {
  for (int i = 0; i < 12; ++i) {
    if (kHourWords[i] == word) return i + 1;
  }
  return std::nullopt;
}

// Removes every leading repetition of `prefix`.
std::string_view strip_leading(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

std::string_view strip_trailing(std::string_view text, std::string_view suffix) {
  while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

// The hour before a time "to" it: one less, and 12 before one o'clock.
Int128 hour_before(Int128 h) { return h == 1 ? 12 : h - 1; }

struct Parsed {
  std::string text;       // lower case, zone and period removed
  std::string_view span;  // the trimmed span as written
  std::string period;
  std::string zone;
};

// Hour-only forms and the "to" forms; nothing when none applies.
std::optional<std::string> phrase_forms(const Parsed& p) {
  const std::string_view text = p.text;
  auto format = [&](Int128 h, Int128 m) { return itn_en_time_format(h, m, p.period, p.zone); };

  if (text.size() >= 13 && text.starts_with("quarter past ")) {
    if (auto h = itn_en_cardinal_parse(strip_leading(text, "quarter past "))) return format(*h, 15);
  }
  if (text.size() >= 10 && text.starts_with("half past ")) {
    if (auto h = itn_en_cardinal_parse(strip_leading(text, "half past "))) return format(*h, 30);
  }
  if (text.ends_with(" o'clock") || text.ends_with(" oclock")) {
    std::string_view rest = strip_trailing(strip_trailing(text, " o'clock"), " oclock");
    if (auto h = itn_en_cardinal_parse(rest)) return format(*h, 0);
  }

  // "to" forms. An hour below one, or a count of minutes outside 1 to 59,
  // has no clock time before it: such spans are refused.
  if (text.size() >= 11 && text.starts_with("quarter to ")) {
    auto h = itn_en_cardinal_parse(strip_leading(text, "quarter to "));
    if (!h) return std::nullopt;
    if (*h < 1) return std::nullopt;
    return format(hour_before(*h), 45);
  }
  if (!en::contains(text, " to ")) return std::nullopt;
  std::vector<std::string_view> pieces = en::split_at_every(text, " to ");
  if (pieces.size() != 2) return std::nullopt;
  std::string_view minutes_text = pieces[0];
  for (std::string_view suffix : {" min", " mins", " minute", " minutes"}) {
    minutes_text = strip_trailing(minutes_text, suffix);
  }
  auto h = itn_en_cardinal_parse(pieces[1]);
  if (!h) return std::nullopt;
  if (auto m = itn_en_cardinal_parse(minutes_text)) {
    if (*h < 1 || *m < 1 || *m > 59) return std::nullopt;
    return format(hour_before(*h), 60 - *m);
  }
  // "see you at ten to seven p m": the words before the minute count are
  // kept as spoken, when a period or zone marks the span as a time.
  if (p.period.empty() && p.zone.empty()) return std::nullopt;
  std::vector<std::string_view> words = en::split_words(minutes_text);
  if (words.size() < 2) return std::nullopt;
  auto m = itn_en_cardinal_parse(words.back());
  if (!m || *h < 1 || *h > 24 || *m < 1 || *m > 59) return std::nullopt;
  std::vector<std::string_view> spoken = en::split_words(p.span);
  if (spoken.size() < words.size() - 1) return std::nullopt;
  return en::join_words(spoken, 0, words.size() - 1) + " " + format(hour_before(*h), 60 - *m);
}

// "seven thirty", "ten oh five", "seven fifty nine", "seven p m".
std::optional<std::string> word_forms(const Parsed& p) {
  const bool marked = !p.period.empty() || !p.zone.empty();
  std::vector<std::string_view> words = en::split_words(p.text);
  if (words.empty()) return std::nullopt;
  if (words.size() == 1) {
    if (!marked) return std::nullopt;
    auto h = itn_en_cardinal_parse(words[0]);
    if (!h || *h < 1 || *h > 24) return std::nullopt;
    return itn_en_time_format(*h, 0, p.period, p.zone);
  }
  std::optional<int> hour = hour_word(words[0]);
  if (!hour) return std::nullopt;
  std::optional<Int128> minute;
  if (words.size() == 2) {
    minute = itn_en_cardinal_parse(words[1]);
    if (minute && *minute >= 60) minute.reset();
  } else if (words.size() == 3 && (words[1] == "o" || words[1] == "oh")) {
    minute = itn_en_cardinal_parse(words[2]);
    if (minute && *minute >= 10) minute.reset();
  } else if (words.size() == 3 && one_of(words[1], kTensWords) && one_of(words[2], kDigitWords)) {
    minute = itn_en_cardinal_parse(std::string(words[1]) + " " + std::string(words[2]));
    if (minute && *minute > 59) minute.reset();
  }
  if (!minute) return std::nullopt;
  // "ten thirty" alone reads better as a number than as a time.
  if (!marked && *hour >= 10 && *minute >= 10) return std::nullopt;
  return itn_en_time_format(*hour, *minute, p.period, p.zone);
}

// Quick test of the words a time can be made of.
bool could_be_time(std::string_view ascii_span) {
  thread_local en::PrefixMissMemo no_to;
  if (!no_to.covers(ascii_span)) {
    if (en::LowerAscii(ascii_span).contains(" to ")) return true;
    no_to.remember(ascii_span);
  }
  // Without "to", only number words, day periods, zones and the words of the
  // "past" and "o'clock" forms; a zone may be glued to the last word.
  static const std::unordered_set<std::string_view> kTimeWords = {
      "quarter", "half", "past", "o'clock", "oclock", "a", "am", "p", "pm", "m", "in", "the", "morning",
      "afternoon", "evening", "g", "t", "e", "s", "c", "gmt", "est", "pst", "cst", "mst"};
  const char* end = ascii_span.data() + ascii_span.size();
  return en::for_each_ascii_word(ascii_span, [&](std::string_view raw, std::string_view w) {
    if (itn_en_is_number_word(w) || kTimeWords.contains(w)) return true;
    if (raw.data() + raw.size() != end) return false;
    for (std::string_view zone : kZonesCompact) {
      if (w.ends_with(zone)) return true;
    }
    return false;
  });
}

}  // namespace

std::string itn_en_time_format(__int128 hour, __int128 minute, std::string_view period,
                               std::string_view zone) {
  std::string out = en::to_decimal_pad2(hour) + ":" + en::to_decimal_pad2(minute);
  if (!period.empty()) {
    out += ' ';
    out += period;
  }
  if (!zone.empty()) {
    out += ' ';
    out += zone;
  }
  return out;
}

std::optional<std::string> itn_en_time_tag(std::string_view span) {
  if (en::is_ascii(span) && !could_be_time(en::trim(span))) return std::nullopt;
  Parsed p;
  p.span = en::trim(span);
  std::string lowered = lower_full(p.span);
  std::string_view text = lowered;
  // The span as written, shortened with the text so that a period can be
  // read in its spoken case.
  std::string_view written = p.span;
  const bool same_bytes = lowered.size() == p.span.size();

  // Time zone: the first form that ends the text, with no space needed before it.
  auto zone_match = [&]() -> std::string_view {
    if (text.size() >= 5) {
      for (std::size_t i = 0; i < 5; ++i) {
        if (text.ends_with(kZonesSpelled[i])) return kZonesSpelled[i];
        if (text.ends_with(kZonesCompact[i])) return kZonesCompact[i];
      }
    } else if (text.size() >= 3) {
      for (std::string_view z : kZonesCompact) {
        if (text.ends_with(z)) return z;
      }
    }
    return {};
  };
  if (std::string_view zone = zone_match(); !zone.empty()) {
    std::string_view spoken = same_bytes ? written.substr(written.size() - zone.size()) : zone;
    for (char c : spoken) {
      if (c != ' ') p.zone.push_back(c);
    }
    text = en::trim(text.substr(0, text.size() - zone.size()));
    if (same_bytes) written = en::trim(written.substr(0, written.size() - zone.size()));
  }

  // Day period.
  struct PeriodRow {
    std::string_view phrase;
    std::string_view fixed;  // written period for the "in the" rows
  };
  static constexpr PeriodRow kPeriods[] = {
      {" a m", ""}, {" am", ""}, {" p m", ""}, {" pm", ""},
      {" in the morning", "a.m."}, {" in the afternoon", "p.m."}, {" in the evening", "p.m."},
  };
  for (const PeriodRow& row : kPeriods) {
    if (!text.ends_with(row.phrase)) continue;
    if (!row.fixed.empty()) {
      p.period = row.fixed;
    } else {
      std::string_view spoken = same_bytes && written.size() >= row.phrase.size()
                                    ? written.substr(written.size() - row.phrase.size())
                                    : row.phrase;
      bool has_small = false;
      for (char c : spoken) has_small = has_small || (c >= 'a' && c <= 'z');
      bool morning = en::contains(row.phrase, "a");
      p.period = has_small ? (morning ? "a.m." : "p.m.") : (morning ? "A.M." : "P.M.");
    }
    text = en::trim(text.substr(0, text.size() - row.phrase.size()));
    break;
  }
  p.text = std::string(text);

  // Only the "to" forms, "o'clock", "quarter", "half", a lone marked word and
  // an hour word can start a time.
  if (en::contains(text, " ") && !en::contains(text, " to ") && !text.ends_with("clock")) {
    std::string_view first = text.substr(0, text.find(' '));
    if (!hour_word(first) && first != "quarter" && first != "half") return std::nullopt;
  }

  if (auto t = phrase_forms(p)) return t;
  return word_forms(p);
}

}  // namespace txnorm
