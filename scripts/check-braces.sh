#!/usr/bin/env bash
# Korvel's own C++ puts braces round every statement under if, else, for, while and do.
# clang-tidy's readability-braces-around-statements checks the sources changed since the commit
# in scripts/braces-base (every source was clean there), and those changed and not committed
# yet; a changed header is checked through the source file of its name. Move the base on to a
# newer commit whenever this passes, to keep the check short.
# Usage: bash scripts/check-braces.sh BUILD_DIR   (a configured tree with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:?give the build tree}
BASE=$(tr -d '[:space:]' < scripts/braces-base)

# Without the base commit (a shallow clone) every source is checked.
changed_since_base() {
  if git cat-file -e "$BASE^{commit}" 2>/dev/null; then
    git diff --name-only "$BASE" -- 'src/*' 'tests/*' 'bench/*'
  else
    git ls-files -- 'src/*' 'tests/*' 'bench/*'
  fi
  git ls-files --others --exclude-standard -- 'src/*' 'tests/*' 'bench/*'
}
mapfile -t changed < <(changed_since_base | sort -u)
sources=()
for file in "${changed[@]}"; do
  case $file in
    tests/fuzz/*) continue ;;
    *.h) file=${file%.h}.cpp ;;
    *.cpp) ;;
    *) continue ;;
  esac
  [ -f "$file" ] && sources+=("$file")
done
mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u | sed '/^$/d')
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-braces: no changed sources"
  exit 0
fi
echo "check-braces: ${#sources[@]} changed sources"
# Only warnings in Korvel's own files count; clang-tidy's own notes go to stderr.
printf '%s\n' "${sources[@]}" |
  xargs -P "${JOBS:-2}" -n 4 clang-tidy -p "$BUILD_DIR" --quiet \
    --checks='-*,readability-braces-around-statements' --warnings-as-errors='*' \
    --header-filter="^$PWD/(src|tests|bench)/" 2>/dev/null
