#!/usr/bin/env bash
# The skipped-test check on reports shaped as ctest writes them (--output-junit, GoogleTest's skips
# matched by gtest_discover_tests): which skips fail the run, which the allow-list lets pass, and what
# the failure names.
#
#   check-skipped-tests-tests.sh CHECK_SCRIPT
set -euo pipefail

check=$1
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
failures=0

testcase() { # name status [reason]
  echo "	<testcase name=\"$1\" classname=\"$1\" time=\"0.01\" status=\"$2\">"
  if [[ $2 == notrun ]]; then
    echo '		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
    printf '		<system-out>[ RUN      ] %s\n/src/Test.cpp:3: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n</system-out>\n' \
      "$1" "$3" "$1"
  else
    printf '		<system-out>[       OK ] %s (0 ms)\n</system-out>\n' "$1"
  fi
  echo '	</testcase>'
}

{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="(empty)" tests="4" failures="0" disabled="0" skipped="2">'
  testcase "Suite.Runs" run
  testcase "Suite.NeedsAnXServer" notrun "no Xvfb here"
  testcase "Cases/Suite.OnEach/first  # GetParam() = first" notrun "no weston&apos;s socket"
  testcase "Suite.SaysSkippedInItsName" run
  echo '</testsuite>'
} >"$folder/skipped.xml"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<testsuite name="(empty)" tests="1" failures="0" disabled="0" skipped="0">'
  testcase "Suite.Runs" run
  echo '</testsuite>'
} >"$folder/none.xml"

expect() { # what, expected exit code, expected text ("" for none), check's arguments...
  local what=$1 code=$2 text=$3
  shift 3
  local output status=0
  output="$(bash "$check" "$@" 2>&1)" || status=$?
  if [[ $status -ne $code ]]; then
    echo "FAILED: $what: exit $status, not $code; said:"$'\n'"$output"
    failures=$((failures + 1))
  elif [[ -n $text && $output != *"$text"* ]]; then
    echo "FAILED: $what: did not say \"$text\"; said:"$'\n'"$output"
    failures=$((failures + 1))
  elif [[ -z $text && -n $output ]]; then
    echo "FAILED: $what: said something:"$'\n'"$output"
    failures=$((failures + 1))
  fi
}

printf '# nothing may skip\n\n' >"$folder/none-allowed.txt"
expect "a skip is named with its reason" 1 "Suite.NeedsAnXServer: no Xvfb here" \
  "$folder/skipped.xml" "$folder/none-allowed.txt"
expect "a parameterised skip is named, its reason unescaped" 1 \
  "Cases/Suite.OnEach/first  # GetParam() = first: no weston's socket" "$folder/skipped.xml" "$folder/none-allowed.txt"
expect "the count of the skips that fail" 1 "2 test(s) skipped" "$folder/skipped.xml" "$folder/none-allowed.txt"

printf 'Suite.NeedsAnXServer  an X server may be missing\n' >"$folder/one-allowed.txt"
expect "an allowed skip beside one that is not" 1 "1 test(s) skipped" "$folder/skipped.xml" "$folder/one-allowed.txt"

printf 'Suite.NeedsAnXServer  an X server may be missing  # a comment\nCases/Suite.OnEach/*  no compositor\n' \
  >"$folder/all-allowed.txt"
expect "every skip allowed, by name and by pattern" 0 "2 skipped test(s), each allowed" \
  "$folder/skipped.xml" "$folder/all-allowed.txt"

printf 'Suite.NeedsAnXServer\n' >"$folder/no-reason.txt"
expect "an allowance must say why" 1 "allows Suite.NeedsAnXServer without saying why" \
  "$folder/none.xml" "$folder/no-reason.txt"

expect "nothing skipped: nothing said" 0 "" "$folder/none.xml" "$folder/none-allowed.txt"
expect "no report is a failure" 1 "no test report" "$folder/missing.xml" "$folder/none-allowed.txt"

if ((failures > 0)); then
  exit 1
fi
echo "the skipped-test check: every case passed"
