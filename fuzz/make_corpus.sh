#!/usr/bin/env bash
# Lays out the seed corpora in fuzz/corpus/<target>/ from the sample host (both versions) and
# a few hand-made edge cases. The corpora are kept in the tree; run this again only to
# refresh them after the sample host changes. Inputs found by fuzzing are added by hand.
#
#   fuzz/make_corpus.sh [SAMPLE_HOST_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."

sample=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$sample" ]; then
  sample=$work/kovisk-sample-host
  ${CXX:-c++} -std=c++20 -O1 tools/sample_host.cc -o "$sample"
fi
"$sample" build "$work/h16" --version 16 --date 03-05-1991 >/dev/null
"$sample" build "$work/h15" --version 15 --date 03-05-1991 >/dev/null

corpus=fuzz/corpus
# seed TARGET NAME: standard input becomes the seed.
seed() {
  mkdir -p "$corpus/$1"
  cat >"$corpus/$1/$2"
}

for v in 15 16; do
  h=$work/h$v
  seed version_file sample$v <"$h/GT/MM/MM.CNF"
  seed gtmdir sample$v <"$h/GT/GTMDIR.BBS"
  seed schedule sample$v <"$h/GT/SCHEDULE.BBS"
  seed control_table sample$v <"$h/MAILOUT/GCONSOL.CTL"
  seed message_header sample$v <"$h/GT/NETMAIL/MESSAGE.CTL"
  seed echo_table sample$v <"$h/GT/ROUTING.BBS"
  { printf '370/005\n'; cat "$h/GT/ROUTING.BBS"; } | seed bag_consolidation sample$v
  { printf '370/500\n'; cat "$h/GT/NODELIST.BBS"; } | seed nodelist own$v
  { printf '370/12\n'; cat "$h/GT/NODELIST.BBS"; } | seed nodelist plain$v
done
for f in "$work"/h16/GT/NETMAIL/GTMSGS/*.MES; do
  n=$(basename "$f" .MES)
  n=$((10#$n * 10 - 7))  # slot 2 of the bundle
  { printf '\0'; printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"; cat "$f"; } |
    seed report_body bundle$(basename "$f" .MES)
done
for f in "$work"/h15/GT/NETMAIL/GTMSGS/*.MSG; do
  n=$((10#$(basename "$f" .MSG)))
  { printf '\1'; printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"; cat "$f"; } |
    seed report_body message$(basename "$f" .MSG)
  break
done
for f in "$work"/h16/GT/NETMAIL/GTMSGS/*.MES "$work"/h16/GT/ROUTING.BBS; do
  seed line_reader "$(basename "$f")" <"$f"
done

# A whole host in one input: GTPATH, the arguments ("!" lines: faults, a terminal), then each
# file after "\n==> PATH\n".
host_input() {
  local h=$1
  shift
  printf 'C:\\GT'
  for a in "$@"; do printf '\n%s' "$a"; done
  (cd "$h" && find . -type f ! -name '.kovisk-sample' | LC_ALL=C sort) | while read -r f; do
    printf '\n==> C:%s\n' "$(printf %s "${f#.}" | tr / '\\')"
    cat "$h/$f"
  done
}
host_input "$work/h16" | seed whole_run sample16
host_input "$work/h15" | seed whole_run sample15
host_input "$work/h16" --dry-run | seed whole_run dry_run16
host_input "$work/h15" --report 370/5 | seed whole_run report15
host_input "$work/h16" --overview --html overview.html | seed whole_run overview16
# Injected failures, "!CALL N CODE" (calls: 4 Replace, 6 Write, 7 Sync, 10 RecordWrite; codes:
# 0 disk full, 1 device I/O error), and a terminal console.
host_input "$work/h16" '!6 40 0' | seed whole_run write_fails16
host_input "$work/h15" '!6 12 1' | seed whole_run write_fails15
host_input "$work/h16" '!4 2 0' '!tty' | seed whole_run replace_fails16
host_input "$work/h15" '!10 1 1' '!7 2 0' | seed whole_run header_write_fails15
# A request with message number 0 (the sample's third record is a request).
cp -r "$work/h16" "$work/bad16"
printf '\0\0' | dd of="$work/bad16/GT/NETMAIL/MESSAGE.CTL" bs=1 seek=$((128 * 2 + 1)) conv=notrunc \
  status=none
host_input "$work/bad16" | seed whole_run bad_message_number16
# A three-character own address ("1/2") in the replies' subjects.
host_input "$work/h16" | LC_ALL=C sed 's/^NET=370\r$/NET=1\r/; s/^NODE=500\r$/NODE=2\r/' |
  seed whole_run three_character_address16

# Hand-made edge cases.
printf 'GC=15' | seed version_file last_line_without_end
printf 'mm=x\r\ngc=\r\n' | seed version_file empty_version
printf 'gc=16\x1agc=15\r\n' | seed version_file end_of_data
printf '3 ~C:\\..\\..\\x\\\r\n' | seed gtmdir dot_dot
printf '~/etc\r\n' | seed gtmdir rooted_slash
printf '   ~\r\n1\r\n' | seed gtmdir only_tilde
printf 'net=1\r\nNODE=\r\nNET=2\r\n' | seed schedule lower_case_and_empty
printf '\x00\x80\x00\x80\xff\xff\xff\xff\x0f\x27' | seed control_table extremes
printf '\x01\x00\x02\x00\x03\x00\x04\x00\x05' | seed control_table short_tail
printf '1/2\n1/2 x\r' | seed nodelist short_line
printf '012/005\n12/5 %s\r\n' "$(printf '%070d' 0)" | seed nodelist other_form
printf '370/005\nBAG CONSOLIDATION\r\n370/0050 F\r\n370/005' | seed bag_consolidation digit_after
printf 'MESSAGE DISTRIBUTION\r\nE01/001 -> .,->,\r\n' | seed echo_table no_end
printf 'MESSAGE DISTRIBUTION\r\nEND\r\n' | seed echo_table empty
printf 'a\n\rb\r\r\n\0\0c\x1ad' | seed line_reader lf_cr_and_end
printf '\0\0\x18SOM9\r\nx\r\n\x18SOM3\r\ny\r\n\x18SOM1\r\nz' | seed report_body markers_out_of_order
printf '\0\x0b\0\x18SOM1\r\n' | seed report_body missing_slot
