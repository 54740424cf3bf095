#include "speech/tts/styletts2/StyleTTS2Phonemizer.h"

#include "speech/tts/g2p/G2PModel.h"
#include "speech/tts/internal/TtsUnicode.h"
#include "speech/tts/text/EnglishTextNormalizer.h"

#include <unicode/uchar.h>

namespace brannowick {

namespace {
bool isWordCharacter(const std::string& character) {
    const auto c = static_cast<UChar32>(tts::firstScalar(character));
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) || c == '\'' || c == 0x2019;
}
std::string joined(const std::vector<std::string>& tokens) {
    std::string out;
    for (const auto& t : tokens) out += t;
    return out;
}
} // namespace

StyleTTS2Phonemizer::StyleTTS2Phonemizer(AppLogger logger, LexiconAssetCache::Lexicon words, LexiconAssetCache::Lexicon caseSensitive,
                                         WordModel model)
    : logger_(std::move(logger)), words_(std::move(words)), caseSensitive_(std::move(caseSensitive)), model_(std::move(model)) {
    if (!model_) model_ = [](const std::string& word) { return G2PModel::shared().phonemize(word); };
}

std::string StyleTTS2Phonemizer::phonemize(const std::string& text) const {
    const std::string spoken = EnglishTextNormalizer::normalize(text);
    std::string out, word;
    auto flushWord = [&] {
        if (word.empty()) return;
        std::string phonemes;
        if (auto it = caseSensitive_.find(word); it != caseSensitive_.end() && !it->second.empty()) {
            phonemes = joined(it->second);
        } else if (auto lower = words_.find(tts::lowercased(word)); lower != words_.end() && !lower->second.empty()) {
            phonemes = joined(lower->second);
        } else if (auto predicted = model_(tts::lowercased(word)); predicted && !predicted->empty()) {
            phonemes = joined(*predicted);
        } else {
            logger_.debug("No pronunciation for \"" + word + "\"; passing its letters through");
            phonemes = word;
        }
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += phonemes;
        word.clear();
    };
    for (const auto& character : tts::graphemes(spoken)) {
        if (isWordCharacter(character)) {
            word += character;
            continue;
        }
        flushWord();
        if (u_hasBinaryProperty(static_cast<UChar32>(tts::firstScalar(character)), UCHAR_WHITE_SPACE)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += character;
        }
    }
    flushWord();
    return tts::trimWhitespaceAndNewlines(out);
}

} // namespace brannowick
