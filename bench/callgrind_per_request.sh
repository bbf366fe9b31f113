#!/bin/bash
# bench/callgrind_per_request.sh [BUILD_DIR [N]]: user-space instructions per request of our
# Modbus master and of libmodbus's, over loopback TCP and a pseudo-terminal RTU line, requests
# alternately of 1 and 125 registers (parsetta-bench --count). Each master runs N and 2 x N
# requests (default N 1000) under valgrind's callgrind; the difference of the two instruction
# counts of the master's process, over N, is the work of one request, start-up and shut-down
# left out; printed for the whole process and for the thread that makes the requests. Needs
# valgrind (Debian package valgrind).
set -euo pipefail
build=${1:-build}
n=${2:-1000}
bench="$build/bin/parsetta-bench"
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of the master's process (the first output files are the parent's): the whole
# process, and the thread that makes the requests (the driver's scan and update threads tick
# now and then; under valgrind, which runs the program many times slower, they tick more often
# per request than they would at full speed, so the whole-process figure overstates them).
instructions() {
    local out="$work/$1-$2-$3"
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out.%p" "$bench" \
        --count "$3" "$1" "$2" >/dev/null 2>"$out.log" ||
        { echo "failed: $1 $2 $3" >&2; cat "$out.log" >&2; exit 1; }
    local parent all main
    parent=$(grep -m1 -o '==[0-9]*==' "$out.log" | tr -d '=')
    all=$(cat "$out.$parent"-* | awk '/^summary:/ {sum += $2} END {print sum}')
    main=$(awk '/^summary:/ {print $2}' "$out.$parent-01")
    echo "$all $main"
}

printf "%-10s %-5s %14s %14s\n" master line "instr/request" "of the caller"
for line in tcp rtu; do
    for master in ours libmodbus; do
        read -r oneAll oneMain <<<"$(instructions "$master" "$line" "$n")"
        read -r twoAll twoMain <<<"$(instructions "$master" "$line" $((2 * n)))"
        printf "%-10s %-5s %14.0f %14.0f\n" "$master" "$line" \
            "$(echo "($twoAll - $oneAll) / $n" | bc -l)" "$(echo "($twoMain - $oneMain) / $n" | bc -l)"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
