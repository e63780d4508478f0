#!/usr/bin/env bash
# The bash completion, loaded as bash-completion loads it, asked what it offers for typed command
# lines in a folder of songs and other files; and for each verb, every option the program's own
# usage text names is among the options offered.
# Usage: completion_test.sh COMPLETION_FILE BRIXPULSE
set -uo pipefail
completion=$(realpath "$1")
program=$(realpath "$2")

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck disable=SC1090
source "$completion" || exit 1

# The drivers for --driver come from the program's own list, as an installed program gives it.
PATH=$(dirname "$program"):$PATH
export SDL_AUDIODRIVER=dummy

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir kits 'My Songs'
touch 'Straight Groove.brixPulse2' 'LOUD.BRIXPULSE2' 'quiet.brixpulse2' notes.txt map.txt kits/drum.wav take.mid groove.mid FILL.MIDI

failures=0

# Splits LINE into COMP_WORDS as readline does: at blanks that no backslash escapes (keeping the
# backslash), and at "=", which is a word of its own. The last word is the one being completed.
split_line()
{
    local line=$1 word= c i escaped=
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $escaped ]]; then
            word+=$c
            escaped=
        elif [[ $c == '\' ]]; then
            word+=$c
            escaped=1
        elif [[ $c == ' ' || $c == '=' ]]; then
            [[ $word ]] && COMP_WORDS+=("$word")
            [[ $c == '=' ]] && COMP_WORDS+=("=")
            word=
        else
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")
}

# What the completion offers for LINE, the cursor at its end: one entry per line, sorted.
complete_line()
{
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    split_line "$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _brixpulse brixpulse "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

# Each case: the command line, then the offers expected, exactly, separated by "|".
cases=(
  "brixpulse |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|devices|groove|import|info|kits|play|quiet.brixpulse2|render"
  "brixpulse r|render"
  "brixpulse d|devices"
  "brixpulse devices |--help"
  "brixpulse --|--help|--version"
  "brixpulse render |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse info Str|Straight Groove.brixPulse2"
  "brixpulse play My|My Songs"
  "brixpulse render --split |drums|none|tracks"
  "brixpulse render x.brixPulse2 --format |flac|mid|ogg|ogg-web|wav"
  "brixpulse render x.brixPulse2 --format=o|ogg|ogg-web"
  "brixpulse render x.brixPulse2 --split=t|tracks"
  "brixpulse render x.brixPulse2 --tail |cut|ring|wrap"
  "brixpulse render x.brixPulse2 --tail=r|ring"
  "brixpulse render --tail cut |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse play x.brixPulse2 --loop |off|on"
  "brixpulse play x.brixPulse2 --latency |low|standard"
  "brixpulse play x.brixPulse2 --transport |follow|off"
  "brixpulse play x.brixPulse2 --latency=l|low"
  "brixpulse play x.brixPulse2 --driver d|default|disk|dummy"
  "brixpulse play x.brixPulse2 --block |"
  "brixpulse play x.brixPulse2 --device |"
  "brixpulse play --driver disk |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse render x.brixPulse2 --library |My Songs|kits"
  "brixpulse info x.brixPulse2 --library=k|kits"
  "brixpulse render x.brixPulse2 -o |FILL.MIDI|LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|groove.mid|kits|map.txt|notes.txt|quiet.brixpulse2|take.mid"
  "brixpulse render x.brixPulse2 --output n|notes.txt"
  "brixpulse info x.brixPulse2 --midi-map m|map.txt"
  "brixpulse render x.brixPulse2 --copies |"
  "brixpulse render x.brixPulse2 --bars |"
  "brixpulse render x.brixPulse2 --seed |"
  "brixpulse play x.brixPulse2 --pattern |"
  "brixpulse play --pattern Fill |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse render --seed 7 |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse render x.brixPulse2 --swing 66|66.7|66.7/16|66.7/8"
  "brixpulse render --swing 58/8 |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse render x.brixPulse2 |--bars|--copies|--format|--help|--library|--midi-map|--no-default-library|--output|--pattern|--quiet|--seed|--split|--swing|--tail|-o"
  "brixpulse render x.brixPulse2 -o out.wav |--bars|--copies|--format|--help|--library|--midi-map|--no-default-library|--output|--pattern|--quiet|--seed|--split|--swing|--tail|-o"
  "brixpulse render x.brixPulse2 --no-default-library |--bars|--copies|--format|--help|--library|--midi-map|--no-default-library|--output|--pattern|--quiet|--seed|--split|--swing|--tail|-o"
  "brixpulse render -o out.wav |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse play x.brixPulse2 --|--bars|--block|--device|--driver|--drum-outputs|--help|--latency|--library|--loop|--midi-clock|--midi-in|--midi-map|--no-default-library|--pattern|--transport"
  "brixpulse play x.brixPulse2 --midi-in |"
  "brixpulse play --midi-in keys:notes |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse play x.brixPulse2 --midi-map m|map.txt"
  "brixpulse info --|--help|--json|--library|--midi-map|--no-default-library"
  "brixpulse info --json |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse groove |extract"
  "brixpulse groove extract |FILL.MIDI|My Songs|groove.mid|kits|take.mid"
  "brixpulse groove extract take.mid --|--grid|--help|--output"
  "brixpulse groove extract take.mid --grid |16|48"
  "brixpulse Straight\\ Groove.brixPulse2 |"
  "brixpulse --version |"
  "brixpulse im|import"
  "brixpulse import |FILL.MIDI|My Songs|groove.mid|kits|take.mid"
  "brixpulse import groove.mid --kit |LOUD.BRIXPULSE2|My Songs|Straight Groove.brixPulse2|kits|quiet.brixpulse2"
  "brixpulse import groove.mid --eighths |beats|grouped"
  "brixpulse import groove.mid --channel 1|1|10|11|12|13|14|15|16"
  "brixpulse import --channel all |FILL.MIDI|My Songs|groove.mid|kits|take.mid"
  "brixpulse import groove.mid --q|--quantize|--quiet"
)

for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  expected=${expected//|/$'\n'}
  actual=$(complete_line "$line")
  if [[ "$actual" != "$expected" ]]; then
    echo "FAIL: '$line'"
    echo "  expected: ${expected//$'\n'/ | }"
    echo "  offered:  ${actual//$'\n'/ | }"
    failures=$((failures + 1))
  fi
done

# The usage text lists each verb's options on its synopsis lines, which run from
# "brixpulse VERB" to the next "brixpulse" line; the completion must offer all of them.
usage=$("$program" --help) || { echo "FAIL: $program --help"; exit 1; }
for verb in render info play import groove; do
  synopsis=$(awk -v verb="$verb" '
    /^$/ { exit }
    { sub(/^Usage:/, "") }
    $1 == "brixpulse" { inside = ($2 == verb) }
    inside { print }' <<<"$usage")
  named=$(grep -oE -- '(^|[[ ])--?[a-z][a-z-]*' <<<"$synopsis" | tr -d '[ ' | sort -u)
  if [[ -z $named ]]; then
    echo "FAIL: no options found for $verb in the usage text"
    failures=$((failures + 1))
    continue
  fi
  offered=$(complete_line "brixpulse $verb x.brixPulse2 -")
  missing=$(comm -23 <(echo "$named") <(echo "$offered"))
  if [[ $missing ]]; then
    echo "FAIL: brixpulse $verb: the completion does not offer: ${missing//$'\n'/ }"
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion: all checks passed"
