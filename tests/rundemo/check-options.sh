#!/bin/bash
# Runs tools/run-demo with options that it refuses before it installs or
# builds anything, and checks what it says and its status.
#
#   check-options.sh RUN_DEMO
set -uo pipefail
run_demo=$1
failures=0

# expect STATUS TEXT ARGS...: run-demo ARGS ends with STATUS and says TEXT.
expect() {
    local status=$1 text=$2
    shift 2
    local said got
    said=$("$run_demo" "$@" 2>&1 </dev/null)
    got=$?
    if [[ $got -ne $status || "$said" != *"$text"* || "$said" == *"unbound variable"* ]]; then
        echo "FAIL: run-demo $*: status $got, said: $said (wanted status $status and: $text)"
        failures=$((failures + 1))
    else
        echo "PASS: run-demo $*"
    fi
}

# An option without its value is told by name.
for option in --seconds --unit-image --sim-arg; do
    expect 2 "run-demo: $option needs a value" "$option"
    expect 2 "run-demo: $option needs a value" --headless "$option"
done
# --screenshot without a file name, last or before another option, takes
# the default file: the options after it are still read (a bad --seconds is
# refused before anything is installed).
expect 2 "run-demo: --seconds takes a whole number" --seconds many --screenshot
expect 2 "run-demo: --seconds takes a whole number" --screenshot --seconds many
expect 2 "run-demo: --seconds takes a whole number" --headless --screenshot --seconds many
expect 2 "run-demo: --seconds takes a whole number" --screenshot shot.png --seconds many
exit $((failures > 0))
