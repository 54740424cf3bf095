#!/bin/sh
# "txnorm rule add" with text that is not UTF-8 (spoken, then written): a
# message naming the problem and exit status 1, and no rule added.
#   sh RunCliInvalidRule.sh <txnorm>
cli="$1"
for args in "$(printf 'caf\351') cafe" "cafe $(printf '\377')"; do
  # shellcheck disable=SC2086
  out=$("$cli" rule add $args 2>&1)
  status=$?
  if [ "$status" -ne 1 ]; then echo "rule add $args: exit $status: $out"; exit 1; fi
  case "$out" in
    *"is not valid UTF-8; no rule was added"*) ;;
    *) echo "rule add $args: unexpected message: $out"; exit 1 ;;
  esac
done
