#!/usr/bin/env bash
# Compares `qvinstaller install --chrome --edge` with the least a shell can do for the same two files,
# then measures the tool's peak memory. Usage: bench/qvinstaller/run.sh [path/to/qvinstaller]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-$here/../../build/qvinstaller/qvinstaller}")
[ -x "$tool" ] || { echo "no qvinstaller at $tool; build it or pass its path" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" QV_PLATFORM_ROOT="$work/root"
mkdir -p "$HOME" "$QV_PLATFORM_ROOT"

support='$HOME/Library/Application Support'
chrome="$support/Google/Chrome/External Extensions"
edge="$support/Microsoft Edge/External Extensions"
baseline="mkdir -p \"$chrome\" \"$edge\""
baseline+=" && printf '%s' '{\"external_update_url\":\"https:\\/\\/clients2.google.com\\/service\\/update2\\/crx\"}' > \"$chrome/kcpmhbfjegolnadikhbpcfmgajoeldnf.json\""
baseline+=" && printf '%s' '{\"external_update_url\":\"https:\\/\\/edge.microsoft.com\\/extensionwebstorebase\\/v1\\/crx\"}' > \"$edge/fgloabmhkedpicjnmaholbfkdepjgcin.json\""
printf '%s\n' "$baseline" > "$work/baseline.sh"

# Every run starts from an empty home, so both sides create the whole folder chain.
hyperfine --shell=none --warmup 20 --runs 300 \
  --prepare "rm -rf $HOME" \
  --command-name "qvinstaller install --chrome --edge" "$tool install --chrome --edge" \
  --prepare "rm -rf $HOME" \
  --command-name "sh: mkdir -p and printf" "sh $work/baseline.sh" \
  --export-json "$work/result.json"

# hyperfine's summary shows means; the target is on medians.
grep -o '"\(command\|median\)": *[^,]*' "$work/result.json" | sed 's/"//g' | paste - - \
  | awk -F'\t' '{ sub("command: ", "", $1); sub("median: ", "", $2); printf "median %-40s %.2f ms\n", $1, $2 * 1000 }'

# Both must have written the same bytes.
rm -rf "$HOME" && "$tool" install --chrome --edge >/dev/null 2>&1 && cp -r "$HOME" "$work/by-tool"
rm -rf "$HOME" && sh "$work/baseline.sh" && diff -r "$work/by-tool" "$HOME" && echo "same files: yes"

rm -rf "$HOME"
rss=$(/usr/bin/time -v "$tool" install --chrome --edge 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
echo "peak RSS of qvinstaller install --chrome --edge: ${rss} kB (target under 8192 kB)"
