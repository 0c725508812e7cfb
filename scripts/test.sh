#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test (Debug, ASan and UBSan); fails when a
# test was skipped that is not allowed to be (Tests/allowed-skips.txt): everything they need is installed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-dependencies.sh
cmake --preset ci
cmake --build --preset ci
report="$root/build/ci/test-report.xml"
rm -f "$report"
status=0
# The keychain tests talk to a real Secret Service on a private session bus.
dbus-run-session -- bash scripts/with-keyring.sh ctest --preset ci --output-junit "$report" || status=$?
bash scripts/check-skipped-tests.sh "$report" Tests/allowed-skips.txt || status=1
exit "$status"
