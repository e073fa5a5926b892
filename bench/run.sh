#!/usr/bin/env bash
# The benchmark: morva beside cat, iconv and (where installed) beta2uni on a
# 256 MiB Greek and a 256 MiB Latin corpus file; throughput, peak memory,
# instructions per byte and start-up cost, --nfc and --nfd against the
# default options in paired rounds, and a check that morva's output
# on the whole benchmark corpus is the recorded one.
#
#   bench/run.sh            build, measure, print the table, write bench/results.md
#   bench/run.sh --check    only the output check (no timing)
#   bench/run.sh --record   only (re)write bench/reference.sha256 from this build
#
# Environment: BENCH_RUNS (timed runs per command, default 5), RSS_RUNS
# (runs whose peak memory is measured, the median and the largest kept,
# default 9), BENCH_DATA
# (a directory that keeps the generated inputs between runs; by default they
# go to a temporary directory that is removed at the end), MORVA (a morva
# binary to measure instead of building one), MORVA_BUILD (the build
# directory, default $TMPDIR/morva-bench-build).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$REPO/bench
RUNS=${BENCH_RUNS:-5}
SIZE=256MiB      # the reference checksums are for exactly these inputs
SMALL=16MiB      # instruction counts and the option and trace checks
MODE=measure
case "${1:-}" in
    --record) MODE=record ;;
    --check) MODE=check ;;
    "") ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/morva-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DATA=${BENCH_DATA:-$WORK/data}
mkdir -p "$DATA"
say() { printf '%s\n' "$*" >&2; }

# ---------------------------------------------------------------------------
# The binary
# ---------------------------------------------------------------------------
if [ -z "${MORVA:-}" ]; then
    BUILD=${MORVA_BUILD:-${TMPDIR:-/tmp}/morva-bench-build}
    say "building morva (Release) in $BUILD"
    cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DMORVA_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target morva morva-corpus morva-export >/dev/null
    # The Python module, where the build has it (python3-dev and pybind11).
    cmake --build "$BUILD" -j"$(nproc)" --target _morva >/dev/null 2>&1 || true
    MORVA=$BUILD/morva
fi
# The whole-disc programs beside morva (the exports are timed through them).
CORPUS=$(dirname "$MORVA")/morva-corpus EXPORT=$(dirname "$MORVA")/morva-export

# ---------------------------------------------------------------------------
# Inputs (make_corpus.py writes the same bytes every time)
# ---------------------------------------------------------------------------
make_input() {  # NAME SIZE SOURCE
    if [ ! -s "$DATA/$1" ]; then
        say "making $DATA/$1 ($2 of $3)"
        python3 "$REPO/corpus/tools/make_corpus.py" --bench "$2" --source "$3" "$DATA/$1" >/dev/null
    fi
}
make_input greek.txt "$SIZE" homer
make_input latin.txt "$SIZE" vergil
make_input greek-small.txt "$SMALL" homer
make_input latin-small.txt "$SMALL" vergil
make_input greek-1MiB.txt 1MiB homer
: >"$DATA/empty.txt"
G=$DATA/greek.txt L=$DATA/latin.txt
GS=$DATA/greek-small.txt LS=$DATA/latin-small.txt
bytes() { stat -c %s "$1"; }

# ---------------------------------------------------------------------------
# Output check: every case gives one line "SHA256  LABEL" for what morva
# wrote (standard output, the output file, or the list of per-work files
# with their checksums) and one for its standard error and exit status.
# ---------------------------------------------------------------------------
CHECKS=$WORK/checks.sha256
: >"$CHECKS"
sha() { sha256sum | cut -d' ' -f1; }
note() { printf '%s  %s\n' "$1" "$2" >>"$CHECKS"; }

# check LABEL STDIN WHAT ARGS...: STDIN is "-" (none), "<FILE" or "|FILE"
# (through a pipe); WHAT is "stdout", "file" (ARGS name $O) or "files"
# (-W with ARGS naming $O as the output name).
check() {
    local label=$1 stdin=$2 what=$3 h
    shift 3
    rm -rf "$WORK/out" && mkdir "$WORK/out"
    O=$WORK/out/out
    local args=("${@//@O/$O}")
    case $stdin in
        -) h=$({ "$MORVA" "${args[@]}" </dev/null 2>"$WORK/err"; echo "exit $?" >>"$WORK/err"; } | sha) ;;
        \<*) h=$({ "$MORVA" "${args[@]}" <"${stdin#<}" 2>"$WORK/err"; echo "exit $?" >>"$WORK/err"; } | sha) ;;
        \|*) h=$({ cat "${stdin#|}" | "$MORVA" "${args[@]}" 2>"$WORK/err"; echo "exit $?" >>"$WORK/err"; } | sha) ;;
    esac
    case $what in
        file) h=$(sha <"$O") ;;
        files) h=$(cd "$WORK/out" && sha256sum -- * | sha) ;;
    esac
    note "$h" "$label: $what"
    note "$(sha <"$WORK/err")" "$label: stderr and status"
}

