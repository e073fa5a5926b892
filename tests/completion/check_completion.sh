#!/usr/bin/env bash
# Sources the bash completion of morva and morva-corpus and completes a table
# of command lines, the way bash does on <Tab>: COMP_WORDS and COMP_CWORD set,
# the registered function called, COMPREPLY compared (sorted) with the words
# expected. Runs in a scratch directory holding the files in.txt and s.txt
# and the directory src. The option words it expects are those of morva's
# option table, which OPTION_WORDS prints group by group; the lists that the
# completion file keeps are first compared with them.
#
# usage: check_completion.sh COMPLETION_FILE OPTION_WORDS
set -u
export LC_ALL=C
completion=$(realpath "$1")
option_words=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && touch in.txt s.txt && mkdir src || exit 1
# shellcheck source=/dev/null
source "$completion" || exit 1

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The words that the function registered for the command offers for WORDS,
# whose last word is the one being completed ('' stands for an empty word).
complete_line()
{
    local -a COMP_WORDS=() COMPREPLY=()
    local word COMP_CWORD function
    for word in "$@"; do
        [ "$word" = "''" ] && word=
        COMP_WORDS+=("$word")
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    [ -n "$function" ] || { echo "(no completion registered)"; return; }
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# The blank-separated WORDS, sorted as complete_line prints them.
sorted() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'; }

# The option table's words of one group, sorted.
table_words() { sorted "$("$option_words" "$1")"; }
morva_letters=$(table_words letters)
morva_tracing=$(table_words tracing)
morva_long=$(table_words long)
morva_long_converting=$(table_words long-converting)
[ -n "$morva_letters" ] && [ -n "$morva_long" ] || { echo "FAIL the option table printed no words"; exit 1; }

# The completion file's lists are the table's groups.
for pair in "_morva_letters letters" "_morva_tracing tracing" "_morva_long long" \
            "_morva_long_converting long-converting"; do
    read -r variable group <<<"$pair"
    kept=$(sorted "${!variable}")
    if [ "$kept" = "$(table_words "$group")" ]; then
        echo "ok   $variable holds the table's $group"
    else
        fail "$variable: '$kept', the option table's $group: '$(table_words "$group")'"
    fi
done

# Expected words (blank-separated) | the command line.
while IFS='|' read -r expected line; do
    [ -z "$line" ] && continue
    read -ra words <<<"$line"
    got=$(complete_line "${words[@]}")
    expected=$(sorted "$expected")
    if [ "$got" = "$expected" ]; then
        echo "ok   $line -> $expected"
    else
        fail "$line: expected '$expected', got '$got'"
    fi
done <<EOF_CASES
--nfc --nfd|morva --n
--help|morva --h
|morva -e ''
|morva -Z ''
in.txt s.txt src|morva -Z %z ''
in.txt s.txt src|morva -r ''
$morva_letters $morva_tracing $morva_long|morva -e -r -
|morva in.txt -
s.txt src|morva in.txt s
|morva in.txt out.txt ''
--json --jobs|morva-corpus --j
--latin --list --lower-case|morva-corpus --l
|morva-corpus -j ''
|morva-corpus --jobs ''
src|morva-corpus ''
src|morva-corpus -q s
$morva_letters $morva_long_converting|morva-corpus src dst -- -
$morva_letters $morva_long_converting|morva-corpus src dst -- ''
|morva-corpus src dst -- -Z ''
|morva-corpus src dst -- -r -e ''
$morva_letters $morva_long_converting|morva-corpus src dst -- -e -e -
-- --format --greek --help --json --jobs --latin --list --lower-case --nfc --nfd --quiet --raw --titles --unit --version -h -j -q|morva-corpus -
jsonl|morva-corpus --format j
text tei tsv|morva-corpus --format t
EOF_CASES

if [ "$failures" -gt 0 ]; then
    echo "$failures completion case(s) failed"
    exit 1
fi
