#!/usr/bin/env bash
# Makes the five sound cues in sounds/ with sox: 8 kHz mono 8-bit tones of our own.
# Run again only to change a cue; the build uses the committed WAV files.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/sounds"

# Repeatable output: no dither, no comment chunk, same bytes on every run.
out=(-D --comment "" -r 8000 -c 1 -b 8 -e unsigned-integer)

# tone SECONDS FREQUENCY: one note on stdout, with soft edges against clicks.
tone() { echo "|sox -D -n -r 8000 -c 1 -p synth $1 sine $2 fade q 0.005 $1 0.02 vol 0.6"; }

# The device was found: two rising notes.
sox -D "$(tone 0.12 660)" "$(tone 0.18 880)" "${out[@]}" start.wav
# One step done: a short blip.
sox -D "$(tone 0.08 1047)" "${out[@]}" lvfin.wav
# The run completed: a rising major arpeggio.
sox -D "$(tone 0.10 523)" "$(tone 0.10 659)" "$(tone 0.10 784)" "$(tone 0.30 1047)" \
    "${out[@]}" fin.wav
# The run failed: two low falling notes.
sox -D "$(tone 0.25 330)" "$(tone 0.40 220)" "${out[@]}" fail.wav
# Still busy (repeated every 2.5 s): a quiet tick.
sox -D "$(tone 0.10 880)" "${out[@]}" ing.wav vol 0.5
