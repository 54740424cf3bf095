// txnorm: a command-line front end over the normaliser's C interface.
//
//   txnorm itn [--lang L] [--sequence-numbers] [--keep-second] [--max-span N]
//              [--light | --whole] TEXT
//   txnorm tn [--lang L] TEXT                      grammar-based, default "en"
//   txnorm tn-rules [--lang L] [--span] [--max-span N] TEXT
//   txnorm rule add SPOKEN WRITTEN | rule remove SPOKEN | rule count | rule clear
//   txnorm version
//
// Several commands can run in one process (custom rules live only as long as
// the process) when separated by a ";" argument:
//   txnorm rule add "dollar sign" '$' ';' itn "a dollar sign"
//
// Exit status: 0 on success, 1 when the library gives no result (an unknown
// language code for tn, text that is not UTF-8, also in a rule to add), 2 on a
// usage error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/ustring.h>

#include "txnorm.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoResult = 1;

int usage(const char* why) {
  std::fprintf(stderr,
               "txnorm: %s\n"
               "usage: txnorm itn [--lang L] [--sequence-numbers] [--keep-second] [--max-span N]"
               " [--light | --whole] TEXT\n"
               "       txnorm tn [--lang L] TEXT\n"
               "       txnorm tn-rules [--lang L] [--span] [--max-span N] TEXT\n"
               "       txnorm rule add SPOKEN WRITTEN | rule remove SPOKEN | rule count | rule clear\n"
               "       txnorm version\n"
               "Commands may be chained with a \";\" argument.\n",
               why);
  return kUsage;
}

int print_owned(char* result) {
  if (!result) {
    std::fprintf(stderr, "txnorm: no result\n");
    return kNoResult;
  }
  std::printf("%s\n", result);
  txnorm_string_free(result);
  return 0;
}

struct Options {
  std::string lang;
  bool lang_given = false;
  bool sequence_numbers = false;
  bool keep_second = false;
  bool light = false;
  bool whole = false;
  bool span = false;
  std::optional<std::uint32_t> max_span;
  std::vector<std::string> positional;
};

std::optional<std::uint32_t> parse_span(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Parses flags; returns an error text or nothing.
std::optional<std::string> parse_options(const std::vector<std::string>& args, std::size_t from, Options& o) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lang" || a == "--max-span") {
      if (i + 1 >= args.size()) return a + " needs a value";
      const std::string& value = args[++i];
      if (a == "--lang") {
        o.lang = value;
        o.lang_given = true;
      } else if (!(o.max_span = parse_span(value))) {
        return "bad --max-span value: " + value;
      }
    } else if (a == "--sequence-numbers") {
      o.sequence_numbers = true;
    } else if (a == "--keep-second") {
      o.keep_second = true;
    } else if (a == "--light") {
      o.light = true;
    } else if (a == "--whole") {
      o.whole = true;
    } else if (a == "--span") {
      o.span = true;
    } else if (a == "--") {
      o.positional.insert(o.positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return "unknown option " + a;
    } else {
      o.positional.push_back(a);
    }
  }
  return std::nullopt;
}

int run_itn(const Options& o) {
  if (o.positional.size() != 1) return usage("itn takes one TEXT");
  const char* text = o.positional[0].c_str();
  if (o.light) return print_owned(txnorm_itn_light(text, o.sequence_numbers, o.keep_second));
  if (o.whole) return print_owned(txnorm_itn_whole(text));
  if (o.lang_given) return print_owned(txnorm_itn_lang(text, o.lang.c_str()));
  return print_owned(txnorm_itn_with_options(text, o.sequence_numbers, o.max_span.value_or(0), o.keep_second));
}

int run_tn(const Options& o) {
  if (o.positional.size() != 1) return usage("tn takes one TEXT");
  return print_owned(txnorm_tn(o.positional[0].c_str(), o.lang_given ? o.lang.c_str() : "en"));
}

int run_tn_rules(const Options& o) {
  if (o.positional.size() != 1) return usage("tn-rules takes one TEXT");
  const char* text = o.positional[0].c_str();
  const char* lang = o.lang_given ? o.lang.c_str() : "en";
  if (o.span || o.max_span) {
    return print_owned(txnorm_tn_rules_with_span(text, lang, o.max_span.value_or(16)));
  }
  return print_owned(txnorm_tn_rules(text, lang));
}

// The library quietly ignores a rule that is not UTF-8; the tool says so.
bool is_utf8(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND;
}

int run_rule(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("rule needs add, remove, count or clear");
  const std::string& verb = args[1];
  if (verb == "add" && args.size() == 4) {
    for (std::size_t k : {2, 3}) {
      if (!is_utf8(args[k]) || args[k].find('\0') != std::string::npos) {
        std::fprintf(stderr, "txnorm: rule add: the %s text is not valid UTF-8; no rule was added\n",
                     k == 2 ? "spoken" : "written");
        return kNoResult;
      }
    }
    txnorm_custom_rule_add(args[2].c_str(), args[3].c_str());
    return 0;
  }
  if (verb == "remove" && args.size() == 3) {
    std::printf("%s\n", txnorm_custom_rule_remove(args[2].c_str()) ? "true" : "false");
    return 0;
  }
  if (verb == "count" && args.size() == 2) {
    std::printf("%zu\n", txnorm_custom_rule_count());
    return 0;
  }
  if (verb == "clear" && args.size() == 2) {
    txnorm_custom_rules_clear();
    return 0;
  }
  return usage("bad rule command");
}

int run_command(const std::vector<std::string>& args) {
  if (args.empty()) return usage("missing command");
  const std::string& command = args[0];
  if (command == "version" && args.size() == 1) {
    std::printf("%s\n", txnorm_version());
    return 0;
  }
  if (command == "rule") return run_rule(args);
  if (command != "itn" && command != "tn" && command != "tn-rules") return usage("unknown command");
  Options options;
  if (auto error = parse_options(args, 1, options)) return usage(error->c_str());
  if (command == "itn") return run_itn(options);
  if (command == "tn") return run_tn(options);
  return run_tn_rules(options);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<std::string>> commands(1);
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == ";") {
      commands.emplace_back();
    } else {
      commands.back().emplace_back(argv[i]);
    }
  }
  for (const auto& command : commands) {
    if (int status = run_command(command); status != 0) return status;
  }
  return 0;
}
