#!/usr/bin/env bash
# The end of a sanitizer run (tools/sanitizer-test.sh, tools/tsan-test.sh): prints every report
# the programs wrote to REPORTS_DIR and fails when there is one, even if each test passed;
# otherwise exits with the suite's STATUS.
#   tools/sanitizer-reports.sh REPORTS_DIR STATUS
set -euo pipefail
reports=$1
status=$2
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:"
  for report in "$reports"/*; do
    echo "== $report"
    cat "$report"
  done
  exit 1
fi
exit "$status"
