// The word heuristics of adaptive learning that other passes share: the set of
// common English words a learned correction must not silently replace, and the
// letter and digit counts of a token. Only these two are needed outside the
// dictionary's learning code.
//
// Pure functions over a constant set built once; thread-safe. Header-only:
// callers link zorel_text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <unicode/uchar.h>

#include "text/Unicode.h"

namespace zorel {

struct TokenProfile {
  int letterCount = 0;  // letters (Alphabetic)
  int digitCount = 0;   // decimal digits (Nd)
};

class TokenHeuristics {
 public:
  // 420 lower-case common English words.
  static const std::unordered_set<std::string>& highFrequencyWords();
  // None when the token is empty after trimming white space and line breaks
  // and collapsing inner runs of white space to one blank.
  static std::optional<TokenProfile> profile(std::string_view token);
};

inline const std::unordered_set<std::string>& TokenHeuristics::highFrequencyWords() {
  static const std::unordered_set<std::string> words{
  // Core words.
    "a", "an", "and", "are", "as", "at", "be", "been", "being", "because", "but", "by", "did", "do", "does",
    "else", "for", "from", "get", "got", "good", "had", "has", "have", "he", "her", "him", "i", "if", "in",
    "is", "it", "its", "know", "less", "like", "little", "look", "looked", "love", "made", "make", "me",
    "more", "most", "my", "need", "of", "on", "or", "our", "said", "say", "see", "she", "small", "so", "take",
    "that", "the", "them", "then", "these", "they", "think", "this", "those", "to", "took", "use", "used",
    "using", "want", "was", "we", "were", "with", "you", "your",
  // Further words.
    "about", "above", "after", "again", "against", "ago", "all", "almost", "alone", "along", "already",
    "also", "although", "always", "am", "another", "answer", "any", "anyone", "anything", "area", "around",
    "ask", "asked", "away", "back", "bad", "became", "become", "before", "began", "begin", "behind", "below",
    "best", "better", "between", "big", "bit", "body", "book", "both", "bring", "brought", "build", "built",
    "business", "buy", "call", "called", "came", "can", "cannot", "car", "care", "case", "change", "check",
    "child", "children", "city", "class", "clear", "close", "come", "could", "country", "course", "day",
    "days", "different", "doing", "done", "down", "during", "each", "early", "easy", "eat", "either", "end",
    "enough", "even", "ever", "every", "everyone", "everything", "eye", "eyes", "face", "fact", "family",
    "far", "fast", "feel", "felt", "few", "find", "fine", "first", "follow", "food", "form", "found", "four",
    "free", "friend", "front", "full", "fun", "game", "gave", "getting", "girl", "give", "given", "go",
    "going", "gone", "great", "group", "grow", "half", "hand", "happy", "hard", "having", "head", "hear",
    "heard", "help", "here", "high", "his", "home", "hope", "hour", "house", "how", "however", "idea",
    "important", "into", "just", "keep", "kept", "kind", "knew", "known", "large", "last", "late", "later",
    "learn", "least", "leave", "left", "let", "life", "light", "line", "list", "live", "long", "looking",
    "lost", "lot", "low", "making", "man", "many", "may", "maybe", "mean", "men", "might", "mind", "minute",
    "moment", "money", "month", "morning", "move", "much", "must", "name", "near", "never", "new", "next",
    "nice", "night", "no", "not", "nothing", "now", "number", "off", "often", "oh", "okay", "old", "once",
    "one", "only", "open", "order", "other", "others", "out", "over", "own", "part", "past", "people",
    "perhaps", "person", "place", "plan", "play", "please", "point", "possible", "power", "probably",
    "problem", "put", "question", "quite", "rather", "read", "real", "really", "reason", "right", "room",
    "run", "same", "saw", "saying", "school", "second", "seem", "seemed", "seen", "send", "sent", "set",
    "ship", "should", "show", "side", "simple", "since", "some", "someone", "something", "sometimes", "soon",
    "sorry", "sound", "speak", "stand", "start", "started", "state", "still", "stop", "story", "such", "sure",
    "taken", "talk", "team", "tell", "than", "thank", "thanks", "there", "thing", "things", "though",
    "thought", "three", "through", "time", "times", "today", "together", "told", "too", "top", "toward",
    "true", "try", "trying", "turn", "two", "under", "until", "up", "upon", "us", "very", "view", "voice",
    "wait", "walk", "wanted", "watch", "water", "way", "week", "well", "went", "what", "when", "where",
    "whether", "which", "while", "who", "whole", "why", "will", "within", "without", "woman", "women", "word",
    "words", "work", "working", "world", "would", "write", "year", "years", "yes", "yet", "young",
  };
  return words;
}

inline std::optional<TokenProfile> TokenHeuristics::profile(std::string_view token) {
  std::string_view trimmed = text::trimWhiteSpace(token);
  if (trimmed.empty()) return std::nullopt;
  TokenProfile p;
  for (char32_t c : text::scalars(trimmed)) {
    if (text::isLetterScalar(c)) ++p.letterCount;
    if (u_isdigit(static_cast<UChar32>(c))) ++p.digitCount;
  }
  return p;
}

}  // namespace zorel
