#!/usr/bin/env bash
# Runs the host built with AddressSanitizer under LeakSanitizer. The control
# run drops a block of the host's own and must be reported; when it is not,
# LeakSanitizer cannot run here and the test is skipped (77). The real run
# holds a drawn pixel map and a prepared texture at exit and must report
# nothing.
# usage: check_leaks.sh HOST
set -uo pipefail
host=$1
export ASAN_OPTIONS=detect_leaks=1
control=$("$host" drop 2>&1)
if ! grep -q 'Direct leak of 37 byte' <<<"$control"; then
  echo "LeakSanitizer does not run here:"
  echo "$control"
  exit 77
fi
output=$("$host" 2>&1)
status=$?
echo "$output"
if grep -q 'LeakSanitizer' <<<"$output"; then exit 1; fi
exit $status
