// The neighbourhood of a run of number words: clock phrases, time markers,
// shared scales, a year after "<Month> of" and blocking words after the run.
#include "processing/internal/NumberWords.h"

#include "text/Unicode.h"

namespace zorel::numberwords {

bool Tokens::isFollowedByBlockingWord(std::size_t runEndWord) const {
  auto next = nextWordIndex(runEndWord);
  if (!next) return false;
  return contains(tables().blockingWords, norm(*next)) || contains(tables().pointWords, norm(*next));
}

// anyCase off: a time marker (upper-case AM/PM, zones, a.m./p.m.); on: any
// meridiem, in any letter case.
bool Tokens::isFollowedByTimeMarker(std::size_t k, bool anyCase) const {
  if (k + 2 >= t.size() || !isWhitespaceOnly(k + 1, true)) return false;
  const std::string& h = norm(k + 2);
  const bool meridiem = h == "am" || h == "pm";
  if (anyCase) {
    if (meridiem) return true;
  } else if (contains(tables().timeMarkers, h)) {
    if (!meridiem) return true;
    if (text::uppercased(t[k + 2].text) == t[k + 2].text) return true;
  }
  if (h == "a" || h == "p") return k + 4 < t.size() && t[k + 3].text == "." && norm(k + 4) == "m";
  return false;
}

bool Tokens::sharesScaleWithNeighbour(const Run& run) const {
  bool hasScale = false;
  for (const auto& w : run.words)
    if (isScaleOrHundred(w)) hasScale = true;
  const std::size_t endWord = run.indices.back();
  const std::size_t startWord = run.indices.front();
  if (!hasScale) {
    auto c = nextWordIndex(endWord);
    if (!c || (norm(*c) != "to" && norm(*c) != "or")) return false;
    auto s = nextWordIndex(*c);
    if (!s) return false;
    auto other = collectRun(*s, SIZE_MAX);
    if (!other || !isUnitTeenOrTens(other->words.front())) return false;
    for (const auto& w : other->words)
      if (isScaleOrHundred(w)) return true;
    return false;
  }
  if (!isUnitTeenOrTens(run.words.front())) return false;
  auto c = previousWordIndex(startWord);
  if (!c || (norm(*c) != "to" && norm(*c) != "or")) return false;
  auto before = previousWordIndex(*c);
  return before && isUnitTeenOrTens(norm(*before));
}

bool Tokens::isClockPhrase(const Run& run, const std::optional<std::string>& precedingWord) const {
  const Tables& tb = tables();
  const std::size_t endWord = run.indices.back();
  const std::size_t startWord = run.indices.front();
  auto isMeasureAfter = [&](std::size_t k) {
    auto w = wordAfter(k);
    return w && contains(tb.measureWords, *w);
  };
  // The run as the minutes: "ten past five", "twenty five to four".
  if (auto m = strictCardinalValue(run.words); m && *m >= 1 && *m <= 59) {
    auto c = nextWordIndex(endWord);
    auto hourIndex = c ? nextWordIndex(*c) : std::nullopt;
    if (c && hourIndex) {
      auto h = strictCardinalValue({norm(*hourIndex)});
      if (h && *h >= 1 && *h <= 12 && !isMeasureAfter(*hourIndex)) {
        if (norm(*c) == "past") return true;
        if (norm(*c) == "to") {
          if (precedingWord && contains(tb.clockPrepositions, *precedingWord)) return true;
          if ((*m == 5 || *m == 10 || *m == 20 || *m == 25) && *h < *m) return true;
        }
      }
    }
  }
  // The run as the hour: "quarter to three", "ten past five".
  if (run.words.size() != 1) return false;
  auto h = strictCardinalValue(run.words);
  if (!h || *h < 1 || *h > 12) return false;
  auto p = previousWordIndex(startWord);
  auto q = p ? previousWordIndex(*p) : std::nullopt;
  if (!p || !q) return false;
  const std::string& c = norm(*p);
  const std::string& w = norm(*q);
  if (w == "quarter" || w == "half") {
    if (c != "past" && c != "to") return false;
    return !isMeasureAfter(startWord);
  }
  std::optional<std::int64_t> minutes;
  std::size_t minutesFirst = *q;
  if (*q >= 2 && isSoftSeparator(*q - 1) && t[*q - 2].isWord) {
    minutes = strictCardinalValue({norm(*q - 2), w});
    if (minutes) minutesFirst = *q - 2;
  }
  if (!minutes) minutes = strictCardinalValue({w});
  if (!minutes || *minutes < 1 || *minutes > 59) return false;
  if (isMeasureAfter(startWord)) return false;
  if (c == "past") return true;
  if (c != "to") return false;
  auto beforeMinutes = previousWordIndex(minutesFirst);
  if (beforeMinutes && contains(tb.clockPrepositions, norm(*beforeMinutes))) return true;
  if (*minutes > 25) return false;
  return (*minutes == 5 || *minutes == 10 || *minutes == 20 || *minutes == 25) && *h < *minutes;
}

RunContext Tokens::runContext(const Run& run) const {
  RunContext ctx;
  const std::size_t startWord = run.indices.front();
  const std::size_t endWord = run.indices.back();
  auto prev = previousWordIndex(startWord);
  if (prev) ctx.precedingWord = norm(*prev);
  ctx.followingWord = wordAfter(endWord);
  ctx.isFollowedByBlockingWord = isFollowedByBlockingWord(endWord);
  ctx.isFollowedByTimeMarker = isFollowedByTimeMarker(endWord, false);
  ctx.isFollowedByLowercaseMeridiem =
      (ctx.followingWord == "am" || ctx.followingWord == "pm") && !ctx.isFollowedByTimeMarker;
  ctx.isFollowedByMeridiem = isFollowedByTimeMarker(endWord, true);
  if (prev && ctx.precedingWord == "of") {
    auto month = previousWordIndex(*prev);
    ctx.followsMonthOf = month && isMonthWord(*month);
  }
  ctx.sharesScaleWithNeighbour = sharesScaleWithNeighbour(run);
  ctx.isClockPhrase = isClockPhrase(run, ctx.precedingWord);
  return ctx;
}

}  // namespace zorel::numberwords
