#!/usr/bin/env bash
# Checks every C and C++ file of the tree against .clang-format and lists the
# files that differ from it; the test command runs it as the test "format".
# The files are those git tracks, or outside a git tree every such file but
# those of build folders.
#
#   scripts/check-format.sh [CLANG_FORMAT]   default: clang-format on the PATH
set -uo pipefail
cd "$(dirname "$0")/.."
tool=${1:-clang-format}
if ! command -v "$tool" > /dev/null; then
  echo "format: $tool not found; scripts/install-deps.sh installs clang-format" >&2
  exit 1
fi

files=()
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  while IFS= read -r -d '' f; do
    files+=("$f")
  done < <(find . \( -name .git -o -name 'build' -o -name 'build-*' \) -prune -o -type f \
             \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
             -print0)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "format: no C or C++ file found" >&2
  exit 1
fi

output=$(printf '%s\0' "${files[@]}" | xargs -0 "$tool" --dry-run --Werror 2>&1)
status=$?
bad=$(printf '%s\n' "$output" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*\[-Wclang-format-violations\]$/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "format: not as .clang-format has it (clang-format -i FILE fixes it):"
  printf '%s\n' "$bad" | sed 's/^/  /'
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format has them"
