// Shared pieces of the number-word converter: tokens, word tables, the
// cardinal grammar and the neighbourhood queries every rule stage uses.
// Internal to processing/. Pure data and functions; the tables are built once
// (thread-safe static initialisation) and only read afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zorel::numberwords {

struct Token {
  std::string text;
  bool isWord = false;
  bool isFrozen = false;
  std::string norm;  // normalised word: ASCII apostrophes trimmed, lower-cased
};

struct Piece {
  std::string text;
  bool isFrozen = false;
};

struct CardinalChunk {
  std::size_t start = 0;
  std::size_t count = 0;
  std::int64_t value = 0;
  bool isOh = false;
};

struct RunItem {
  bool isNumber = false;
  CardinalChunk chunk;     // when isNumber
  std::size_t word = 0;    // run index, when not isNumber
};

struct RunSegment {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  std::optional<std::string> replacement;
  bool joinsAsListItem = false;
  bool isProtected = false;
};

struct RunContext {
  std::optional<std::string> precedingWord;
  std::optional<std::string> followingWord;
  bool isFollowedByBlockingWord = false;
  bool isFollowedByTimeMarker = false;
  bool isFollowedByLowercaseMeridiem = false;
  bool isFollowedByMeridiem = false;
  bool followsMonthOf = false;
  bool sharesScaleWithNeighbour = false;
  bool isClockPhrase = false;
};

struct Run {
  std::vector<std::string> words;
  std::vector<std::size_t> indices;  // token index of each word
  std::size_t end = 0;               // token index after the last word
  bool compoundBeforeHyphen = false;
};

enum class Kind { none, unit, teen, tens, hundred, scale, andWord };

// Word tables looked up by string_view without building a string.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;
template <class V>
using WordMap = std::unordered_map<std::string, V, WordHash, std::equal_to<>>;

struct Tables {
  WordMap<std::int64_t> unitWords, teenWords, tensWords, scaleWords, ordinalWords;
  WordMap<std::string> digitWords;
  WordSet pointWords, blockingWords, functionWords, yearMarkers, yearPrepositions,
      timePrepositions, timeMarkers, clockPrepositions, monthWords, ambiguousMonthWords, measureWords,
      connectorWords;
  WordSet numberOrDigitWords;  // every number word (with "and" and "hundred") and every digit word
  WordSet dayNumberWords;      // the words isDayNumber accepts
};
const Tables& tables();

bool contains(const WordSet& set, std::string_view w);
std::optional<std::int64_t> lookup(const WordMap<std::int64_t>& map, std::string_view w);

struct Classified {
  Kind kind = Kind::none;
  std::int64_t value = 0;
};
// Every number word with its kind and value, for one lookup per word.
const WordMap<Classified>& kinds();
Classified classify(std::string_view word);
bool isNumberWord(std::string_view word);
bool isDigitWord(std::string_view word);
bool isNumberOrDigitWord(std::string_view word);
bool isScaleOrHundred(std::string_view word);
bool isUnitTeenOrTens(std::string_view word);

// The normalised word of a text: ASCII apostrophes trimmed, then lower-cased.
std::string normalizedWord(std::string_view text);
std::vector<Token> tokenize(std::string_view text);
bool isHyphenCharacter(char32_t c);

// Cardinal grammar over normalised words.
class Grammar {
 public:
  enum class State { start, afterUnit, afterTeen, afterTens, afterHundred, afterScale, afterAnd };
  bool feed(std::string_view word);
  std::int64_t value() const { return total_ + group_; }
  State state() const { return state_; }

 private:
  State state_ = State::start;
  std::int64_t total_ = 0, group_ = 0, lastScale_ = 0;
  bool hundredUsed_ = false, zeroSeen_ = false;
};
std::optional<std::int64_t> strictCardinalValue(const std::vector<std::string>& words, std::size_t from = 0,
                                                std::size_t to = SIZE_MAX);

// Reads a token's text as a decimal integer (ASCII digits only, fits int64).
std::optional<std::int64_t> readsAsNumber(std::string_view text);

// Queries over one call's token array.
class Tokens {
 public:
  explicit Tokens(std::vector<Token>& t) : t(t) {}
  std::vector<Token>& t;

  std::size_t size() const { return t.size(); }
  bool isSoftSeparator(std::size_t k) const;
  bool isWhitespaceOnly(std::size_t k, bool allowLineBreaks) const;
  std::optional<std::size_t> nextWordIndex(std::size_t i) const;
  std::optional<std::size_t> previousWordIndex(std::size_t i) const;
  std::optional<std::string> wordAfter(std::size_t k) const;
  std::optional<std::size_t> wordsEndIndex(std::size_t start, std::size_t n) const;
  std::optional<std::size_t> previousWordAcrossCommas(std::size_t i) const;
  bool isMonthWord(std::size_t k) const;
  const std::string& norm(std::size_t k) const { return t[k].norm; }

  std::optional<Run> collectRun(std::size_t start, std::size_t maxWords) const;
  RunContext runContext(const Run& run) const;
  bool isClockPhrase(const Run& run, const std::optional<std::string>& precedingWord) const;
  bool sharesScaleWithNeighbour(const Run& run) const;
  bool isFollowedByTimeMarker(std::size_t k, bool anyCase) const;
  bool isFollowedByBlockingWord(std::size_t runEndWord) const;
  std::vector<Piece> buildPieces(const std::vector<RunSegment>& segments, const std::vector<std::size_t>& indices) const;
};

std::vector<RunItem> chunkRun(const std::vector<std::string>& words);
std::vector<RunSegment> segmentRun(const std::vector<std::string>& words, const std::vector<RunItem>& items,
                                   const RunContext& ctx);
bool betweenRule(const std::vector<RunItem>& items, const std::vector<std::string>& words,
                 const std::optional<std::string>& precedingWord);
std::string formatCardinal(const CardinalChunk& chunk, const std::vector<std::string>& words);

// Outcome of the rule sequence at one token.
struct Outcome {
  enum class Kind { copyOne, keep, keepFrozen, replace, pieces };
  Kind kind = Kind::copyOne;
  std::size_t end = 0;
  std::string text;
  std::vector<Piece> pieces;
};

// Protected terms (frozen before any rule).
void freezeProtectedTerms(std::vector<Token>& tokens, const std::vector<std::string>& terms);

// Dates, years, decimals and the a-hundred rule: each declines (none) or
// rewrites from token i.
std::optional<Outcome> slashDateRule(const Tokens& t, std::size_t i);
std::optional<Outcome> ordinalDayRule(const Tokens& t, std::size_t i);
std::optional<Outcome> monthDayRule(const Tokens& t, std::size_t i);
std::optional<Outcome> spokenYearRule(const Tokens& t, std::size_t i);
std::optional<Outcome> decimalRule(const Tokens& t, std::size_t i);
std::optional<Outcome> articleNumberRule(const Tokens& t, std::size_t i);
bool isDayNumber(std::string_view word);

// The last pass over the assembled pieces; returns the output text.
std::string finalPass(const std::vector<Piece>& pieces);

}  // namespace zorel::numberwords
