#include "text/CredentialMasking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zorel;

namespace {

// "e" followed by a combining acute accent: one character, two code points.
const std::string kDecomposedE = "e\xCC\x81";

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

struct TokenCase {
    std::string text;
    bool expected;
    const char* why;
};

}  // namespace

TEST(CredentialMasking, LooksLikeSecretToken) {
    const std::vector<TokenCase> cases = {
        // Vendor prefixes on a piece of 16 or more characters; the bodies are
        // plain lower-case letters, which the random-word test never flags.
        {"sk-abcdefghijklmnop", true, "OpenAI"},
        {"sk_abcdefghijklmnop", true, "Stripe secret"},
        {"pk_abcdefghijklmnop", true, "Stripe publishable"},
        {"rk_abcdefghijklmnop", true, "Stripe restricted"},
        {"ghp_abcdefghijklmnop", true, "GitHub classic"},
        {"gho_abcdefghijklmnop", true, "GitHub OAuth"},
        {"ghs_abcdefghijklmnop", true, "GitHub server-to-server"},
        {"ghu_abcdefghijklmnop", true, "GitHub user-to-server"},
        {"github_pat_abcdefghijklmnop", true, "GitHub fine-grained"},
        {"glpat-abcdefghijklmnop", true, "GitLab"},
        {"xoxa-abcdefghijklmnop", true, "Slack workspace app"},
        {"xoxb-abcdefghijklmnop", true, "Slack bot"},
        {"xoxp-abcdefghijklmnop", true, "Slack user"},
        {"xoxs-abcdefghijklmnop", true, "Slack session"},
        {"xapp-abcdefghijklmnop", true, "Slack app-level"},
        {"AIzaabcdefghijklmnop", true, "Google"},
        {"hf_abcdefghijklmnop", true, "Hugging Face"},
        {"eyJhbGciOiJIUzI1NiJ9", true, "JSON Web Token"},
        {"zz_abcdefghijklmnop", false, "no vendor prefix"},
        {"GHP_abcdefghijklmnop", false, "prefixes are case-sensitive"},
        {"ghp_abcdefghijk", false, "15 characters: too short for the prefix test"},
        {"ghp_abcdef", false, "10 characters with a prefix and a plain body"},
        {"ghp_aB3dE5gH7j", true, "short with a prefix, caught by the random-word test"},
        // Characters, not bytes: 4 + 11 accented letters is 15 characters.
        {"ghp_" + repeated(kDecomposedE, 11), false, "15 characters, 26 code points"},
        {"ghp_" + repeated(kDecomposedE, 12), true, "16 characters"},
        // AWS access-key identifiers.
        {"AKIAIOSFODNN7EXAMPLE", true, "long-term access key"},
        {"ASIAIOSFODNN7EXAMPLE", true, "session access key"},
        {"AKIAIOSFODNN7eXAMPLE", false, "one lower-case letter"},
        {"AKIAIOSFODNN7EXAMPL", false, "19 characters"},
        {"AKIAIOSFODNN7EXAMPLE1", false, "21 characters"},
        {"ABIAIOSFODNN7EXAMPLE", false, "no access-key prefix"},
        {"AKIA\u00C9OSFODNN7EXAMPLE", true, "a non-ASCII capital is an upper-case letter"},
        // Quotes, brackets and trailing punctuation are not part of the judgement.
        {"\"ghp_abcdefghijklmnop\",", true, "quoted, comma after"},
        {"(AKIAIOSFODNN7EXAMPLE)", true, "in parentheses"},
        {"[sk-abcdefghijklmnop];", true, "in brackets"},
        {"{'token':'xoxb-abcdefghijklmnop'}", true, "inside a JSON-like object"},
        // key=value: both pieces are judged.
        {"api_key=ghp_abcdefghijklmnop", true, "credential value"},
        {"token:AKIAIOSFODNN7EXAMPLE", true, "access key after a colon"},
        {"mode=production", false, "plain value"},
        {"x=eyJhbGciOiJIUzI1NiJ9.payload", true, "prefix at the start of a later piece"},
        // The random-word test through whole tokens.
        {"1234567890123456", false, "digits only"},
        {"Information", false, "ordinary word"},
        {"authorization", false, "ordinary word"},
        {"Authorization:", false, "header label"},
        {"aB3dE5gH7j", true, "classes alternate"},
        {"deadbeef12345678", true, "16 hexadecimal digits with a digit"},
        {"deadbeefdeadbeef", false, "hexadecimal without a digit, plain letters"},
        {"DeAdBeEfDeAdBeEf", true, "hexadecimal without a digit, alternating case"},
        {"see: xk9mq2zt7w.", true, "a random word inside a phrase"},
        {"re-release the 2024 version", false, "a phrase of ordinary words"},
        {"Ärztekammer", false, "non-ASCII ordinary word"},
        {"", false, "empty"},
        {"  \n ", false, "white space only"},
        {"---", false, "no alphanumerics"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksLikeSecretToken(c.text), c.expected) << c.why << ": " << c.text;
    }
}

