#!/bin/sh
# Runs kovisk once on a fresh sample GT host and shows the messages it answered.
#
#   tools/demo.sh BUILD_DIR VERSION
#
# The sample host lies in BUILD_DIR/demo/c, which stands for drive C:; kovisk finds the host
# through GTPATH=C:\GT and is started from that directory, so "\MAILOUT" is demo/c/MAILOUT.
set -eu

if [ "$#" -ne 2 ]; then
  echo "usage: tools/demo.sh BUILD_DIR VERSION" >&2
  exit 2
fi
build_dir=$1
version=$2

build_dir=$(cd "$build_dir" && pwd)
sample_host="$build_dir/kovisk-sample-host"
kovisk="$build_dir/kovisk"
drive_c="$build_dir/demo/c"

"$sample_host" build "$drive_c" --version "$version"
echo "Sample GT $version host laid out in $drive_c"
echo

status=0
(cd "$drive_c" && GTPATH='C:\GT' KOVISK_DRIVE_C="$drive_c" "$kovisk") || status=$?
if [ "$status" -ne 0 ]; then
  echo "kovisk ended with status $status"
fi

echo
echo "Answered messages:"
echo
"$sample_host" show "$drive_c"