say "checking the output"
note "$(sha <"$G")" "input greek $SIZE"
note "$(sha <"$L")" "input latin $SIZE"
note "$(sha <"$GS")" "input greek $SMALL"
note "$(sha <"$LS")" "input latin $SMALL"
check "greek $SIZE: morva" - stdout "$G"
check "greek $SIZE: morva FILE" - file "$G" @O
check "greek $SIZE: morva -b -x -z" - stdout -b -x -z "$G"
check "greek $SIZE: morva -W" - files -W "$G" @O
check "latin $SIZE: morva -r" - stdout -r "$L"
check "latin $SIZE: morva -r FILE" - file -r "$L" @O
check "latin $SIZE: morva -r -b -x -z" - stdout -r -b -x -z "$L"
check "latin $SIZE: morva -r -W" - files -r -W "$L" @O
check "greek $SMALL: morva -V -C -S -T" - stdout -V -C -S -T "$GS"
check "latin $SMALL: morva -r -V -C -S -T" - stdout -r -V -C -S -T "$LS"
check "greek $SMALL: morva -N -U -p" - stdout -N -U -p "$GS"
check "greek $SMALL: morva -a -X -Y -B" - stdout -a -X -Y -B "$GS"
check "greek $SMALL: morva -Z ... -e -" - stdout -Z '%a %b %y.%z\t' -e - "$GS"
check "greek $SMALL: morva -r (Greek text as Roman)" - stdout -r "$GS"
check "latin $SMALL: morva (Latin text as Greek)" - stdout "$LS"
check "latin $SMALL: morva -r -N -v -w -U" - stdout -r -N -v -w -U "$LS"
check "greek $SMALL: morva from a pipe" "|$GS" stdout
check "latin $SMALL: morva -r from redirected stdin" "<$LS" stdout -r
check "greek $SMALL: morva -V -W FILE" - files -V -W "$GS" @O

REF=$BENCH/reference.sha256
if [ "$MODE" = record ]; then
    { echo "# morva's output on the benchmark inputs, recorded by bench/run.sh --record"
      echo "# with the build of $(git -C "$REPO" rev-parse --short HEAD 2>/dev/null || echo '?') on $(date -u +%Y-%m-%d)."
      cat "$CHECKS"; } >"$REF"
    say "recorded $(wc -l <"$CHECKS") checksums in $REF"
fi
if [ -f "$REF" ]; then
    failed=0 total=0
    while IFS= read -r line; do
        total=$((total + 1))
        if ! grep -qxF -- "$line" "$REF"; then
            failed=$((failed + 1))
            say "  DIFFERS: ${line#*  }"
        fi
    done <"$CHECKS"
    CHECK_TEXT="$((total - failed)) of $total checksums (inputs, and morva's output, standard error and status in $(((total - 4) / 2)) cases) equal to bench/reference.sha256"
    [ "$failed" -eq 0 ] || CHECK_TEXT="FAILED: $CHECK_TEXT"
else
    failed=1 CHECK_TEXT="no bench/reference.sha256 to compare with"
fi
say "output check: $CHECK_TEXT"
if [ "$MODE" != measure ]; then
    [ "$failed" -eq 0 ]
    exit
fi

# ---------------------------------------------------------------------------
# Throughput and peak memory
# ---------------------------------------------------------------------------
ROWS=$WORK/rows.tsv INSTR=$WORK/instr.tsv STARTUP=$WORK/startup.tsv
: >"$ROWS"; : >"$INSTR"; : >"$STARTUP"
if command -v hyperfine >/dev/null; then TOOLS="hyperfine $(hyperfine --version | cut -d' ' -f2)"
else TOOLS="a timing loop (bench/measure.py)"; fi
n=0

