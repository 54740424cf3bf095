#include "speech/tts/chatterbox/ChatterboxNanoTokenizer.h"

#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/internal/TtsUnicode.h"

#include <fstream>
#include <sstream>

namespace brannowick {

using namespace brannowick::tts;

std::string readTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot open", file, std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bpe::MergeRanks readMergeLines(const std::string& text) {
    bpe::MergeRanks ranks;
    int64_t rank = 0;
    for (const auto& line : splitNonEmpty(text, '\n')) {
        if (line[0] == '#') continue;
        ranks[line] = rank++;
    }
    return ranks;
}

const std::array<std::string, 256>& ChatterboxNanoTokenizer::bytesToUnicode() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        char32_t next = 0x100;
        for (int b = 0; b < 256; ++b) {
            const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
            t[static_cast<std::size_t>(b)] = scalarToUtf8(printable ? static_cast<char32_t>(b) : next++);
        }
        return t;
    }();
    return table;
}

std::vector<std::string> ChatterboxNanoTokenizer::byteEncode(const std::string& piece) {
    std::vector<std::string> out;
    out.reserve(piece.size());
    for (unsigned char b : piece) out.push_back(bytesToUnicode()[b]);
    return out;
}

ChatterboxNanoTokenizer ChatterboxNanoTokenizer::build(const std::string& vocabJson, const std::string& vocabName,
                                                       const std::string& merges, const std::string& addedJson,
                                                       const std::string& addedName) {
    ChatterboxNanoTokenizer t;
    t.vocab_ = bpe::readIdObject(vocabJson, vocabName);
    t.mergeRank_ = readMergeLines(merges);
    const auto added = bpe::readIdObject(addedJson, addedName);
    t.addedTokens_ = bpe::AddedTokens({added.begin(), added.end()});
    static const std::shared_ptr<const icu::RegexPattern> pattern(
        compilePattern("'s|'t|'re|'ve|'m|'ll|'d| ?\\p{L}+| ?\\p{N}+| ?[^\\s\\p{L}\\p{N}]+|\\s+(?!\\S)|\\s+"));
    t.splitRegex_ = pattern;
    return t;
}

ChatterboxNanoTokenizer::ChatterboxNanoTokenizer(const std::filesystem::path& vocabFile, const std::filesystem::path& mergesFile,
                                                 const std::filesystem::path& addedTokensFile) {
    *this = build(readTextFile(vocabFile), vocabFile.filename().string(), readTextFile(mergesFile),
                  readTextFile(addedTokensFile), addedTokensFile.filename().string());
}

ChatterboxNanoTokenizer ChatterboxNanoTokenizer::fromContents(const std::string& vocabJson, const std::string& merges,
                                                              const std::string& addedTokensJson) {
    return build(vocabJson, "vocab.json", merges, addedTokensJson, "added_tokens.json");
}

std::string ChatterboxNanoTokenizer::prepareText(const std::string& text) {
    static const bpe::Preparation preparation{
        {{"\u2026", ", "}, {":", ","}, {"\u2014", "-"}, {"\u2013", "-"}, {" ,", ","},
         {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}},
        {".", "!", "?", "-", ","},
        ""};
    return bpe::prepareText(text, preparation);
}

std::vector<int64_t> ChatterboxNanoTokenizer::encode(const std::string& text) const {
    std::vector<int64_t> ids;
    for (const auto& segment : addedTokens_.segment(text)) {
        if (segment.addedId) {
            ids.push_back(*segment.addedId);
            continue;
        }
        for (const auto& groups : allMatches(*splitRegex_, segment.text))
            for (const auto& symbol : applyMerges(byteEncode(groups[0])))
                if (auto it = vocab_.find(symbol); it != vocab_.end()) ids.push_back(it->second);
    }
    return ids;
}

void ChatterboxNanoTokenizer::validateIds(int64_t rows) const {
    bpe::validateIds(vocab_, addedTokens_, rows, "");
}

} // namespace brannowick
