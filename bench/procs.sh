# What the benchmark scripts read of and do to the processes they start, sourced by bench/run,
# bench/wayland and bench/wayland-scales.

# Ends a process this script started, by its pid, and reaps it.
stop_pid() {
    local pid=$1
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

voluntary() {
    awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status"
}

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

run_ns() {  # time on the CPU in nanoseconds, where the kernel keeps it exactly
    if [[ -r /proc/$1/schedstat ]]; then awk '{ print $1 }' "/proc/$1/schedstat"; else echo 0; fi
}
