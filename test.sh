#!/usr/bin/env bash
# Builds and runs every test: the unit and real-backend tests, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the fuzz targets for 30 s each, and the Windows
# build's tests under Wine.
# Ends with one line "N passed, N failed" over all of them.
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)
./deps/install.sh || { echo "dependency installation failed"; echo "0 passed, 1 failed"; exit 1; }

jobs=$(nproc)
passed=0
failed=0
skipped=0

# What the run makes in the temporary folder goes below a folder of its own, so that two runs side
# by side never meet there and nothing stays behind. (The program tests' slots stay machine-wide in
# /tmp/orvi-program-slots: they share the machine between runs.)
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvi-run-XXXXXX") || { echo "no temporary folder"; echo "0 passed, 1 failed"; exit 1; }
export TMPDIR=$run_tmp
# Every process of the run inherits this mark; at its end the run looks for processes that still
# carry it.
export ORVI_TEST_RUN=${run_tmp##*/}

# The processes, other than this script, that carry the run's mark.
leftover_pids=()
find_leftovers() {
    leftover_pids=()
    local dir pid entry
    local -a entries
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [[ $pid == "$$" ]] && continue
        # Builtins only: looking starts no process that carries the mark itself.
        mapfile -d '' entries 2>/dev/null <"$dir/environ" || continue
        for entry in "${entries[@]}"; do
            if [[ $entry == "ORVI_TEST_RUN=$ORVI_TEST_RUN" ]]; then
                leftover_pids+=("$pid")
                break
            fi
        done
    done
}

# Every process a test started ends with the test: one still running now is a fault of that test.
# Each is named, counted as a failure and ended.
check_leftovers() {
    local pid command
    find_leftovers
    for pid in "${leftover_pids[@]}"; do
        command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
        echo "left running by the tests: $pid $command"
        failed=$((failed + 1))
    done
    [[ ${#leftover_pids[@]} -gt 0 ]] && kill -KILL "${leftover_pids[@]}" 2>/dev/null
    return 0
}

remove_run_tmp() {
    chmod -R u+rwx "$run_tmp" 2>/dev/null
    rm -rf "$run_tmp"
}
trap remove_run_tmp EXIT

export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Adds the counts of one ctest JUnit report.
count_junit() {
    local report=$1 tests fails skips
    if [[ ! -f "$report" ]]; then
        failed=$((failed + 1))
        return
    fi
    # The counts are the first attributes of the report's one <testsuite> element.
    tests=$(grep -o -m1 '[[:space:]]tests="[0-9]*"' "$report" | grep -o '[0-9]*')
    fails=$(grep -o -m1 '[[:space:]]failures="[0-9]*"' "$report" | grep -o '[0-9]*')
    skips=$(grep -o -m1 '[[:space:]]skipped="[0-9]*"' "$report" | grep -o '[0-9]*')
    tests=${tests:-0}; fails=${fails:-0}; skips=${skips:-0}
    passed=$((passed + tests - fails - skips))
    failed=$((failed + fails))
    skipped=$((skipped + skips))
}

# build_and_test NAME CMAKE-ARGS...: configures build/NAME, builds it and runs its tests.
build_and_test() {
    local name=$1
    shift
    local dir=build/$name
    echo "== $name build"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        failed=$((failed + 1))
        return
    fi
    if ! cmake --build "$dir" -j"$jobs"; then
        failed=$((failed + 1))
        return
    fi
    echo "== $name tests"
    rm -f "$dir/junit.xml"
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure --output-junit junit.xml --timeout 600
    count_junit "$dir/junit.xml"
}

# The modules include and link only the ones below them, and the logic draws nothing: one check.
echo "== module order"
if python3 cmake/check_module_order.py; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

mkdir -p build
build_and_test release -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_and_test asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVI_SANITIZE=ON -DORVI_BENCH=OFF

# Fuzz targets: each runs 30 s on its seeds from fuzz/corpus/<target>; a crash fails the run.
# Two trees: clang with libFuzzer, and GCC for the document module (qpdf's headers do not compile
# with clang in C++23 mode), linked against the same libFuzzer runtime.
fuzz_targets=()
for tree in fuzz fuzz-gcc; do
    echo "== $tree build"
    if [[ $tree == fuzz ]]; then
        compilers=(CC=clang-16 CXX=clang++-16)
    else
        compilers=(CC=gcc CXX=g++)
    fi
    if env "${compilers[@]}" cmake -S . -B "build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVI_FUZZ=ON \
        >"build/$tree.configure.log" 2>&1 && cmake --build "build/$tree" -j"$jobs"; then
        for target in "build/$tree"/fuzz/fuzz_*; do
            [[ -x "$target" ]] && fuzz_targets+=("$target")
        done
    else
        cat "build/$tree.configure.log"
        failed=$((failed + 1))
    fi
done
pids=()
names=()
for target in "${fuzz_targets[@]}"; do
    name=$(basename "$target")
    tree_dir=$(dirname "$(dirname "$target")")
    seeds="fuzz/corpus/${name#fuzz_}"
    work="$tree_dir/work/$name"
    rm -rf "$work"
    mkdir -p "$work" "$seeds"
    "$target" -max_total_time=30 -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$tree_dir/work/$name-" "$work" "$seeds" >"$tree_dir/work/$name.log" 2>&1 &
    pids+=($!)
    names+=("$tree_dir/work/$name")
done
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz $(basename "${names[$i]}"): no crash in 30 s"
        passed=$((passed + 1))
    else
        echo "fuzz $(basename "${names[$i]}"): FAILED"
        tail -40 "${names[$i]}.log"
        failed=$((failed + 1))
    fi
done

# The Windows build: cross-built with the libraries of deps/win64-libs.sh (built once per machine
# into the user's cache), its tests under Wine on a private X server, in a network namespace of
# its own because the island under test announces itself on the LAN.
echo "== windows build"
windows_start=$SECONDS
if prefix=$(nice -n 10 ./deps/win64-libs.sh | tail -1) && [[ -n "$prefix" ]] &&
    cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DORVI_WIN64_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DORVI_LINUX_WIRE_PEER="$root/build/release/tests/net/orvi_wire_peer" \
        -DORVI_LINUX_DOC_JOB="$root/build/release/tests/docs/orvi_doc_job" \
        -DORVI_LINUX_XDND_SOURCE="$root/build/release/tests/integration/orvi_xdnd_source" >build/windows.configure.log 2>&1 &&
    cmake --build build/windows -j"$jobs"; then
    echo "== windows tests (Wine)"
    rm -f build/windows/junit.xml
    isolate=(unshare --net --)
    [[ $(id -u) -eq 0 ]] || isolate=(unshare --net --map-root-user --)
    "${isolate[@]}" bash -c 'ip link set lo up 2>/dev/null; exec "$@"' wine-stage \
        tests/windows/run_under_wine.sh build/windows -j"$jobs" --output-on-failure \
        --output-junit junit.xml --timeout 600
    count_junit build/windows/junit.xml
else
    [[ -f build/windows.configure.log ]] && tail -40 build/windows.configure.log
    failed=$((failed + 1))
fi
echo "windows stage: $((SECONDS - windows_start)) s"

echo "== processes left running"
check_leftovers

echo
if [[ $skipped -gt 0 ]]; then
    echo "$passed passed, $failed failed, $skipped skipped"
else
    echo "$passed passed, $failed failed"
fi
[[ $failed -eq 0 ]]
