#!/usr/bin/env bash
# Writes the program's own history records into a demo home, so History shows
# something on a first run in fixture mode (where the engine is not asked):
# a System Junk clean, an emptying of the Trash, a Duplicates move and a
# privacy reset, dated in the last few days. The files have the format the
# program writes: compact JSON, keys in their fixed order, "/" escaped.
set -euo pipefail
home="${1:?usage: history-records.sh <demo home>}"
folder="$home/Library/Application Support/Larkspan"
mkdir -p "$folder"

# A moment some days and hours ago, as the program writes it (UTC, seconds, Z).
ago() { date -u -d "-$1 days -$2 hours" '+%Y-%m-%dT%H:%M:%SZ'; }
# A path under the demo home as a JSON string body, "/" escaped (by the
# shell itself: a process started for each costs more than the rest).
path() {
  local body="$home/$1"
  body=${body//'\'/'\\'}
  body=${body//'"'/'\"'}
  body=${body//'/'/'\/'}
  printf '%s' "$body"
}

clean=$(ago 1 3)
emptied=$(ago 0 2)
moved=$(ago 3 5)
reset=$(ago 2 1)

cat > "$folder/system-junk-history.json" <<JSON
[{"startedAt":"$clean","bytes":3407872,"trashed":3,"removed":0,"failed":1,"deletions":[{"path":"$(path "Library/Caches/com.example.browser")","bytes":2621440,"mode":"TRASH","status":"TRASHED"},{"path":"$(path "Library/Caches/com.example.editor")","bytes":786432,"mode":"TRASH","status":"TRASHED"},{"path":"$(path "Library/Logs/ExampleApp")","bytes":98304,"mode":"TRASH","status":"TRASHED"},{"path":"$(path "Library/Logs/DiagnosticReports/ExampleApp.crash")","bytes":24576,"mode":"TRASH","status":"FAILED"}],"groups":0,"kind":"","left":0,"bytesListed":0,"landed":[]},{"startedAt":"$emptied","bytes":3420160,"trashed":0,"removed":4,"failed":0,"deletions":[{"path":"$(path ".Trash/com.example.browser")","bytes":2621440,"mode":"REMOVED","status":"OK"},{"path":"$(path ".Trash/com.example.editor")","bytes":786432,"mode":"REMOVED","status":"OK"},{"path":"$(path ".Trash/ExampleApp")","bytes":0,"mode":"REMOVED","status":"OK"},{"path":"$(path ".Trash/old-draft.txt")","bytes":12288,"mode":"REMOVED","status":"OK"}],"groups":0,"kind":"empty-trash","left":0,"bytesListed":3420160,"landed":[]}]
JSON

# Each moved copy names the copy that stayed in its group, as the Duplicates
# move writes it: "kept: " and that copy's whole path (a long one here).
kept=$(path "Documents/Projects/Quarterly Planning/Finance Review 2024/Final Drafts/report.pdf")
cat > "$folder/duplicates-history.json" <<JSON
[{"startedAt":"$moved","bytes":629145,"trashed":2,"removed":0,"failed":0,"deletions":[{"path":"$(path "Documents/report copy.pdf")","bytes":307200,"mode":"trash","status":"kept: $kept"},{"path":"$(path "Downloads/report (1).pdf")","bytes":321945,"mode":"trash","status":"kept: $kept"}],"groups":1,"kind":"","left":0,"bytesListed":0,"landed":["$(path ".Trash/report copy.pdf")","$(path ".Trash/report (1).pdf")"]}]
JSON

cat > "$folder/privacy-reset-history.json" <<JSON
[{"startedAt":"$reset","appName":"Example"}]
JSON
