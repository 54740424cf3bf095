#include "processing/NumberWordDigitConverter.h"

#include "processing/internal/NumberWords.h"

namespace zorel {
namespace {

using namespace numberwords;

Outcome keep(std::size_t end, bool frozen) {
  Outcome o;
  o.kind = frozen ? Outcome::Kind::keepFrozen : Outcome::Kind::keep;
  o.end = end;
  return o;
}

Outcome generalPath(const Tokens& t, std::size_t i) {
  auto run = t.collectRun(i, SIZE_MAX);
  if (!run) return Outcome{};
  auto prev = t.previousWordIndex(i);
  if (run->compoundBeforeHyphen || (prev && contains(tables().pointWords, t.norm(*prev)))) return keep(run->end, true);
  const RunContext ctx = t.runContext(*run);
  const auto items = chunkRun(run->words);
  const auto segments = segmentRun(run->words, items, ctx);
  bool anyReplacement = false, anyProtected = false;
  for (const auto& s : segments) {
    anyReplacement = anyReplacement || s.replacement.has_value();
    anyProtected = anyProtected || s.isProtected;
  }
  if (!anyReplacement) return keep(run->end, anyProtected);
  Outcome o;
  o.kind = Outcome::Kind::pieces;
  o.end = run->end;
  o.pieces = t.buildPieces(segments, run->indices);
  return o;
}

Outcome ruleSequence(const Tokens& t, std::size_t i) {
  if (!t.t[i].isWord) return Outcome{};
  if (auto o = slashDateRule(t, i)) return *o;
  if (auto o = ordinalDayRule(t, i)) return *o;
  auto prev = t.previousWordIndex(i);
  const bool afterMonth = prev && t.isMonthWord(*prev);
  if (afterMonth) {
    if (auto o = spokenYearRule(t, i)) return *o;
    if (auto o = monthDayRule(t, i)) return *o;
  }
  if (auto o = decimalRule(t, i)) return *o;
  if (auto o = articleNumberRule(t, i)) return *o;
  // A year after a day ("May fifth, nineteen ninety"); after a month the year
  // rule has already been tried above.
  if (!afterMonth) {
    auto before = t.previousWordAcrossCommas(i);
    if (before && isDayNumber(t.norm(*before)))
      if (auto o = spokenYearRule(t, i)) return *o;
  }
  return generalPath(t, i);
}

}  // namespace

std::string NumberWordDigitConverter::convert(std::string_view text, const std::vector<std::string>& protectedTerms) {
  if (text.empty()) return std::string(text);
  std::vector<Token> tokens = tokenize(text);
  if (tokens.empty()) return std::string(text);
  freezeProtectedTerms(tokens, protectedTerms);
  Tokens t(tokens);
  std::vector<Piece> pieces;
  pieces.reserve(tokens.size());
  std::size_t i = 0;
  while (i < tokens.size()) {
    Outcome o = ruleSequence(t, i);
    switch (o.kind) {
      case Outcome::Kind::copyOne:
        pieces.push_back(Piece{tokens[i].text, tokens[i].isFrozen});
        i += 1;
        break;
      case Outcome::Kind::keep:
      case Outcome::Kind::keepFrozen:
        for (std::size_t k = i; k < o.end; ++k)
          pieces.push_back(Piece{tokens[k].text, o.kind == Outcome::Kind::keepFrozen || tokens[k].isFrozen});
        i = o.end;
        break;
      case Outcome::Kind::replace:
        pieces.push_back(Piece{std::move(o.text), false});
        i = o.end;
        break;
      case Outcome::Kind::pieces:
        for (auto& p : o.pieces) pieces.push_back(std::move(p));
        i = o.end;
        break;
    }
  }
  return finalPass(pieces);
}

}  // namespace zorel
