#!/usr/bin/env bash
# Fails when a file under src/ includes a folder that its own folder may not include. The rule is
# kept as data in scripts/include-rules.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
rules=scripts/include-rules.txt

declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [[ "$line" =~ ^[[:space:]]*([a-z]+):(.*)$ ]] || continue
  allowed[${BASH_REMATCH[1]}]=" ${BASH_REMATCH[2]} "
done < "$rules"

bad=0
while IFS= read -r file; do
  folder=${file#src/}
  folder=${folder%%/*}
  if [[ -z "${allowed[$folder]+x}" ]]; then
    echo "check-includes: src/$folder has no line in $rules (say what it may include)" >&2
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    lineno=${hit%%:*}
    target=$(sed 's/^[^"]*"\([^"]*\)".*/\1/' <<<"$hit")
    dir=${target%%/*}
    [[ "$target" == */* ]] || continue          # a file of the same folder, a .moc
    [[ -d "src/$dir" ]] || continue             # not one of ours
    [[ "$dir" == "$folder" ]] && continue
    if [[ "${allowed[$folder]}" != *" $dir "* ]]; then
      echo "$file:$lineno: includes \"$target\", but src/$folder may not include src/$dir" \
           "(allowed: $(echo ${allowed[$folder]:-nothing}); see $rules)" >&2
      bad=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [[ $bad -ne 0 ]]; then
  echo "check-includes: forbidden includes found" >&2
  exit 1
fi
echo "check-includes: every include follows $rules"