# peak_rss STDIN STDOUT ARGV...: the peak resident memory of ARGV, in KiB,
# from GNU time (a wrapper in Python would count its own memory: the
# high-water mark survives the fork and the exec), as MEDIAN/LARGEST of
# the peaks of RSS_RUNS runs (default 9). One run's peak moves by some
# hundreds of KiB from run to run on the same input, more than the
# program's own memory does: the kernel maps the pages of the program and
# its shared libraries in blocks of 64 KiB or more around each page read
# (whole large folios of the page cache), and where those blocks fall
# changes with the addresses the libraries are loaded at and with how the
# files came into the page cache. A median hides the runs above it; the
# target holds to the largest.
peak_rss() {
    local in=$1 out=$2 i
    shift 2
    [ "$in" != - ] || in=/dev/null
    if [ -x /usr/bin/time ]; then
        for ((i = 0; i < ${RSS_RUNS:-9}; i++)); do
            /usr/bin/time -f %M -o "$WORK/rss" "$@" <"$in" >"$out"
            cat "$WORK/rss"
        done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] "/" v[NR] }'
    else
        echo "n/a (GNU time is not installed)"
    fi
}

# timed GROUP LABEL OUTPUT STDIN STDOUT INPUT ARGV...: times ARGV with the
# given redirections, then measures its peak memory (peak_rss).
timed() {
    local group=$1 label=$2 output=$3 in=$4 out=$5 input=$6 json cmd med
    shift 6
    n=$((n + 1)) json=$WORK/time$n.json
    cmd=$(printf '%q ' "$@")
    [ "$in" = - ] || cmd+=" <$(printf %q "$in")"
    cmd+=" >$(printf %q "$out")"
    cat "$input" >/dev/null
    if command -v hyperfine >/dev/null; then
        hyperfine --shell=bash --warmup 1 --runs "$RUNS" --export-json "$json" --style none "$cmd" >/dev/null
    else
        python3 "$BENCH/measure.py" time --runs "$RUNS" --warmup 1 --json "$json" "$cmd"
    fi
    local rss
    rss=$(peak_rss "$in" "$out" "$@")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$group" "$label" "$output" "$json" "$rss" "$(bytes "$input")" >>"$ROWS"
    med=$(python3 -c 'import json,statistics,sys; print("%.3f" % statistics.median(json.load(open(sys.argv[1]))["results"][0]["times"]))' "$json")
    say "  $group: $label -> $output: median $med s, peak $rss KiB"
}

F=$WORK/out.txt
rm -rf "$WORK/w" && mkdir "$WORK/w"
ICONV=(iconv -c -f ISO-8859-7 -t UTF-8)
for group in greek latin; do
    if [ "$group" = greek ]; then IN=$G R=(); else IN=$L R=(-r); fi
    M="morva${R[*]:+ ${R[*]}}"
    say "timing on $IN ($RUNS runs each)"
    for out in /dev/null file; do
        if [ "$out" = file ]; then dst=$F; else dst=/dev/null; fi
        timed "$group" cat "$out" - "$dst" "$IN" cat "$IN"
        timed "$group" iconv "$out" - "$dst" "$IN" "${ICONV[@]}" "$IN"
        if [ "$out" = file ]; then
            timed "$group" "$M" "$out" - /dev/null "$IN" "$MORVA" "${R[@]}" "$IN" "$F"
            timed "$group" "$M -b -x -z" "$out" - /dev/null "$IN" "$MORVA" "${R[@]}" -b -x -z "$IN" "$F"
        else
            timed "$group" "$M" "$out" - /dev/null "$IN" "$MORVA" "${R[@]}" "$IN"
            timed "$group" "$M -b -x -z" "$out" - /dev/null "$IN" "$MORVA" "${R[@]}" -b -x -z "$IN"
        fi
    done
    timed "$group" "$M -W" directory - /dev/null "$IN" "$MORVA" "${R[@]}" -W "$IN" "$WORK/w/out"
    rm -rf "$WORK/w" && mkdir "$WORK/w"
    if [ "$group" = greek ]; then
        if command -v beta2uni >/dev/null; then
            python3 "$BENCH/measure.py" strip-ids "$G" "$WORK/greek-plain.txt"
            for out in /dev/null file; do
                if [ "$out" = file ]; then dst=$F; else dst=/dev/null; fi
                timed "$group" beta2uni "$out" "$WORK/greek-plain.txt" "$dst" "$WORK/greek-plain.txt" beta2uni
            done
        else
            printf 'greek\tbeta2uni\t—\t-\tnot installed (the benchmark does not install it)\t0\n' >>"$ROWS"
        fi
    fi
    rm -f "$F"
