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
