#!/usr/bin/env bash
# Checks the Windows release zip as a Windows sysop meets it: exactly the files
# README-windows.txt says it holds, every text plain ASCII with CR LF line ends and no Markdown,
# no text naming a file or a Linux place that is not in the zip, kovisk.exe marked long-path
# aware, and KOVISK.COM a DOS program of the size a .COM file can have.
#
#   tools/check_windows_zip.sh ZIP_FILE
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: tools/check_windows_zip.sh ZIP_FILE" >&2
  exit 2
fi
zip_file=$1
for command in unzip strings; do
  if ! command -v "$command" >/dev/null 2>&1; then
    echo "tools/check_windows_zip.sh: $command is not installed (Debian: apt-get install" \
      "$([ "$command" = unzip ] && echo unzip || echo binutils))" >&2
    exit 2
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kovisk-zipcheck-XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work"

failures=0
fail() {
  echo "FAIL $1" >&2
  failures=$((failures + 1))
}

texts=(kovisk.txt README-windows.txt LICENSE.txt)
expected=$(printf '%s\n' kovisk.exe KOVISK.COM "${texts[@]}" | sort)
found=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] ||
  fail "the zip holds $(tr '\n' ' ' <<<"$found")not $(tr '\n' ' ' <<<"$expected")"

# What README-windows.txt lists under "What is in this zip" is what the zip holds.
listed=$(sed -n '/^What is in this zip/,/^Install/p' "$work/README-windows.txt" 2>/dev/null |
  sed -n 's/^  \([A-Za-z-]*\.[A-Za-z]*\) .*/\1/p' | sort || true)
[ "$listed" = "$expected" ] || fail "README-windows.txt lists $(tr '\n' ' ' <<<"$listed")"

for text in "${texts[@]}"; do
  file="$work/$text"
  [ -f "$file" ] || continue
  # Every line ends in CR LF, and no other CR is in it.
  if [ "$(tr -cd '\n' <"$file" | wc -c)" -ne "$(grep -c $'\r$' "$file")" ] ||
    [ "$(tr -cd '\r' <"$file" | wc -c)" -ne "$(tr -cd '\n' <"$file" | wc -c)" ]; then
    fail "$text: not every line ends in CR LF"
  fi
  LC_ALL=C grep -q '[^[:print:][:space:]]' "$file" && fail "$text: not plain ASCII"
  # No Markdown, no link to a file that is not in the zip, nothing of the Linux install.
  if tr -d '\r' <"$file" | grep -q '^#'; then fail "$text: has a Markdown heading"; fi
  # shellcheck disable=SC2088 # a "~/" in the text is what is looked for
  for pattern in '```' '](' 'docs/' 'examples/' '/usr/' '/srv/' '/etc/' '~/' 'man kovisk' \
    'cron' 'systemd' '.md' 'apt-get'; do
    if tr -d '\r' <"$file" | grep -qF -- "$pattern"; then
      fail "$text: has '$pattern': $(tr -d '\r' <"$file" | grep -nF -- "$pattern" | head -1)"
    fi
  done
done
grep -q 'README-windows.txt' "$work/kovisk.txt" || fail "kovisk.txt does not name README-windows.txt"
for topic in 'set KOVISK_DRIVE_C=' 'schtasks /Create' '--quiet --exit-status --log' 'chcp 65001' 'UTF-8'; do
  grep -qF -- "$topic" "$work/README-windows.txt" || fail "README-windows.txt does not show '$topic'"
done

strings "$work/kovisk.exe" | grep -q '<longPathAware[^>]*>true</longPathAware>' ||
  fail "kovisk.exe carries no long-path-aware manifest"

# A .COM file is loaded at offset 100h of one 64 KB segment, below the stack's last bytes.
com="$work/KOVISK.COM"
if [ -f "$com" ]; then
  size=$(stat -c %s "$com")
  [ "$size" -gt 0 ] && [ "$size" -le 65280 ] || fail "KOVISK.COM is $size bytes, no .COM program"
  [ "$(head -c 1 "$com" | od -An -tx1 | tr -d ' ')" = e9 ] ||
    fail "KOVISK.COM does not begin with a jump, as the bcc-built program does"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of $zip_file failed" >&2
  exit 1
fi
echo "$zip_file holds what a Windows sysop needs, in Windows form"
