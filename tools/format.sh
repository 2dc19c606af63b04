#!/usr/bin/env bash
# Formats our C and C++ sources with the tree's .clang-format; with --check, changes nothing and
# fails on the first file that is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(app bench cli formats net platform skin tests tools)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # New files count before they are added; ignored ones (build folders) do not.
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" |
        grep -E '\.(c|cpp|h)$')
else
    mapfile -t files < <(find "${folders[@]}" -name '*.c' -o -name '*.cpp' -o -name '*.h' | sort)
fi
if [ "${1:-}" = --check ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "clang-format: ${#files[@]} files clean"
else
    clang-format -i "${files[@]}"
fi
