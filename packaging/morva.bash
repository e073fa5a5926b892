# Bash completion for morva and morva-corpus. Installed under both names in
# bash-completion's directory, which loads it on the first <Tab> after
# either command.

# Options of morva, as its option table (src/option_table.h) has them; the
# completion test compares these lists with the table. An option word is one
# letter after "-", of which only the second character counts (-e and -Z
# take the next word), or a long option, which counts as the whole word.
_morva_letters='-r -U -p -N -v -w -x -y -z -X -Y -Z -e -B -a -b -c -d -W'
_morva_tracing='-C -S -T -V'
_morva_long_converting='--nfc --nfd --lower-case'
_morva_long="$_morva_long_converting --help --version"

# True when WORD is an option word of morva that takes the next word.
_morva_takes_parameter()
{
    [[ $1 == -[eZ]* ]]
}

# Fills COMPREPLY with the words of LIST that start with CUR.
_morva_offer()
{
    COMPREPLY=($(compgen -W "$1" -- "$2"))
}

# Fills COMPREPLY with the file names (FLAG -f) or directory names (-d)
# that start with CUR.
_morva_offer_paths()
{
    local IFS=$'\n'
    COMPREPLY=($(compgen "$1" -- "$2"))
}

# Reads morva's words from index FIRST up to the word being completed and
# sets the caller's in_options (still within the options), files (file
# words seen) and parameter (the word being completed is the parameter of
# -e or -Z).
_morva_scan()
{
    local k
    in_options=1 files=0 parameter=0
    for ((k = $1; k < COMP_CWORD; k++)); do
        local word=${COMP_WORDS[k]}
        if ((in_options)) && _morva_takes_parameter "$word"; then
            if ((k + 1 == COMP_CWORD)); then
                parameter=1
            fi
            ((k++))
        elif ((!in_options)) || [[ $word != -* ]]; then
            in_options=0
            ((files++))
        fi
    done
}

# The completion of morva's own command line: options while they last,
# then the input and the output file.
_morva()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local in_options files parameter
    COMPREPLY=()
    _morva_scan 1
    if ((parameter)); then
        return 0    # the text of -e or the format of -Z
    fi
    if ((in_options)) && [[ $cur == -* ]]; then
        _morva_offer "$_morva_letters $_morva_tracing $_morva_long" "$cur"
    elif ((files < 2)); then
        _morva_offer_paths -f "$cur"
    fi
}

# The completion of morva-corpus: its options and the two directories, and
# after "--" the morva options that it takes (no tracing, no files, nothing
# that converts nothing).
_morva_corpus()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local k in_options files parameter
    COMPREPLY=()
    for ((k = 1; k < COMP_CWORD; k++)); do
        if [[ ${COMP_WORDS[k]} == -- ]]; then
            _morva_scan $((k + 1))
            if ((!parameter)); then
                _morva_offer "$_morva_letters $_morva_long_converting" "$cur"
            fi
            return 0
        fi
    done
    case $prev in
        -j | --jobs) return 0 ;;    # a number of jobs
        --unit) return 0 ;;         # a level's name
        --format)
            _morva_offer 'text jsonl tsv tei' "$cur"
            return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        _morva_offer '-j --jobs -q --quiet --nfc --nfd --lower-case --raw --format --unit --greek --latin --titles --list --json
            -h --help --version --' "$cur"
    else
        _morva_offer_paths -d "$cur"
    fi
}

complete -o filenames -F _morva morva
complete -o filenames -F _morva_corpus morva-corpus
