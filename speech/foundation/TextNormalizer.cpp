#include "speech/foundation/TextNormalizer.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <vector>

namespace brannowick {

namespace {

std::string lower(const std::string& s) {
    std::string out;
    icu::UnicodeString::fromUTF8(s).toLower().toUTF8String(out);
    return out;
}

std::string placeholder(int index) {
    std::string out;
    icu::UnicodeString(static_cast<UChar32>(0xE000 + index)).toUTF8String(out);
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace

TextNormalizer::TextNormalizer(TextNormalizerLibrary library, std::shared_ptr<const LexicalTagger> tagger)
    : library_(library), tagger_(std::move(tagger)) {}

const std::set<std::string>& TextNormalizer::symbolWords() {
    static const std::set<std::string> words{"period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent"};
    return words;
}

std::optional<std::string> TextNormalizer::take(char* answer) const {
    if (!answer) return std::nullopt;
    std::string out(answer);
    if (library_.stringFree) library_.stringFree(answer);
    return out;
}

std::pair<std::string, std::map<std::string, std::string>> TextNormalizer::protectSymbolWords(const std::string& text) const {
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    bool any = false;
    for (const auto& w : words) any = any || symbolWords().count(lower(w));
    if (!any) return {text, {}};

    std::map<std::string, std::string> map;
    int next = 0;
    for (auto& w : words) {
        if (!symbolWords().count(lower(w))) continue;
        const std::size_t at = text.find(w);
        if (at == std::string::npos || !tagger_) continue;
        const auto cls = tagger_->lexicalClass(text, at);
        if (!cls) continue;
        const bool content = *cls == LexicalClass::noun || *cls == LexicalClass::verb || *cls == LexicalClass::adjective ||
                             *cls == LexicalClass::adverb;
        if (!content || words.size() <= 1) continue;
        // Private-use code points stay valid until U+F8FF.
        if (next > 0xF8FF - 0xE000) continue;
        const std::string p = placeholder(next++);
        map[p] = w;
        w = p;
    }
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) joined += (i ? " " : "") + words[i];
    return {joined, map};
}

std::string TextNormalizer::normalize(const std::string& text) const {
    auto [protectedText, map] = protectSymbolWords(text);
    if (!library_.itn) return text;
    auto answer = take(library_.itn(protectedText.c_str()));
    if (!answer) return text;
    for (const auto& [p, word] : map) replaceAll(*answer, p, word);
    return *answer;
}

std::string TextNormalizer::normalizeWithOptions(const std::string& text, uint32_t maxSpan) const {
    auto [protectedText, map] = protectSymbolWords(text);
    if (!library_.itnWithOptions) return text;
    auto answer = take(library_.itnWithOptions(protectedText.c_str(), 0, maxSpan, 0));
    if (!answer) return text;
    for (const auto& [p, word] : map) replaceAll(*answer, p, word);
    return *answer;
}

ASRResult TextNormalizer::normalizeResult(const ASRResult& result) const {
    auto [protectedText, map] = protectSymbolWords(result.text);
    if (!library_.itn) return result;
    auto answer = take(library_.itn(protectedText.c_str()));
    if (!answer) return result;
    for (const auto& [p, word] : map) replaceAll(*answer, p, word);
    if (*answer == result.text) return result;
    ASRResult out = result;
    out.text = *answer;
    out.performanceMetrics.reset();
    return out;
}

std::string TextNormalizer::normalizeWholeText(const std::string& text) const {
    if (!library_.itnWhole) return text;
    return take(library_.itnWhole(text.c_str())).value_or(text);
}

std::string TextNormalizer::verbalizeWholeText(const std::string& text) const {
    if (!library_.tnWhole) return text;
    return take(library_.tnWhole(text.c_str())).value_or(text);
}

std::string TextNormalizer::verbalize(const std::string& text) const {
    if (!library_.tnSpans) return text;
    return take(library_.tnSpans(text.c_str())).value_or(text);
}

void TextNormalizer::addCustomRule(const std::string& spoken, const std::string& written) const {
    if (library_.customRuleAdd) library_.customRuleAdd(spoken.c_str(), written.c_str());
}

bool TextNormalizer::removeCustomRule(const std::string& spoken) const {
    return library_.customRuleRemove && library_.customRuleRemove(spoken.c_str());
}

void TextNormalizer::clearCustomRules() const {
    if (library_.customRulesClear) library_.customRulesClear();
}

int64_t TextNormalizer::customRuleCount() const {
    if (!library_.customRuleCount) return 0;
    return static_cast<int64_t>(static_cast<uint32_t>(library_.customRuleCount()));
}

std::optional<std::string> TextNormalizer::version() const {
    if (!library_.version) return std::nullopt;
    const char* v = library_.version();  // static; never released
    if (!v) return std::nullopt;
    return std::string(v);
}

} // namespace brannowick
