/*
 * txnorm: the text normaliser's C interface.
 *
 * Spoken forms to written forms ("twenty three dollars" -> "$23", inverse text
 * normalisation, the txnorm_itn family) and written forms to spoken forms
 * ("$23" -> "twenty three dollars", the txnorm_tn family) for English, German,
 * Spanish, French, Hindi, Japanese and Chinese, plus a process-wide list of the
 * caller's own spoken-to-written replacements (txnorm_custom_rule_*).
 *
 * Strings: every argument is a NUL-terminated UTF-8 string; an argument that is
 * NULL or not valid UTF-8 makes a string-returning function return NULL.
 * Every char* result (except txnorm_version's) is a fresh buffer owned by the
 * caller, to be released exactly once with txnorm_string_free and in no other
 * way. The library keeps no pointer into arguments or results.
 *
 * Language codes are exactly two lower-case bytes: "en", "de", "es", "fr",
 * "hi", "ja", "zh". Any other code selects nothing; each function says what it
 * does then.
 *
 * Threading: every function may be called from any thread, also concurrently.
 *
 *   char *out = txnorm_itn("it costs twenty dollars");
 *   if (out) { puts(out); txnorm_string_free(out); }
 */
#ifndef TXNORM_H
#define TXNORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* English spoken-to-written span search, spans of up to 16 tokens, both flags off. */
char *txnorm_itn(const char *text);

/* The same with flags (non-zero means on); max_span 0 means 16. Whatever the
 * max span, no span of more than 32 tokens is searched. */
char *txnorm_itn_with_options(const char *text, int sequence_numbers, uint32_t max_span,
                              int keep_second);

/* Spoken-to-written by language, max span 16; an unknown code runs the English search. */
char *txnorm_itn_lang(const char *text, const char *lang);

/* The light whole-text pass: the whole trimmed text is offered as one span. */
char *txnorm_itn_light(const char *text, int sequence_numbers, int keep_second);

/* The English whole-text cascade (keep_second off). */
char *txnorm_itn_whole(const char *text);

/* Grammar-based written-to-spoken normalisation for the seven codes; NULL for
 * any other code. Gives the input unchanged when the grammars have no path. */
char *txnorm_tn(const char *text, const char *lang);

/* Rule-based written-to-spoken normalisation of the whole trimmed text; an
 * unknown code runs the English rules. */
char *txnorm_tn_rules(const char *text, const char *lang);

/* The English whole-text rule cascade. */
char *txnorm_tn_rules_en(const char *text);

/* Rule-based span search by language, max span 16; an unknown code is English. */
char *txnorm_tn_rules_span(const char *text, const char *lang);

/* The same with a given max span (0 and 1 both mean one-token spans; no span
 * of more than 32 tokens is searched). */
char *txnorm_tn_rules_with_span(const char *text, const char *lang, uint32_t max_span);

/* The English rule-based span search, max span 16. */
char *txnorm_tn_en_span(const char *text);

/* The same with a given max span (0 and 1 both mean one-token spans; no span
 * of more than 32 tokens is searched). */
char *txnorm_tn_en_with_span(const char *text, uint32_t max_span);

/* Adds or replaces the custom rule for a spoken text (matched without regard to
 * letter case). Does nothing when an argument is NULL or not valid UTF-8. */
void txnorm_custom_rule_add(const char *spoken, const char *written);

/* Removes the rule for a spoken text; true when a rule was removed. */
bool txnorm_custom_rule_remove(const char *spoken);

/* Number of custom rules. */
size_t txnorm_custom_rule_count(void);

/* Removes every custom rule. */
void txnorm_custom_rules_clear(void);

/* Releases a string returned by this library; NULL does nothing. */
void txnorm_string_free(char *s);

/* The library version, a static string ("0.3.0"); never release it. */
const char *txnorm_version(void);

#ifdef __cplusplus
}
#endif

#endif /* TXNORM_H */
