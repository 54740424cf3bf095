/* Compiled as strict C99: the public header must stay plain C. */
#include <stdio.h>
#include <string.h>

#include "txnorm.h"

int main(void) {
  char *out;
  int ok;
  if (strcmp(txnorm_version(), "0.3.0") != 0) return 1;
  out = txnorm_itn("  ");
  ok = out != NULL && out[0] == '\0';
  txnorm_string_free(out);
  if (!ok) return 2;
  if (txnorm_tn("text", "xx") != NULL) return 3;
  txnorm_custom_rule_add("c ninety nine", "C99");
  out = txnorm_itn("written in c ninety nine");
  ok = out != NULL && strcmp(out, "written in C99") == 0;
  txnorm_string_free(out);
  if (!ok) return 4;
  if (!txnorm_custom_rule_remove("C NINETY NINE") || txnorm_custom_rule_count() != 0) return 5;
  puts("ok");
  return 0;
}