TEST(CredentialMasking, LooksRandomWord) {
    const std::vector<TokenCase> cases = {
        {"aB3dE5g", false, "7 characters"},
        {"aB3dE5gH", true, "8 characters, every neighbour differs"},
        {"12345678", false, "all digits"},
        {"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668", false, "Arabic-Indic digits only"},
        {"a\u04113d\u04155g\u041D", true, "Cyrillic capitals alternate with digits"},
        {"abcdefgh", false, "one class"},
        {"deadbeef1234567", false, "15 hexadecimal digits, few class changes"},
        {"deadbeef12345678", true, "16 hexadecimal digits"},
        {"DEADBEEFDEADBEEF", false, "16 hexadecimal letters, no digit"},
        // 0.75 of neighbouring pairs differ: 6 of 8 pairs.
        {"aBcDeFghi", true, "change ratio 0.75"},
        {"aBcDeFghij", false, "change ratio 5/9, no digit"},
        {"abcdefg1A", false, "9 characters stop before the vowel test"},
        {"xk9mq2zt7w", true, "digits, change ratio 2/3, no vowels"},
        {"ab1ae2io3u", false, "digits, change ratio 2/3, mostly vowels"},
        {"password12", false, "one change"},
        {"Information", false, "ordinary word"},
        {"", false, "empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksRandomWord(c.text), c.expected) << c.why << ": " << c.text;
    }
}

TEST(CredentialMasking, FollowsCredentialLabel) {
    struct Case {
        std::string token, previous, beforePrevious;
        bool expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"abcdefgh", "Bearer", "Authorization:", true, "three tokens"},
        {"abcdefg", "Bearer", "Authorization:", false, "value of 7 characters"},
        {"\"abcdefg\",", "Bearer", "Authorization:", false, "7 characters once trimmed"},
        {"abcdefgh", "Authorization:Bearer", "", true, "label and scheme in one token"},
        {"abcdefgh", "Authorization:Bearer", "Token:", true, "the token's own label wins"},
        {"abcdefgh", "x:Bearer", "Authorization:", false, "the label before Bearer is x"},
        {"abcdefgh", "BEARER", "AUTHORIZATION=", true, "case ignored"},
        {"abcdefgh", "bearer", "Proxy-Authorization:", true, "a label ending in authorization"},
        {"abcdefgh", "Bearer:", "Authorization", true, "separator after Bearer"},
        {"abcdefgh", "Bearer", "", false, "Bearer opens the text"},
        {"abcdefgh", "Bearer", "Token:", false, "another label"},
        {"abcdefgh", "Bearer", "Authorizations:", false, "label does not end in authorization"},
        {"abcdefgh", "Bearers", "Authorization:", false, "not exactly Bearer"},
        {"abcdefgh", "", "", false, "no previous token"},
        {"abcdefgh", ":", "Authorization:", false, "previous token has no pieces"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(followsCredentialLabel(c.token, c.previous, c.beforePrevious), c.expected)
            << c.why << ": " << c.beforePrevious << " | " << c.previous << " | " << c.token;
    }
}

TEST(CredentialMasking, SecretTokenRanges) {
    struct Case {
        std::string text;
        std::vector<SecretTokenRange> expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"", {}, "empty"},
        {"nothing to see here", {}, "no credential"},
        {"Authorization: Bearer abcdefgh12", {{22, 32}}, "only the value"},
        {"Authorization:Bearer abcdefgh12", {{21, 31}}, "joined label"},
        {"Authorization: Bearer abcdefg", {}, "value too short"},
        {"Bearer abcdefgh12", {}, "Bearer opens the text"},
        {"X-Auth: Bearer abcdefgh12", {}, "label is no authorization"},
        {"ghp_abcdefghijklmnop\r\nAKIAIOSFODNN7EXAMPLE", {{0, 20}, {21, 41}}, "a line break is one character"},
        {"h" + kDecomposedE + "llo ghp_abcdefghijklmnop!", {{6, 27}}, "offsets in characters"},
        {"Authorization: Bearer ghp_abcdefghijklmnop Bearer abcdefgh12",
         {{22, 42}},
         "a credential token still counts as the previous token"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secretTokenRanges(c.text), c.expected) << c.why << ": " << c.text;
    }
}

TEST(CredentialMasking, MaskSecretTokens) {
    const std::string spaces20(20, ' ');
    struct Case {
        std::vector<std::string> texts;
        std::optional<std::string> placeholder;
        std::vector<std::string> expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, {}, "no texts"},
        {{""}, "[redacted]", {""}, "one empty text"},
        {{"plain text, nothing secret"}, "[redacted]", {"plain text, nothing secret"}, "unchanged"},
        {{"my key is ghp_abcdefghijklmnop ok"}, std::nullopt, {"my key is " + spaces20 + " ok"}, "blanked"},
        {{"my key is ghp_abcdefghijklmnop ok"}, "[redacted]", {"my key is [redacted] ok"}, "replaced"},
        {{kDecomposedE + " ghp_abcdefghijklmnop"},
         std::nullopt,
         {kDecomposedE + " " + spaces20},
         "other characters keep their bytes"},
        {{"ghp_abcdefghijklmnop  AKIAIOSFODNN7EXAMPLE"},
         "[REDACTED]",
         {"[REDACTED]  [REDACTED]"},
         "one placeholder each, white space kept"},
        {{"Authorization: Bearer abcdefgh12"}, "[redacted]", {"Authorization: Bearer [redacted]"}, "labels kept"},
        // A token running across the seam of two texts.
        {{"token ghp_abcdef", "ghijklmnop rest"},
         std::nullopt,
         {"token " + std::string(10, ' '), std::string(10, ' ') + " rest"},
         "blanked across texts"},
        {{"token ghp_abcdef", "ghijklmnop rest"}, "[redacted]", {"token [redacted]", " rest"}, "one placeholder"},
        {{"ghp_abcdefghijklmnop", "", "next"}, "*", {"*", "", ""}, "through an empty text"},
        {{"bad \xFF\xFE bytes ghp_abcdefghijklmnop"},
         "[redacted]",
         {"bad \xFF\xFE bytes [redacted]"},
         "ill-formed UTF-8 is copied through"},
    };
    for (const auto& c : cases) {
        const auto masked = c.placeholder ? maskSecretTokens(c.texts, *c.placeholder) : maskSecretTokens(c.texts);
        EXPECT_EQ(masked, c.expected) << c.why;
    }
}
