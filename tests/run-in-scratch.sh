#!/bin/sh
# Runs one test in a folder of its own, so tests that make files with fixed
# names never race when CTest runs them in parallel. The folder is removed
# when the test passes and kept for a look when it fails.
root="${ZARN_BINARY_DIR}/tests/scratch"
mkdir -p "$root" || exit 1
dir=$(mktemp -d "$root/run.XXXXXX") || exit 1
cd "$dir" || exit 1
# GoogleTest's TempDir() and mkstemp-style helpers land in the same folder.
export TEST_TMPDIR="$dir/" TMPDIR="$dir"
"$@"
status=$?
cd / && [ "$status" -eq 0 ] && rm -rf "$dir"
exit "$status"
