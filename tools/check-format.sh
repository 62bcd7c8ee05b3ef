#!/usr/bin/env bash
# Checks that every tracked C/C++ file is formatted as the checked-in .clang-format files say
# (each file takes the nearest one above it). Changes nothing; lists the files that differ and
# exits 1 when there are any. Reformat a file with: clang-format-14 -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."

# The style files are read by clang-format 14; another version formats some constructs
# differently, so the check would disagree with the formatter the developers run.
format=clang-format-14
if ! command -v "$format" > /dev/null; then
  format=clang-format
  if ! "$format" --version 2> /dev/null | grep -q "version 14\."; then
    echo "check-format: clang-format 14 is not installed (tools/setup.sh installs it)" >&2
    exit 2
  fi
fi

differ=()
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! report=$("$format" --dry-run -Werror "$file" 2>&1); then
    if [[ "$report" != *clang-format-violations* ]]; then
      # Not a difference: the formatter could not read the file or its style.
      echo "check-format: $format failed on $file:" >&2
      echo "$report" >&2
      exit 2
    fi
    differ+=("$file")
  fi
done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp')

if ((${#differ[@]} > 0)); then
  printf '%s\n' "${differ[@]}"
  echo "check-format: ${#differ[@]} of $checked files differ from their .clang-format" >&2
  exit 1
fi
echo "check-format: $checked files formatted"
