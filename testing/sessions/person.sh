#!/bin/sh
# A person's session at the command line, typed into a detached tmux
# session: a kvtcmd window running kvt, one statement after another, each
# screen waited for, captured, masked (times, time stamps, process ids, the
# session's own folder and names) and compared with its golden screen.
#
#   person.sh [--bless] [--keep] STEPS GOLDEN-FOLDER SCREEN-FOLDER
#
# STEPS is a file of steps, one a line ("#" comments):
#   type <statement>        typed at the kvt prompt; the screen is what the
#                           statement printed up to the next prompt
#   interrupt <id> <text>   types <text>, waits until the back end has the
#                           control block of command <id> (the capture
#                           folder's NNNNNN-cmdcb-<id>.bin) and, with
#                           CLP_SESSION_BUSY set, until a file of that name
#                           below CLP_SESSION_BUSY_DIR, written since, says
#                           the utility is under way, then Ctrl-C; its
#                           screen runs to the next prompt or to kvt's end
#   counted <statement>     as type, without the screen's counter lines
#                           ("... = N"): whether and what they show depends
#                           on where an interrupt met the utility
#   again                   starts kvt again at the window's shell (after
#                           Ctrl-C ended it); no screen
#   secret <text>           typed, unseen, at the question the step before
#                           left open (a password prompt): the screen of
#                           that step runs on to the next prompt
#   end <statement>         the statement that ends kvt (TERMINATE, QUIT):
#                           its screen is what it printed until kvt ended
# When the steps are done the window's shell is left with "exit", and the
# window's end is awaited.
# Each screen is written to SCREEN-FOLDER/NN.txt and compared with
# GOLDEN-FOLDER/NN.txt (--bless, or CLP_SESSION_BLESS=1, writes the golden
# screens instead).
#
# The environment names the instance and install (KVT_INSTROOT,
# KVTINSTANCE, KVT_INSTALL_PATH, PATH with the install's bin/ first),
# KVTBP_CAPTURE, and the session: CLP_SESSION (the tmux session's name),
# CLP_SESSION_MASK ("text=replacement" lines masked on the screens, in
# their order), CLP_SESSION_WAIT (seconds a screen may take, default 300),
# CLP_SESSION_DIR (the window's folder, where relative names are taken).
# Exit status 0 when every screen matched, 1 when one did not, 2 for a
# usage error or a session that could not start, 77 without tmux.
set -u
bless=${CLP_SESSION_BLESS:-0}
keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --bless) bless=1; shift ;;
    --keep) keep=1; shift ;;
    *) break ;;
    esac
done
[ $# -eq 3 ] || { echo "usage: person.sh [--bless] [--keep] STEPS GOLDEN-FOLDER SCREEN-FOLDER" >&2; exit 2; }
steps=$1 golden=$2 screens=$3
command -v tmux >/dev/null 2>&1 || { echo "person.sh: tmux is not installed; skipped"; exit 77; }
session=${CLP_SESSION:-person$$}
wait_limit=${CLP_SESSION_WAIT:-300}
mkdir -p "$screens" || exit 2
[ $bless = 1 ] && { mkdir -p "$golden" || exit 2; }
# The session's own server socket: a person's tmux is never touched.
tmux_() { tmux -L "$session" "$@"; }
cleanup() { [ $keep = 1 ] || tmux_ kill-server 2>/dev/null; }
trap cleanup EXIT INT TERM

prompt='kvt =>'
pane() { tmux_ capture-pane -p -J -S - -E - -t "$session"; }
prompts() { pane | grep -c -F -- "$prompt"; }

# Waits (bounded) until `test` holds; 1 when it did not.
wait_for() {
    limit=$(( $1 * 10 )); shift
    i=0
    while [ $i -lt $limit ]; do
        "$@" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}
more_prompts() { [ "$(prompts)" -gt "$1" ]; }
captured() { ls "$KVTBP_CAPTURE" 2>/dev/null | grep -c -- "-cmdcb-$1\.bin\$"; }
more_captured() { [ "$(captured "$1")" -gt "$2" ]; }
ended_marker='kvt-ended='
ends() { pane | grep -c -F -- "$ended_marker"; }
kvt_ended() { [ "$(ends)" -gt "$1" ]; }
# A file named CLP_SESSION_BUSY, written since the step began (its mark).
busy_mark=$screens/.busy-mark
more_busy() { find "${CLP_SESSION_BUSY_DIR:-.}" -name "$CLP_SESSION_BUSY" -newer "$busy_mark" 2>/dev/null | grep -q .; }
prompt_or_end() { more_prompts "$1" || kvt_ended "$2"; }
session_gone() { ! tmux_ has-session -t "$session" 2>/dev/null; }

# The masks: times, time stamps and process ids, then the session's words.
mask() {
    sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}\.[0-9]{2}\.[0-9]{2}\.[0-9]{6}/<TIME>/g' \
        -e 's/[0-9]{14}[0-9]*/<TIMESTAMP>/g' \
        -e 's/(pid|process|id) [0-9]+/\1 <PID>/g' \
        -e 's/[[:space:]]+$//' | {
        text=$(cat)
        # One "text=replacement" a line.
        while IFS= read -r pair; do
            [ -n "$pair" ] || continue
            from=${pair%%=*} to=${pair#*=}
            text=$(printf '%s\n' "$text" | awk -v f="$from" -v t="$to" '{ out = ""; while ((i = index($0, f)) > 0) { out = out substr($0, 1, i - 1) t; $0 = substr($0, i + length(f)) } print out $0 }')
        done <<MASKS
${CLP_SESSION_MASK:-}
MASKS
        printf '%s\n' "$text"
    }
}

