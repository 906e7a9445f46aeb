#!/bin/sh
# What of a ctest run is worth reading: the tests that did not pass, with
# their output, then the given figure files (the long random runs'), then
# ctest's closing summary, which stays the last thing printed. A log without
# that summary (ctest stopped early) is printed whole.
# Usage: test-summary.sh CTEST_LOG [FIGURES...]; missing figure files are skipped.
set -u
log=$1
shift

# A test's lines run from its "N/M Test #K: name ... Passed" line (printed
# when it ends, with its output after it under --output-on-failure) to the
# next test's line or a "Start" line. The padding dots are squeezed.
awk '
    /^ +Start +[0-9]+: / { show = 0; next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        show = ($0 !~ / Passed +[0-9.]+ sec$/)
        gsub(/\.\.\.+/, "...")
    }
    /^[0-9]+% tests passed/ { exit }
    show
' "$log"

for figures in "$@"; do
    if [ -f "$figures" ]; then
        cat "$figures"
    fi
done

if grep -q '^[0-9]*% tests passed' "$log"; then
    echo
    sed -n '/^[0-9]*% tests passed/,$p' "$log"
else
    cat "$log"
fi