done
# Normalised output against the default options: paired rounds, in which
# each command runs once in turn, since the ratio is what counts and the
# load of a shared machine changes from minute to minute.
PAIRED=$WORK/paired.tsv
: >"$PAIRED"
PAIRED_ROUNDS=$((RUNS * 2 + 1))
for group in greek latin; do
    if [ "$group" = greek ]; then IN=$G R=(); else IN=$L R=(-r); fi
    M="morva${R[*]:+ ${R[*]}}"
    say "paired rounds on $IN ($PAIRED_ROUNDS rounds): $M, --nfc, --nfd"
    n=$((n + 1)) json=$WORK/paired$n.json
    base="$(printf '%q ' "$MORVA" "${R[@]}")"
    python3 "$BENCH/measure.py" paired --rounds "$PAIRED_ROUNDS" --json "$json" \
        --label "$M" --command "$base$(printf %q "$IN") >/dev/null" \
        --label "$M --nfc" --command "$base--nfc $(printf %q "$IN") >/dev/null" \
        --label "$M --nfd" --command "$base--nfd $(printf %q "$IN") >/dev/null"
    printf '%s\t%s\n' "$group" "$json" >>"$PAIRED"
    for form in --nfc --nfd; do
        rss=$(peak_rss - /dev/null "$MORVA" "${R[@]}" "$form" "$IN")
        printf '%s\t%s\t/dev/null\t-\t%s\t%s\n' "$group" "$M $form" "$rss" "$(bytes "$IN")" >>"$ROWS"
    done
done
# Constant memory: the same conversion on a 1 MiB input.
rss=$(peak_rss - /dev/null "$MORVA" "$DATA/greek-1MiB.txt")
printf '1 MiB greek\tmorva\t/dev/null\t-\t%s\t%s\n' "$rss" "$(bytes "$DATA/greek-1MiB.txt")" >>"$ROWS"

