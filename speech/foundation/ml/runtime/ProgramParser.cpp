// Recursive-descent parser of the model program text. Both scalar spellings
// (`tensor<int32, []>(1)` and `int32(1)`) are accepted anywhere; numbers may be
// decimal, C99 hexadecimal floats, inf or nan.
#include "speech/foundation/ml/runtime/Program.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace brannowick::ml::runtime {

const Binding* Statement::argument(std::string_view n) const {
    for (const auto& [k, v] : arguments)
        if (k == n) return &v;
    return nullptr;
}
const Binding* Statement::attribute(std::string_view n) const {
    for (const auto& [k, v] : attributes)
        if (k == n) return &v;
    return nullptr;
}
std::string Statement::opName() const {
    const Binding* b = attribute("name");
    if (b && b->kind == Binding::Kind::literal && !b->literal->strings.empty()) return b->literal->strings[0];
    return {};
}
const Function* Program::function(std::string_view n) const {
    for (const auto& f : functions)
        if (f.name == n) return &f;
    return nullptr;
}

namespace {

enum class Tok { end, ident, number, string, punct };

struct Token {
    Tok kind = Tok::end;
    std::string text; // identifier, number text, string contents, or punctuation
    SourceLocation where;
};

// Deep nesting in a hostile file must not exhaust the stack.
constexpr int kMaxDepth = 64;

class Parser {
public:
    Parser(std::string_view text, const std::string& file) : src_(text), file_(file) { advance(); }

    Program parse() {
        Program p;
        expectIdent("program");
        expect("(");
        if (cur_.kind != Tok::number) fail("expected the program version");
        p.version = cur_.text;
        advance();
        expect(")");
        if (isPunct("[")) skipAttributes();
        expect("{");
        while (!isPunct("}")) {
            if (cur_.kind == Tok::end) fail("unexpected end of text inside the program");
            p.functions.push_back(parseFunction());
        }
        advance();
        if (cur_.kind != Tok::end) fail("unexpected text after the program");
        if (p.functions.empty()) fail("the program has no function");
        return p;
    }

private:
    // ---- lexer
    void advance() {
        skipSpace();
        cur_ = Token{};
        cur_.where = {line_, col_};
        if (pos_ >= src_.size()) return;
        const char c = src_[pos_];
        if (isIdentStart(c)) {
            std::size_t start = pos_;
            while (pos_ < src_.size() && isIdentChar(src_[pos_])) step();
            cur_.kind = Tok::ident;
            cur_.text = std::string(src_.substr(start, pos_ - start));
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '+' || c == '.') && pos_ + 1 < src_.size() &&
                                                            (std::isalnum(static_cast<unsigned char>(src_[pos_ + 1])) || src_[pos_ + 1] == '.'))) {
            std::size_t start = pos_;
            step();
            while (pos_ < src_.size()) {
                const char d = src_[pos_];
                const char prev = src_[pos_ - 1];
                if (std::isalnum(static_cast<unsigned char>(d)) || d == '.' ||
                    ((d == '-' || d == '+') && (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P')))
                    step();
                else
                    break;
            }
            cur_.kind = Tok::number;
            cur_.text = std::string(src_.substr(start, pos_ - start));
            return;
        }
        if (c == '"') {
            step();
            std::string s;
            while (true) {
                if (pos_ >= src_.size()) fail("unterminated string", cur_.where);
                char d = src_[pos_];
                if (d == '"') break;
                if (d == '\\' && pos_ + 1 < src_.size()) {
                    step();
                    d = src_[pos_];
                    if (d == 'n') d = '\n';
                    else if (d == 't') d = '\t';
                }
                s += d;
                step();
            }
            step();
            cur_.kind = Tok::string;
            cur_.text = std::move(s);
            return;
        }
        if (c == '-' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '>') {
            step();
            step();
            cur_.kind = Tok::punct;
            cur_.text = "->";
            return;
        }
        if (std::strchr("()[]{}<>,=;?", c) != nullptr) {
            step();
            cur_.kind = Tok::punct;
            cur_.text = std::string(1, c);
            return;
        }
        fail(std::string("unexpected character '") + (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "\\x" + hex(c)) + "'",
             cur_.where);
    }

    static std::string hex(char c) {
        static const char* digits = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        return {digits[u >> 4], digits[u & 15]};
    }
    static bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }
    static bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }

