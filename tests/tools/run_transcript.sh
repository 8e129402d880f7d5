#!/usr/bin/env bash
# Runs one transcript of qxtex sessions and compares it with what it records.
#
# usage: run_transcript.sh QXTEX CASE.t [--update]
#
# A transcript is text. Unindented lines are comments. "  $ COMMAND" runs
# COMMAND with bash in a scratch directory (the same one for the whole file,
# with qxtex first on PATH and $CASES naming the directory of the cases); the
# indented lines after it are what it must print: standard output as "  TEXT",
# then standard error as "  ! TEXT", then "  [N]" when the exit status N is not
# 0. A last line without a newline ends in " (no-eol)".
#
# With --update, or QX_UPDATE_TRANSCRIPTS=1 in the environment, the file is
# rewritten with what the commands printed, after a deliberate change.
set -uo pipefail
qxtex=$1 case=$2
update=${3:-}
[ "${QX_UPDATE_TRANSCRIPTS:-0}" = 1 ] && update=--update

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work" "$scratch/tmp"
export PATH="$(cd "$(dirname "$qxtex")" && pwd):$PATH"
export CASES="$(cd "$(dirname "$case")" && pwd)"
export TMPDIR="$scratch/tmp" LC_ALL=C TERM=dumb

# Prints a command's output as transcript lines with prefix.
emit() {
  local file=$1 prefix=$2
  [ -s "$file" ] || return 0
  sed "s/^/  $prefix/" "$file"
  [ -n "$(tail -c 1 "$file")" ] && echo " (no-eol)"
  return 0
}

actual=$scratch/actual.t
: >"$actual"
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
  "  \$ "*)
    command=${line#  \$ }
    printf '%s\n' "$line" >>"$actual"
    (cd "$scratch/work" && bash -c "$command" >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    { emit "$scratch/out" ""; emit "$scratch/err" "! "; } >>"$actual"
    [ $status -ne 0 ] && echo "  [$status]" >>"$actual"
    ;;
  "  "*) ;; # recorded output: replaced by what the command prints
  *) printf '%s\n' "$line" >>"$actual" ;;
  esac
done <"$case"

if [ "$update" = --update ]; then
  cp "$actual" "$case"
  echo "updated $case"
  exit 0
fi
if ! diff -u --label expected --label actual "$case" "$actual"; then
  echo "transcript $case differs; rerun with QX_UPDATE_TRANSCRIPTS=1 to accept the new output"
  exit 1
fi
