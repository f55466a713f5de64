#!/usr/bin/env bash
# Usage: bench/startup.sh PATH-TO-BENCH_STARTUP PATH-TO-ORVI [ROUNDS]
# The island's start-up against a bare GLFW + OpenGL window, both started by bench_startup on the
# same private X server, in the same network namespace, rounds interleaved (default 10).
set -euo pipefail
probe=${1:?usage: startup.sh PATH-TO-BENCH_STARTUP PATH-TO-ORVI [ROUNDS]}
program=${2:?usage: startup.sh PATH-TO-BENCH_STARTUP PATH-TO-ORVI [ROUNDS]}
rounds=${3:-10}

source "$(dirname "${BASH_SOURCE[0]}")/private_desktop.sh"
"${namespace[@]}" -- "$probe" "$program" "$rounds"