    void step() {
        if (src_[pos_] == '\n') {
            ++line_;
            col_ = 1;
        } else {
            ++col_;
        }
        ++pos_;
    }
    void skipSpace() {
        while (pos_ < src_.size()) {
            const char c = src_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                step();
            } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
                while (pos_ < src_.size() && src_[pos_] != '\n') step();
            } else {
                break;
            }
        }
    }

    // ---- helpers
    [[noreturn]] void fail(const std::string& what) const { fail(what, cur_.where); }
    [[noreturn]] void fail(const std::string& what, SourceLocation at) const {
        throwDamaged(file_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + what);
    }
    bool isPunct(const char* p) const { return cur_.kind == Tok::punct && cur_.text == p; }
    bool isIdent(const char* p) const { return cur_.kind == Tok::ident && cur_.text == p; }
    std::string describe() const {
        switch (cur_.kind) {
        case Tok::end: return "the end of the text";
        case Tok::ident: return "'" + cur_.text + "'";
        case Tok::number: return "the number " + cur_.text;
        case Tok::string: return "a string";
        case Tok::punct: return "'" + cur_.text + "'";
        }
        return "?";
    }
    void expect(const char* p) {
        if (!isPunct(p)) fail(std::string("expected '") + p + "' but found " + describe());
        advance();
    }
    void expectIdent(const char* word) {
        if (!isIdent(word)) fail(std::string("expected '") + word + "' but found " + describe());
        advance();
    }
    std::string identifier(const char* what) {
        if (cur_.kind != Tok::ident) fail(std::string("expected ") + what + " but found " + describe());
        std::string s = cur_.text;
        advance();
        return s;
    }
    struct DepthGuard {
        explicit DepthGuard(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail("nesting too deep");
        }
        ~DepthGuard() { --p_.depth_; }
        Parser& p_;
    };

    // ---- grammar
    static bool isTypeWord(const std::string& w) {
        return w == "tensor" || w == "state" || w == "list" || w == "tuple" || w == "dict" || dtypeFromName(w).has_value();
    }

    TypeSpec parseType() {
        DepthGuard guard(*this);
        const SourceLocation at = cur_.where;
        const std::string word = identifier("a type");
        TypeSpec t;
        if (word == "tensor") {
            expect("<");
            const std::string dt = identifier("a data type");
            auto d = dtypeFromName(dt);
            if (!d) fail("unknown data type '" + dt + "'", at);
            t.dtype = *d;
            expect(",");
            expect("[");
            while (!isPunct("]")) {
                if (isPunct("?")) {
                    t.shape.push_back(-1);
                    advance();
                } else if (cur_.kind == Tok::number) {
                    t.shape.push_back(parseDimension());
                } else if (cur_.kind == Tok::ident) {
                    t.shape.push_back(-1); // a symbolic dimension
                    advance();
                } else {
                    fail("expected a dimension but found " + describe());
                }
                if (isPunct(",")) advance();
                else if (!isPunct("]")) fail("expected ',' or ']' in a shape but found " + describe());
            }
            advance();
            expect(">");
            return t;
        }
        if (word == "state") {
            t.kind = TypeSpec::Kind::state;
            expect("<");
            t.children.push_back(parseType());
            expect(">");
            if (t.children[0].kind != TypeSpec::Kind::tensor) fail("a state must wrap a tensor", at);
            t.dtype = t.children[0].dtype;
            t.shape = t.children[0].shape;
            return t;
        }
        if (word == "list" || word == "tuple" || word == "dict") {
            t.kind = word == "list" ? TypeSpec::Kind::list : word == "tuple" ? TypeSpec::Kind::tuple : TypeSpec::Kind::dict;
            expect("<");
            while (!isPunct(">")) {
                if (cur_.kind == Tok::ident) t.children.push_back(parseType());
                else if (cur_.kind == Tok::number || isPunct("?")) advance(); // list length
                else fail("expected a type but found " + describe());
                if (isPunct(",")) advance();
                else if (!isPunct(">")) fail("expected ',' or '>' but found " + describe());
            }
            advance();
            return t;
        }
        auto d = dtypeFromName(word);
        if (!d) fail("unknown type '" + word + "'", at);
        t.dtype = *d;
        t.scalarSpelling = true;
        return t;
    }

    int64_t parseDimension() {
        errno = 0;
        char* endp = nullptr;
        const long long v = std::strtoll(cur_.text.c_str(), &endp, 10);
        if (errno || *endp != '\0' || v < 0) fail("bad dimension " + cur_.text);
        advance();
        return v;
    }

    double parseNumberToken() {
        if (cur_.kind == Tok::ident) {
            const std::string w = cur_.text;
            advance();
            if (w == "true") return 1;
            if (w == "false") return 0;
            if (w == "inf" || w == "INF" || w == "infinity") return HUGE_VAL;
            if (w == "nan" || w == "NAN") return std::nan("");
            fail("expected a number but found '" + w + "'");
        }
        if (cur_.kind != Tok::number) fail("expected a number but found " + describe());
        errno = 0;
        char* endp = nullptr;
        const double v = std::strtod(cur_.text.c_str(), &endp);
        if (*endp != '\0') fail("bad number " + cur_.text);
        advance();
        return v;
    }

    void parseNested(Literal& lit) {
        DepthGuard guard(*this);
        if (isPunct("[")) {
            advance();
            while (!isPunct("]")) {
                parseNested(lit);
                if (isPunct(",")) advance();
                else if (!isPunct("]")) fail("expected ',' or ']' in a value list but found " + describe());
            }
            advance();
            return;
        }
        if (cur_.kind == Tok::string) {
            lit.kind = Literal::Kind::strings;
            lit.strings.push_back(cur_.text);
            advance();
            return;
        }
        lit.numbers.push_back(parseNumberToken());
    }

    // A value written as TYPE(BODY).
    std::shared_ptr<const Literal> parseLiteral() {
        DepthGuard guard(*this);
        auto lit = std::make_shared<Literal>();
        lit->where = cur_.where;
        lit->type = parseType();
        expect("(");
        if (lit->type.kind == TypeSpec::Kind::dict) {
            lit->kind = Literal::Kind::dict;
            skipBalanced();
        } else if (isIdent("BLOBFILE")) {
            advance();
            lit->kind = Literal::Kind::blob;
            expect("(");
            bool havePath = false, haveOffset = false;
            while (!isPunct(")")) {
                const std::string key = identifier("'path' or 'offset'");
                expect("=");
                auto v = parseLiteral();
                if (key == "path" && !v->strings.empty()) {
                    lit->blobPath = v->strings[0];
                    havePath = true;
                } else if (key == "offset" && v->numbers.size() == 1) {
                    const double off = v->numbers[0];
                    if (!(off >= 0) || off > 9.0e15) fail("bad blob offset", v->where);
                    lit->blobOffset = static_cast<uint64_t>(off);
                    haveOffset = true;
                } else {
                    fail("unexpected BLOBFILE field '" + key + "'", v->where);
                }
                if (isPunct(",")) advance();
            }
            advance();
            if (!havePath || !haveOffset) fail("BLOBFILE needs a path and an offset", lit->where);
            if (lit->type.kind != TypeSpec::Kind::tensor) fail("a weight reference must have a tensor type", lit->where);
        } else {
            parseNested(*lit);
            if (lit->type.dtype == DType::string && lit->kind != Literal::Kind::strings) fail("expected a string value", lit->where);
            if (lit->type.dtype != DType::string && lit->kind == Literal::Kind::strings) fail("a string where a number belongs", lit->where);
            const int64_t n = lit->type.elementCount();
            const auto have = static_cast<int64_t>(lit->kind == Literal::Kind::strings ? lit->strings.size() : lit->numbers.size());
            if (lit->type.kind == TypeSpec::Kind::tensor && n >= 0 && n != have)
                fail("the value has " + std::to_string(have) + " elements but its type " + lit->type.text() + " holds " +
                         std::to_string(n),
                     lit->where);
        }
        expect(")");
        return lit;
    }

    void skipBalanced() {
        int depth = 0;
        while (true) {
            if (cur_.kind == Tok::end) fail("unexpected end of text");
            if (isPunct("(") || isPunct("{") || isPunct("[")) ++depth;
            if (isPunct(")") || isPunct("}") || isPunct("]")) {
                if (depth == 0) return;
                --depth;
            }
            advance();
        }
    }

    Binding parseBinding() {
        DepthGuard guard(*this);
        Binding b;
        b.where = cur_.where;
        if (isPunct("(")) {
            advance();
            b.kind = Binding::Kind::tuple;
            while (!isPunct(")")) {
                b.items.push_back(parseBinding());
                if (isPunct(",")) advance();
                else if (!isPunct(")")) fail("expected ',' or ')' in a tuple but found " + describe());
            }
            advance();
            return b;
        }
        if (cur_.kind != Tok::ident) fail("expected a variable or a value but found " + describe());
        if (isTypeWord(cur_.text) && peekIsTypeContinuation()) {
            b.kind = Binding::Kind::literal;
            b.literal = parseLiteral();
            return b;
        }
        b.kind = Binding::Kind::variable;
        b.name = cur_.text;
        advance();
        return b;
    }

    // After a type word, '<' or '(' mean a literal; anything else a variable.
    bool peekIsTypeContinuation() const {
        std::size_t p = pos_;
        while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t' || src_[p] == '\n' || src_[p] == '\r')) ++p;
        return p < src_.size() && (src_[p] == '<' || src_[p] == '(');
    }

    std::vector<std::pair<std::string, Binding>> parseKeyedList(const char* close) {
        std::vector<std::pair<std::string, Binding>> out;
        while (!isPunct(close)) {
            std::string key = identifier("a parameter name");
            expect("=");
            out.emplace_back(std::move(key), parseBinding());
            if (isPunct(",")) advance();
            else if (!isPunct(close)) fail(std::string("expected ',' or '") + close + "' but found " + describe());
        }
        advance();
        return out;
    }

    void skipAttributes() {
        expect("[");
        parseKeyedList("]");
    }

    Function parseFunction() {
        Function f;
        f.where = cur_.where;
        expectIdent("func");
        f.name = identifier("a function name");
        expect("<");
        f.opset = identifier("an opset");
        expect(">");
        expect("(");
        while (!isPunct(")")) {
            NamedType p;
            p.type = parseType();
            p.name = identifier("a parameter name");
            f.parameters.push_back(std::move(p));
            if (isPunct(",")) advance();
            else if (!isPunct(")")) fail("expected ',' or ')' in the parameters but found " + describe());
        }
        advance();
        if (isPunct("[")) skipAttributes();
        expect("{");
        while (!isPunct("}")) {
            if (cur_.kind == Tok::end) fail("unexpected end of text inside function " + f.name);
            f.statements.push_back(parseStatement());
        }
        advance();
        expect("->");
        expect("(");
        while (!isPunct(")")) {
            f.outputs.push_back(identifier("an output name"));
            if (isPunct(",")) advance();
            else if (!isPunct(")")) fail("expected ',' or ')' in the outputs but found " + describe());
        }
        advance();
        expect(";");
        return f;
    }

    Statement parseStatement() {
        Statement s;
        s.where = cur_.where;
        if (cur_.kind != Tok::ident) fail("expected a statement but found " + describe());
        const bool noOutputs = !isTypeWord(cur_.text) || !peekIsTypeStart();
        if (!noOutputs) {
            while (true) {
                NamedType o;
                o.type = parseType();
                o.name = identifier("an output name");
                s.outputs.push_back(std::move(o));
                if (isPunct(",")) {
                    advance();
                    continue;
                }
                break;
            }
            expect("=");
        }
        s.where = cur_.where;
        s.op = identifier("an operation name");
        expect("(");
        s.arguments = parseKeyedList(")");
        if (isPunct("[")) {
            advance();
            s.attributes = parseKeyedList("]");
        }
        expect(";");
        return s;
    }

    // A statement starts with a type when the word is followed by '<' (tensor<...>)
    // or by an identifier (a bare scalar type then the output name).
    bool peekIsTypeStart() const {
        std::size_t p = pos_;
        while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t' || src_[p] == '\n' || src_[p] == '\r')) ++p;
        return p < src_.size() && (src_[p] == '<' || isIdentStart(src_[p]));
    }

    std::string_view src_;
    const std::string& file_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int col_ = 1;
    int depth_ = 0;
    Token cur_;
};

} // namespace

Program parseProgram(std::string_view text, const std::string& fileName) { return Parser(text, fileName).parse(); }

} // namespace brannowick::ml::runtime
