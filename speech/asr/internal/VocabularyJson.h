#pragma once
// The vocabulary file format every recognizer model family shares: a JSON
// array of pieces (index = id), or an object whose keys are decimal ids
// ([+-]digits within 64 bits; other keys skipped) and whose values are pieces.

#include "speech/asr/AsrModels.h"

#include <string_view>

namespace brannowick::vocabulary_json {

enum class Outcome { ok, invalidJson, unexpectedShape };

// Parses `bytes`; `vocabulary` is filled only on ok. Ids outside the range
// of token ids are skipped like other non-id keys.
Outcome parse(std::string_view bytes, Vocabulary& vocabulary);

} // namespace brannowick::vocabulary_json
