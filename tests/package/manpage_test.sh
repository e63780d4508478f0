#!/usr/bin/env bash
# The manual page renders without a warning from man or groff, in a UTF-8 and in the C locale, and
# it documents what the program's usage text names: every verb and option, and every exit status.
# Usage: manpage_test.sh PAGE BRIXPULSE
set -uo pipefail
page=$1
program=$2
failures=0
fail()
{
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for locale in C.UTF-8 C; do
  warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  status=$?
  ((status == 0)) || fail "man exits with $status in the $locale locale"
  [[ -z $warnings ]] || fail "man warns in the $locale locale:"$'\n'"$warnings"
done

# Wide enough that no option is broken across lines; plain ASCII without overstriking.
rendered=$(LC_ALL=C MANWIDTH=400 man -l "$page" 2>/dev/null | col -b)
[[ -n $rendered ]] || fail "the page renders as nothing"

usage=$("$program" --help) || { echo "FAIL: $program --help"; exit 1; }
synopsis=$(sed -n '1,/^$/p' <<<"$usage")
options=$(grep -oE -- '(^|[[ |])--?[a-z][a-z-]*' <<<"$usage" | sed -E 's/^[[ |]//' | sort -u)
[[ -n $options ]] || fail "no options found in the usage text"
# Each option is a tag of the OPTIONS section, alone or after its short form ("-o, --output OUT").
option_section=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$rendered")
for option in $options; do
  grep -qE -- "^ {7}(-[a-z], )?${option}([ ,]|$)" <<<"$option_section" || fail "OPTIONS has no entry for $option"
done
verbs=$(awk '$1 == "Usage:" { $1 = "" } $1 == "brixpulse" && $2 ~ /^[a-z]+$/ { print $2 }' <<<"$synopsis")
[[ -n $verbs ]] || fail "no verbs found in the usage text"
for verb in $verbs; do
  # A verb is a heading of its own, at the indentation of the section's tags.
  grep -qE "^ {7}${verb}( |$)" <<<"$rendered" || fail "the page has no entry for the verb $verb"
done

# Each number of the usage text's exit status paragraph is a tag of the EXIT STATUS section.
statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$usage" | grep -oE '\b[0-9]+\b' | sort -un)
[[ -n $statuses ]] || fail "no exit statuses found in the usage text"
section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$rendered")
for status in $statuses; do
  grep -qE "^ {7}([0-9]+, )*${status}(,| |$)" <<<"$section" || fail "EXIT STATUS does not list $status"
done

if ((failures)); then
  echo "$failures manual page check(s) failed"
  exit 1
fi
echo "manual page: all checks passed"