# The screen of the statement typed last: its prompt line and the lines
# after it up to the next prompt (`ended`: up to kvt's end). What the
# window's shell shows between one kvt's end and the next kvt's first
# prompt belongs to no screen.
last_screen() {
    pane | awk -v p="$prompt" -v e="$ended_marker" -v ended="$1" '
        index($0, e) == 1 { gap = 1; next }
        index($0, p) { n++; gap = 0 }
        gap { next }
        { line[NR] = $0; at[NR] = n }
        END { want = ended ? n : n - 1; for (i = 1; i <= NR; i++) if ((i in at) && at[i] == want) print line[i] }' | mask
}

failed=0
number=0
counted=0
compare() {
    number=$((number + 1))
    name=$(printf '%02d' $number)
    if [ $counted = 1 ]; then
        last_screen "$1" | sed -E '/= [0-9]+$/d' | cat -s > "$screens/$name.txt"
    else
        last_screen "$1" > "$screens/$name.txt"
    fi
    if [ $bless = 1 ]; then
        cp "$screens/$name.txt" "$golden/$name.txt"
    elif ! diff -u "$golden/$name.txt" "$screens/$name.txt" > "$screens/$name.diff" 2>&1; then
        echo "person.sh: screen $name differs from its golden screen:"
        cat "$screens/$name.diff"
        failed=1
    fi
}

tmux_ new-session -d -s "$session" -x 200 -y 50 -c "${CLP_SESSION_DIR:-$PWD}" "kvtcmd /bin/sh" || { echo "person.sh: tmux did not start" >&2; exit 2; }
tmux_ set-option -t "$session" history-limit 100000 >/dev/null
tmux_ send-keys -t "$session" "kvt; echo $ended_marker\$?" Enter
wait_for 60 more_prompts 0 || { echo "person.sh: no kvt prompt"; pane; exit 2; }

# Whether the step after the current one is a secret (read ahead from the
# steps file by line number).
next_is_secret() { sed -n "$((lineno + 1))p" "$steps" | grep -q '^secret '; }
pane_ends_in_colon() { pane | grep -v '^[[:space:]]*$' | tail -1 | grep -q ':[[:space:]]*$'; }
lineno=0
while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    case $line in
    ''|'#'*) continue ;;
    esac
    verb=${line%% *} rest=${line#* }
    before=$(prompts) ended_before=$(ends) counted=0
    [ "$verb" = counted ] && verb=type counted=1
    [ "$verb" = type ] && asked_at=$before
    case $verb in
    type)
        tmux_ send-keys -t "$session" -l -- "$rest"
        tmux_ send-keys -t "$session" Enter
        # A step whose next step answers its question waits for the question.
        if next_is_secret; then
            wait_for "$wait_limit" pane_ends_in_colon || { echo "person.sh: no question after: $rest"; failed=1; }
            continue
        fi
        ;;
    secret)
        tmux_ send-keys -t "$session" -l -- "$rest"
        tmux_ send-keys -t "$session" Enter
        before=$asked_at
        ;;
    interrupt)
        id=${rest%% *} text=${rest#* }
        had=$(captured "$id")
        : > "$busy_mark"
        tmux_ send-keys -t "$session" -l -- "$text"
        tmux_ send-keys -t "$session" Enter
        wait_for "$wait_limit" more_captured "$id" "$had" || { echo "person.sh: command $id never reached the back end"; failed=1; }
        if [ -n "${CLP_SESSION_BUSY:-}" ] && ! wait_for "$wait_limit" more_busy; then
            echo "person.sh: no new $CLP_SESSION_BUSY after: $text"
            failed=1
        fi
        tmux_ send-keys -t "$session" C-c
        if ! wait_for "$wait_limit" prompt_or_end "$before" "$ended_before"; then
            echo "person.sh: neither a prompt nor kvt's end after: $text"
            pane | tail -20
            failed=1
            break
        fi
        if kvt_ended "$ended_before"; then compare 1; else compare 0; fi
        continue
        ;;
    again)
        tmux_ send-keys -t "$session" "kvt; echo $ended_marker\$?" Enter
        wait_for 60 more_prompts "$before" || { echo "person.sh: no kvt prompt after starting it again"; failed=1; break; }
        continue
        ;;
    end)
        tmux_ send-keys -t "$session" -l -- "$rest"
        tmux_ send-keys -t "$session" Enter
        if ! wait_for "$wait_limit" kvt_ended "$ended_before"; then
            echo "person.sh: kvt did not end after: $rest"
            failed=1
            break
        fi
        compare 1
        continue
        ;;
    *) echo "person.sh: unknown step: $line" >&2; exit 2 ;;
    esac
    if ! wait_for "$wait_limit" more_prompts "$before"; then
        echo "person.sh: no prompt after: $rest"
        pane | tail -20
        failed=1
        break
    fi
    compare 0
done < "$steps"

# The window's shell goes, and with it the window.
tmux_ send-keys -t "$session" "exit" Enter
wait_for 60 session_gone || { echo "person.sh: the window did not end"; failed=1; }

[ $failed = 0 ] && echo "person.sh: every screen matched ($number screens)"
exit $failed
