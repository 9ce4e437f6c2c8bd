#!/bin/sh
# run.sh BENCH_PLATFORM [benchmark options]
# Runs the window backend benchmarks in a virtual X server of their own.
# Example: bench/platform/run.sh build/bench/platform/bench_platform
set -eu
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
