#!/usr/bin/env bash
# Fails when a test was skipped that is not on the allow-list. scripts/test.sh (CI) installs everything
# the tests need, so a skip there means that a test counted on did not run: a missing X server, compositor,
# keyring or session bus would otherwise leave the run green with those tests left out.
#
#   check-skipped-tests.sh REPORT.xml ALLOWED
#
# REPORT.xml is ctest's JUnit report (ctest --output-junit). ALLOWED lists the tests that may be skipped,
# one a line: the test's name (a shell pattern) and, after it, why it may be skipped; # starts a comment.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 REPORT.xml ALLOWED" >&2
  exit 2
fi
report="$1"
allowed="$2"
if [[ ! -f "$report" ]]; then
  echo "check-skipped-tests: no test report at $report" >&2
  exit 1
fi

patterns=()
while IFS= read -r line || [[ -n "$line" ]]; do
  line="${line%%#*}"
  read -r pattern why <<<"$line" || true
  [[ -z "${pattern:-}" ]] && continue
  if [[ -z "${why:-}" ]]; then
    echo "check-skipped-tests: $allowed allows $pattern without saying why" >&2
    exit 1
  fi
  patterns+=("$pattern")
done <"$allowed"

# Each test that did not run, as "name<TAB>reason": GoogleTest writes the reason on the line after
# "file:line: Skipped".
skipped="$(awk '
  function unescape(text) {
    gsub(/&quot;/, "\"", text); gsub(/&apos;/, "\047", text); gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text)
    gsub(/&amp;/, "\\&", text)
    return text
  }
  /<testcase name="/ {
    match($0, /name="[^"]*"/)
    name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
    notRun = $0 ~ /status="notrun"/
    reason = ""; reasonNext = 0
    next
  }
  notRun && reasonNext { reason = unescape($0); reasonNext = 0; next }
  notRun && reason == "" && /: Skipped$/ { reasonNext = 1; next }
  /<\/testcase>/ {
    if (notRun) print name "\t" (reason == "" ? "(no reason given)" : reason)
    notRun = 0
  }
' "$report")"

unexpected=()
allowedCount=0
while IFS=$'\t' read -r name reason; do
  [[ -z "$name" ]] && continue
  isAllowed=""
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053 # the allow-list holds patterns
    if [[ "$name" == $pattern ]]; then
      isAllowed=1
      break
    fi
  done
  if [[ -n "$isAllowed" ]]; then
    allowedCount=$((allowedCount + 1))
  else
    unexpected+=("$name: $reason")
  fi
done <<<"$skipped"

if ((${#unexpected[@]} > 0)); then
  echo "check-skipped-tests: ${#unexpected[@]} test(s) skipped that must run here (everything they need is installed by scripts/install-dependencies.sh):" >&2
  printf '  %s\n' "${unexpected[@]}" >&2
  echo "Install what they need, or allow one in $allowed with the reason it may not run." >&2
  exit 1
fi
if ((allowedCount > 0)); then
  echo "check-skipped-tests: $allowedCount skipped test(s), each allowed in $allowed"
fi