# ---------------------------------------------------------------------------
# Exports: morva-corpus on a disc of one 256 MiB file, --format text --nfc
# against jsonl and tei in paired rounds (one conversion at a time), and the
# peak memory of one export of a 1 GiB file (its output to /dev/null for
# jsonl and tsv). Their instructions are counted below, beside morva --nfc.
# ---------------------------------------------------------------------------
if [ -x "$CORPUS" ] && [ -x "$EXPORT" ]; then
    for group in greek latin; do
        if [ "$group" = greek ]; then IN=$G NAME=TLG0012.TXT; else IN=$L NAME=LAT0690.TXT; fi
        mkdir -p "$WORK/disc-$group" && ln -sf "$IN" "$WORK/disc-$group/$NAME"
        # Paired rounds, as for --nfc: the ratio to --format text --nfc is
        # the target, and the load of the machine changes from minute to
        # minute. The output of the command before is removed and the disc
        # synced outside the timing, so that no command pays for deleting
        # or writing back another's files.
        args=()
        for format in "text --nfc" jsonl tei; do
            args+=(--label "morva-corpus --format $format"
                   --command "$(printf '%q ' "$CORPUS")-q -j1 --format $format $(printf '%q ' "$WORK/disc-$group" "$WORK/x")")
        done
        # Beside them, the writing of each output's bytes with no conversion
        # (dd from /dev/zero into the same directory, 256 KiB blocks, as the
        # exports write): what the output's volume alone costs, against which
        # the time of an export can be weighed.
        largest=0
        for format in "text --nfc" jsonl tei; do
            rm -rf "$WORK/x"
            "$CORPUS" -q -j1 --format $format "$WORK/disc-$group" "$WORK/x"
            volume=$(find "$WORK/x" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
            [ "$volume" -gt "$largest" ] && largest=$volume
            args+=(--label "dd: the bytes of --format $format alone"
                   --command "mkdir -p $(printf %q "$WORK/x") && dd if=/dev/zero of=$(printf %q "$WORK/x/bytes") bs=256K count=$volume iflag=count_bytes status=none")
        done
        # What the page cache's pages cost a command depends on the memory
        # freed just before it: on a virtual machine that hands free memory
        # back to its host (free page reporting) a page taken again after a
        # few seconds costs several times one freed a moment ago, and each
        # command would pay by the size of the output removed before it.
        # Every command is given the same: as much memory as the largest
        # output, taken and freed by a scratch file just before it.
        warm="dd if=/dev/zero of=$(printf %q "$WORK/warm") bs=256K count=$largest iflag=count_bytes status=none && rm -f $(printf %q "$WORK/warm")"
        say "paired rounds of the exports of $IN ($PAIRED_ROUNDS rounds): --format text --nfc, jsonl, tei"
        n=$((n + 1)) json=$WORK/paired$n.json
        python3 "$BENCH/measure.py" paired --rounds "$PAIRED_ROUNDS" --json "$json" \
            --prepare "rm -rf $(printf %q "$WORK/x") && sync && $warm" "${args[@]}"
        printf '%s\t%s\n' "$group exports" "$json" >>"$PAIRED"
        rm -rf "$WORK/x"
    done
    make_input greek-1GiB.txt 1GiB homer
    for format in jsonl tsv; do
        rss=$(peak_rss - /dev/null "$EXPORT" --format "$format" --greek --input "$DATA/greek-1GiB.txt" /dev/null)
        printf '1 GiB greek\texport: morva-export --format %s\t/dev/null\t-\t%s\t%s\n' "$format" "$rss" \
            "$(bytes "$DATA/greek-1GiB.txt")" >>"$ROWS"
        say "  1 GiB greek: morva-export --format $format: peak $rss KiB"
    done
    rss=$(peak_rss - /dev/null "$EXPORT" --format tei --greek --input "$DATA/greek-1GiB.txt" "$WORK/big")
    printf '1 GiB greek\texport: morva-export --format tei\tfiles\t-\t%s\t%s\n' "$rss" "$(bytes "$DATA/greek-1GiB.txt")" >>"$ROWS"
    say "  1 GiB greek: morva-export --format tei: peak $rss KiB"
    rm -f "$WORK"/big-*.xml
fi

# ---------------------------------------------------------------------------
# The Python module: morva.convert of a 64 MiB Greek file beside the
# program, and Disc.lines() over the sample disc, each of its three texts
# repeated to 32 MiB (some 100 MB). Skipped without the module.
# ---------------------------------------------------------------------------
PYTHON_SECTION=
MODULE_DIR=$(dirname "$MORVA")/python
if [ -x /usr/bin/python3 ] && ls "$MODULE_DIR"/morva/_morva*.so >/dev/null 2>&1; then
    make_input greek-64MiB.txt 64MiB homer
    mkdir -p "$DATA/disc"
    cp "$REPO"/corpus/disc/AUTHTAB.DIR "$REPO"/corpus/disc/*.IDT "$DATA/disc/"
    for text in homer:TLG0012 caesar:LAT0448 vergil:LAT0690; do
        make_input "disc/${text#*:}.TXT" 32MiB "${text%:*}"
    done
    say "timing the Python module"
    PYTHON_SECTION=$WORK/python.md
    PYTHONPATH=$MODULE_DIR /usr/bin/python3 "$BENCH/python_module.py" --morva "$MORVA" \
        --greek "$DATA/greek-64MiB.txt" --disc "$DATA/disc" --rounds "$RUNS" \
        --disc-bytes "$(cat "$DATA"/disc/*.TXT | wc -c)" >"$PYTHON_SECTION"
fi

# ---------------------------------------------------------------------------
# Instructions per input byte
# ---------------------------------------------------------------------------
if perf stat -x, -e instructions:u -o "$WORK/perf" true 2>/dev/null \
        && grep -qE '^[0-9]+,' "$WORK/perf"; then
    COUNTER="perf stat -e instructions:u, $SMALL inputs"
    count() { perf stat -x, -e instructions:u -o "$WORK/perf" "$@" >/dev/null; grep -oE '^[0-9]+' "$WORK/perf"; }
else
    COUNTER="valgrind --tool=callgrind, $SMALL inputs; perf cannot count instructions here"
    count() {
        valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" "$@" >/dev/null 2>"$WORK/callgrind.log"
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/callgrind.log"
    }
fi
say "counting instructions ($COUNTER)"
for row in "greek morva|$GS" "greek morva -b -x -z|$GS|-b -x -z" "latin morva -r|$LS|-r" \
            "latin morva -r -b -x -z|$LS|-r -b -x -z" "greek morva --nfc|$GS|--nfc" \
            "greek morva --nfd|$GS|--nfd" "latin morva -r --nfc|$LS|-r --nfc" \
            "latin morva -r --nfd|$LS|-r --nfd"; do
    IFS='|' read -r label input opts <<<"$row"
    # shellcheck disable=SC2086  # the options are words
    printf '%s\t%s\t%s\n' "$label" "$(count "$MORVA" $opts "$input")" "$(bytes "$input")" >>"$INSTR"
done
# The exports of the same inputs, beside morva --nfc (whose NFC the
# records share): one conversion each, the TEI files to a scratch name.
if [ -x "$EXPORT" ]; then
    for row in "greek|$GS|--greek" "latin|$LS|--latin"; do
        IFS='|' read -r group input lang <<<"$row"
        for format in jsonl tei; do
            printf '%s\t%s\t%s\n' "$group morva-export --format $format" \
                "$(count "$EXPORT" --format "$format" "$lang" --input "$input" "$WORK/counted")" "$(bytes "$input")" >>"$INSTR"
            rm -f "$WORK"/counted*
        done
    done
fi

# ---------------------------------------------------------------------------
# Start-up
# ---------------------------------------------------------------------------
say "timing the start-up"
startup() {  # LABEL ARGV...
    local label=$1 json
    shift
    n=$((n + 1)) json=$WORK/time$n.json
    if command -v hyperfine >/dev/null; then
        hyperfine -N --warmup 50 --runs 1000 --export-json "$json" --style none "$*" >/dev/null
    else
        python3 "$BENCH/measure.py" time --runs 200 --warmup 20 --json "$json" "$*"
    fi
    printf '%s\t%s\n' "$label" "$json" >>"$STARTUP"
}
startup true true
startup "morva (empty input)" "$MORVA" "$DATA/empty.txt"

# ---------------------------------------------------------------------------
# Side by side with iconv -f latin1, each window kernel
# ---------------------------------------------------------------------------
# The kernels that this processor runs: morva says when MORVA_KERNEL names
# none it has.
KERNELS=()
for k in off sse4 avx2 avx512 avx512vbmi2; do
    if [ -z "$(MORVA_KERNEL=$k "$MORVA" "$DATA/empty.txt" 2>&1 >/dev/null)" ]; then KERNELS+=("$k"); fi
done
say "window kernels here: ${KERNELS[*]}"
LATIN1=(iconv -f latin1 -t utf-8)
for group in greek latin; do
    if [ "$group" = greek ]; then IN=$G R=(); else IN=$L R=(-r); fi
    M="morva${R[*]:+ ${R[*]}}"
    args=(--label "iconv -f latin1 -t utf-8" --command "$(printf '%q ' "${LATIN1[@]}" "$IN")>/dev/null")
    for k in "${KERNELS[@]}"; do
        args+=(--label "MORVA_KERNEL=$k $M" --command "MORVA_KERNEL=$k $(printf '%q ' "$MORVA" "${R[@]}" "$IN")>/dev/null")
    done
    # The Roman loop takes its kernel by default: morva -r as it runs.
    if [ "$group" = latin ]; then
        args+=(--label "$M" --command "$(printf '%q ' "$MORVA" "${R[@]}" "$IN")>/dev/null")
    fi
    # With prefixed line starts both loops take their kernel by default:
    # by default, and without it.
    args+=(--label "MORVA_KERNEL=off $M -b -x -z"
           --command "MORVA_KERNEL=off $(printf '%q ' "$MORVA" "${R[@]}" -b -x -z "$IN")>/dev/null")
    args+=(--label "$M -b -x -z" --command "$(printf '%q ' "$MORVA" "${R[@]}" -b -x -z "$IN")>/dev/null")
    say "paired rounds on $IN ($PAIRED_ROUNDS rounds): iconv -f latin1 and $M"
    n=$((n + 1)) json=$WORK/paired$n.json
    python3 "$BENCH/measure.py" paired --rounds "$PAIRED_ROUNDS" --json "$json" "${args[@]}"
    printf '%s\t%s\n' "$group beside iconv -f latin1" "$json" >>"$PAIRED"
done

python3 "$BENCH/measure.py" report --rows "$ROWS" --instr "$INSTR" --startup "$STARTUP" --paired "$PAIRED" \
    --checks "$CHECK_TEXT" --runs "$RUNS" --tools "$TOOLS" --counter "$COUNTER" \
    --out "$BENCH/results.md"
if [ -n "$PYTHON_SECTION" ]; then
    cat "$PYTHON_SECTION" >>"$BENCH/results.md"
    cat "$PYTHON_SECTION"
fi
say "written: $BENCH/results.md"
[ "$failed" -eq 0 ]
