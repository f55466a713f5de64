# Shared by the scripts that watch programs in the Windows stage's virtual desktop (sourced).

# The virtual desktop's X window (Wine names it after the desktop).
desktop_window() {
    xdotool search --name 'Wine desktop' 2>/dev/null | head -1
}

# wait_until SECONDS COMMAND...: polls until the command succeeds.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}

# stop_wine_program PID EXE-NAME: ends a Windows program this test started with `wine … &` (PID
# may be empty). Its Wine process may outlive the wine launcher: every copy of EXE-NAME ends too.
stop_wine_program() {
    if [[ -n "$1" ]]; then
        kill "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
    wine taskkill /f /im "$2" >/dev/null 2>&1
}
