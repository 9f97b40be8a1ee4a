#!/usr/bin/env bash
# Opens the overview page of a sample host in headless Chromium: takes a screenshot for a
# person to look at and checks the page as the browser built it.
#
#   tools/check_overview_page.sh BUILD_DIR
#
# Leaves BUILD_DIR/overview.html, overview.txt (the console), overview.png (the screenshot)
# and overview-dom.html (the page as the browser holds it).
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: tools/check_overview_page.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed" >&2
  exit 1
fi

drive_c="$build/overview-host/c"
"$build/kovisk-sample-host" build "$drive_c" --date 12-23-2026 >/dev/null
# Beside the sample's nodes: 370/20 with one echo of today, not set up for bag
# consolidation, and 371/1 with a day after today (records of net, node, group, number, day).
printf '\x72\x01\x14\x00\x03\x00\x03\x00\x64\x01\x73\x01\x01\x00\x01\x00\x01\x00\x66\x01' \
  >>"$drive_c/MAILOUT/GCONSOL.CTL"

page="$build/overview.html"
rm -f "$page"
(cd "$drive_c" && env GTPATH='C:\GT' KOVISK_DRIVE_C="$drive_c" SOURCE_DATE_EPOCH=1798031107 \
  TZ=UTC "$build/kovisk" --overview --html "$page") >"$build/overview.txt"

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars "--user-data-dir=$profile")
if [ "$(id -u)" -eq 0 ]; then
  flags+=(--no-sandbox)
fi
rm -f "$build/overview.png"
"$browser" "${flags[@]}" --window-size=1100,1250 --screenshot="$build/overview.png" \
  "file://$page" >"$build/chromium.log" 2>&1
"$browser" "${flags[@]}" --dump-dom "file://$page" >"$build/overview-dom.html" 2>>"$build/chromium.log"

fail() {
  echo "overview page: $*" >&2
  exit 1
}
test "$(head -c 8 "$build/overview.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ||
  fail "no screenshot"
test "$(stat -c %s "$build/overview.png")" -gt 20000 || fail "the screenshot is nearly empty"

dom="$build/overview-dom.html"
count() { grep -o "$1" "$dom" | wc -l; }
console_nodes=$(grep -cE '^  [0-9]{3}/[0-9]{3}  ' "$build/overview.txt")
console_echoes=$(sed -n '/^  Echo     Nodes/,/^$/p' "$build/overview.txt" | grep -c '^  [^ -]' || true)
console_echoes=$((console_echoes - 1))
grep -q '<title>G-Bag overview of Kovisk Demo BBS (370/500), 12-23-2026</title>' "$dom" ||
  fail "title"
test "$(count '<td class="addr">')" -eq "$console_nodes" || fail "node rows"
test "$(sed -n '/id="echo-table"/,/<\/table>/p' "$dom" | grep -o '<tr>' | wc -l)" \
  -eq $((console_echoes + 1)) || fail "conference rows"
test "$(count '<th class="node addr" scope="row">')" -eq "$console_nodes" || fail "heat map rows"
for word in PERFECT GOOD OK SLOW BAD OLD WARNING '\*STALE\*' "UnRec'd" FUTURE; do
  grep -q "<li><span class=\"swatch [a-z-]*\"></span>$word</li>" "$dom" || fail "legend $word"
done
grep -q '<script' "$dom" && fail "a script in the page"
grep -qE '(src|href)=' "$dom" && fail "the page refers to another file"
echo "overview page: $console_nodes nodes, $console_echoes conferences; screenshot $build/overview.png"
