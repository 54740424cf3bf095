#include "textnorm/src/fst/driver/TaggedTokens.h"

#include <gtest/gtest.h>

#include <string>

namespace txnorm {
namespace {

FieldList parse_all(std::string_view text) {
  std::size_t cursor = 0;
  return fst_parse_tokens(text, cursor);
}

TaggedField text_field(std::string name, std::string value) {
  return TaggedField{std::move(name), FieldValue{FieldValue::Kind::text, std::move(value), {}}};
}
TaggedField nested_field(std::string name, FieldList fields) {
  return TaggedField{std::move(name), FieldValue{FieldValue::Kind::nested, {}, std::move(fields)}};
}
TaggedField preserve_field() {
  return TaggedField{"preserve_order", FieldValue{FieldValue::Kind::preserve_order, {}, {}}};
}

// A compact picture of a parsed list: name=value, name{...}, name!.
std::string describe(const FieldList& fields) {
  std::string out;
  for (const TaggedField& f : fields) {
    if (!out.empty()) out += ' ';
    switch (f.value.kind) {
      case FieldValue::Kind::text: out += f.name + "=" + f.value.text; break;
      case FieldValue::Kind::nested: out += f.name + "{" + describe(f.value.nested) + "}"; break;
      case FieldValue::Kind::preserve_order: out += f.name + "!"; break;
    }
  }
  return out;
}

TEST(TokenParser, ReadsTaggedTokens) {
  struct Case {
    const char* text;
    const char* parsed;
  };
  const Case cases[] = {
      {"tokens { cardinal { integer: \"23\" } } tokens { name: \"apples\" }",
       "tokens{cardinal{integer=23}} tokens{name=apples}"},
      {"name: \"a\"b\" ", "name=a\"b"},
      {"name: \"cut off", "name=cut off"},
      {"name:", "name="},
      {"name: plain\" rest: \"x\"", "name=plain rest=x"},
      {"tokens foo: \"x\"", "tokens{foo=x}"},
      {"money { preserve_order: true currency: \"$\" }", "money{preserve_order! currency=$}"},
      {"preserve_order", "preserve_order!"},
      {"a: \"1\" } b: \"2\"", "a=1"},
      {"@@@ name: \"x\"", ""},
      {"  \t a: \"back\\slash\"", "a=back\\slash"},
      {"a { b: \"1\"", "a{b=1}"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parse_all(c.text)), c.parsed) << c.text;
}

TEST(TokenParser, StopsAtItsDepthLimitWithoutRecursingFurther) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "a { ";
  std::size_t cursor = 0;
  FieldList fields = fst_parse_tokens(deep, cursor);
  std::size_t depth = 0;
  const FieldList* level = &fields;
  while (!level->empty()) {
    ++depth;
    level = &level->front().value.nested;
  }
  EXPECT_LT(depth, kMaxTokenDepth);
  EXPECT_GT(depth, 10u);
}

TEST(TokenWriter, WritesTheShapesTheVerbalizersRead) {
  EXPECT_EQ(fst_serialize_token({text_field("integer", "12")}), std::vector<std::string>{"integer: \"12\" "});
  EXPECT_EQ(fst_serialize_token({text_field("negative", "-"), text_field("integer", "5")}),
            (std::vector<std::string>{"negative: \"-\" integer: \"5\" ", "integer: \"5\" negative: \"-\" "}));
  EXPECT_EQ(fst_serialize_token({nested_field("cardinal", {text_field("integer", "12")})}),
            std::vector<std::string>{" cardinal { integer: \"12\"  } "});
  EXPECT_EQ(fst_serialize_token({text_field("a", "1"), preserve_field(), text_field("b", "2")}),
            std::vector<std::string>{"a: \"1\" preserve_order: true b: \"2\" "});
  EXPECT_EQ(fst_serialize_token({}), std::vector<std::string>{""});
  // Values are written verbatim.
  EXPECT_EQ(fst_serialize_token({text_field("q", "say \"hi\"")}), std::vector<std::string>{"q: \"say \"hi\"\" "});
}

TEST(TokenWriter, CardinalTokenMatchesTheDocumentedSpacing) {
  FieldList token = {nested_field("tokens", {nested_field("cardinal", {text_field("integer", "23")})})};
  EXPECT_EQ(fst_serialize_token(token),
            std::vector<std::string>{" tokens {  cardinal { integer: \"23\"  }  } "});
}

TEST(TokenWriter, TriesEveryFieldOrderInOrder) {
  FieldList time = {text_field("hours", "h"), text_field("minutes", "m"), text_field("suffix", "s")};
  auto all = fst_serialize_token(time);
  const std::vector<std::string> want = {
      "hours: \"h\" minutes: \"m\" suffix: \"s\" ", "hours: \"h\" suffix: \"s\" minutes: \"m\" ",
      "minutes: \"m\" hours: \"h\" suffix: \"s\" ", "minutes: \"m\" suffix: \"s\" hours: \"h\" ",
      "suffix: \"s\" hours: \"h\" minutes: \"m\" ", "suffix: \"s\" minutes: \"m\" hours: \"h\" "};
  EXPECT_EQ(all, want);

  auto orders = fst_field_orders(time);
  ASSERT_EQ(orders.size(), 6u);
  EXPECT_EQ(orders[3][0].name, "minutes");
  EXPECT_EQ(orders[3][1].name, "suffix");
}

TEST(TokenWriter, PreserveOrderKeepsTheClassifiedOrder) {
  FieldList money = {nested_field(
      "money", {text_field("integer_part", "4"), text_field("currency_maj", "$"), text_field("fractional_part", "50"),
                text_field("currency_min", "c"), preserve_field()})};
  auto all = fst_serialize_token({nested_field("tokens", money)});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0],
            " tokens {  money { integer_part: \"4\" currency_maj: \"$\" fractional_part: \"50\" "
            "currency_min: \"c\" preserve_order: true  }  } ");
}

TEST(TokenWriter, NestedVariantsVaryFastestWithinEachParentOrdering) {
  FieldList fields = {nested_field("p", {text_field("x", "1"), text_field("y", "2")}), text_field("q", "3")};
  const std::vector<std::string> want = {
      " p { x: \"1\" y: \"2\"  } q: \"3\" ",
      " p { y: \"2\" x: \"1\"  } q: \"3\" ",
      "q: \"3\"  p { x: \"1\" y: \"2\"  } ",
      "q: \"3\"  p { y: \"2\" x: \"1\"  } ",
  };
  EXPECT_EQ(fst_serialize_token(fields), want);
}

TEST(TokenWriter, GivesTheFirstCandidateOfAHugeTokenWithoutBuildingTheRest) {
  FieldList many;
  for (int i = 0; i < 12; ++i) many.push_back(text_field("f" + std::to_string(i), std::to_string(i)));
  TokenCandidates candidates(many);  // 12! orderings
  auto first = candidates.next();
  auto second = candidates.next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->rfind("f0: \"0\" f1: \"1\" ", 0), 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->rfind("f0: \"0\" f1: \"1\" ", 0), 0u);
}

}  // namespace
}  // namespace txnorm
