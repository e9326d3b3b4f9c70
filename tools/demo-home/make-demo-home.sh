#!/usr/bin/env bash
# Makes a small fixture home with the folders a Mac home folder has and a few
# files in them, so the application has something to show. With --large it
# also lays out a System Junk plan of a few hundred items in every place the
# program's own scanners look (caches, logs, build products, device backups,
# named application caches, the Trash, leftover installers) and a list of
# unavailable simulator runtimes, as a real Mac would show. Idempotent: the
# folder is rebuilt from scratch each time.
set -euo pipefail
home="${1:?usage: make-demo-home.sh <folder> [--large]}"
large="${2:-}"
case "$home" in
  /|"$HOME"|"$HOME/") echo "refusing to rebuild $home" >&2; exit 2 ;;
esac
if [ -e "$home" ] && [ ! -f "$home/.larkspan-demo-home" ]; then
  echo "refusing to replace $home: not a demo home" >&2; exit 2
fi
# Nothing mounted at or below the home goes with it (rm enters a bind mount
# of the same file system even with --one-file-system): the kernel's table
# names each mount point with space, tab, line feed and backslash in octal.
if [ -d "$home" ] && [ ! -L "$home" ]; then
  [ -r /proc/self/mountinfo ] || { echo "refusing to replace $home: the mount table cannot be read" >&2; exit 2; }
  real=$(realpath -e -- "$home")
  real=${real//\\/\\134}; real=${real// /\\040}; real=${real//$'\t'/\\011}; real=${real//$'\n'/\\012}
  while read -r _ _ _ _ point _; do
    case "$point" in
      "$real" | "$real"/*) echo "refusing to replace $home: something is mounted at $point" >&2; exit 2 ;;
    esac
  done < /proc/self/mountinfo
fi
rm -rf "$home"
mkdir -p "$home"
touch "$home/.larkspan-demo-home"

# Small files are written by the shell itself and larger ones by one head
# each, and a folder is made only where there is none yet: on a loaded
# machine a process started costs more than the writing.
# Byte strings, so cutting one takes no character counting.
export LC_ALL=C
printf -v block '%262144s' ''
mkfile() { # path size-in-KiB
  local target="$home/$1"
  [ -d "${target%/*}" ] || mkdir -p "${target%/*}"
  if (($2 < 256)); then
    printf '%s' "${block:0:$2 * 1024}" > "$target"
  else
    head -c "$(($2 * 1024))" /dev/zero > "$target"
  fi
}

# A valid preference list, padded with blanks to its size.
mkprefs() { # path size-in-KiB
  local target="$home/$1" list
  [ -d "${target%/*}" ] || mkdir -p "${target%/*}"
  printf -v list '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n\t<key>LaunchCount</key>\n\t<integer>12</integer>\n</dict>\n</plist>\n'
  printf '%s%*s' "$list" "$(( $2 * 1024 - ${#list} ))" '' > "$target"
}

mkdir -p "$home"/{Desktop,Documents,Downloads,Movies,Music,Pictures,Public,Applications,.Trash}
mkdir -p "$home/Library"/{Caches,Logs,Preferences,"Application Support",Containers,LaunchAgents}
mkdir -p "$home/Library/Application Support/Larkspan"

mkfile "Library/Caches/com.example.browser/Cache.db" 2048
mkfile "Library/Caches/com.example.browser/GPUCache/data_1" 512
mkfile "Library/Caches/com.example.editor/index.bin" 768
mkfile "Library/Logs/ExampleApp/example.log" 96
mkfile "Library/Logs/DiagnosticReports/ExampleApp.crash" 24
mkfile "Downloads/ExampleInstaller.dmg" 4096
mkfile "Downloads/notes.txt" 4
mkfile "Documents/report.pdf" 300
mkfile "Movies/holiday.mov" 8192
mkfile ".Trash/old-draft.txt" 12
# Two projects with build output (Dev Artifacts): one touched today, one last
# touched a month ago that also keeps a Python virtual environment.
for i in 1 2 3 4; do
  mkfile "Projects/storefront/node_modules/pkg$i/index.js" $(( i * 160 ))
  mkfile "Projects/billing-api/node_modules/pkg$i/index.js" $(( i * 240 ))
done
mkfile "Projects/storefront/package.json" 1
mkfile "Projects/storefront/src/app.js" 8
mkfile "Projects/billing-api/package.json" 1
mkfile "Projects/billing-api/src/server.js" 12
mkfile "Projects/billing-api/.venv/lib/python3.11/site-packages/requests/api.py" 900
touch -d "31 days ago" "$home/Projects/billing-api/package.json" "$home/Projects/billing-api/src/server.js" \
  "$home/Projects/billing-api/src" "$home/Projects/billing-api/node_modules" "$home/Projects/billing-api/.venv"
# Installers: beside the disk image downloaded today (above), one from last
# autumn, a package left on the Desktop, an archive of exactly 200 MiB (made
# sparse, so it takes no room) and a small archive that is not listed.
mkfile "Downloads/PhotoTool-2.3.dmg" 3072
mkfile "Desktop/Printer Driver.pkg" 1536
mkfile "Downloads/small-photos.zip" 512
truncate -s 209715200 "$home/Downloads/site-export.zip"
touch -d "70 days ago" "$home/Downloads/PhotoTool-2.3.dmg" "$home/Downloads/site-export.zip"
touch -d "25 days ago" "$home/Desktop/Printer Driver.pkg"
# Big & Forgotten Files: large files of allocated blocks (about 150 MB, made
# without writing them), some untouched for years, a hard-link pair, one in
# the Library's caches, a download that remembers where it came from and a
# video project package; and the stand-in file index's records of them
# (when each was added and last opened; a file's birth here is the day the
# home was made, so the records tell how old it really is).
mkbig() { # path size-in-MB age
  local path="$home/$1"
  [ -d "${path%/*}" ] || mkdir -p "${path%/*}"
  fallocate -l "$(( $2 * 1000000 ))" "$path" 2>/dev/null || head -c "$(( $2 * 1000000 ))" /dev/zero > "$path"
  touch -d "$3" "$path"
}
mkbig "Movies/Raw Footage.mov" 40 "3 years ago"
ln "$home/Movies/Raw Footage.mov" "$home/Documents/Raw Footage (link).mov"
mkbig "Movies/Holiday Cut.fcpbundle/Render Files/render-1.dat" 18 "20 months ago"
mkbig "Movies/Holiday Cut.fcpbundle/Media/clip.mov" 12 "20 months ago"
mkbig "Downloads/conference-talk.mp4" 25 "2 months ago"
mkbig "Desktop/old-site-backup.zip" 20 "2 years ago"
mkbig "Documents/Scans 2021.pdf" 15 "4 years ago"
mkbig "Library/Caches/com.example.video/render-cache.bin" 12 "1 month ago"
# Duplicates: three copies of a 2 MB photo export across Downloads,
# Documents and Desktop, two of a 5 MB recording, a hard link and a symbolic
# link to a copy (the scan counts neither as another copy), and a photo of
# exactly the export's size with other bytes, which is no copy of it. Bytes
# of their own, so no other file of the home matches them.
mkcopy() { # path size-in-bytes text
  local path="$home/$1"
  [ -d "${path%/*}" ] || mkdir -p "${path%/*}"
  { yes "$3" || true; } | head -c "$2" > "$path"
}
mkcopy "Downloads/IMG_2041.jpg" 2000000 "larkspan demo photo export"
cp -p "$home/Downloads/IMG_2041.jpg" "$home/Documents/IMG_2041 copy.jpg"
cp -p "$home/Downloads/IMG_2041.jpg" "$home/Desktop/IMG_2041.jpg"
touch -d "3 days ago" "$home/Documents/IMG_2041 copy.jpg"
mkcopy "Documents/IMG_2042.jpg" 2000000 "larkspan demo other photo"
mkcopy "Documents/Interview.m4a" 5000000 "larkspan demo interview recording"
cp -p "$home/Documents/Interview.m4a" "$home/Downloads/Interview (1).m4a"
ln "$home/Downloads/Interview (1).m4a" "$home/Downloads/Interview (hard link).m4a"
ln -s "../Documents/Interview.m4a" "$home/Desktop/Interview alias.m4a"
if command -v setfattr >/dev/null; then
  setfattr -n user.xdg.origin.url -v "https://media.example.org/talks/conference-talk.mp4" \
    "$home/Downloads/conference-talk.mp4" 2>/dev/null || true
fi
mkdir -p "$home/Library/Application Support/Larkspan/file-index-fixtures"
cat > "$home/Library/Application Support/Larkspan/file-index-fixtures/index.json" <<'INDEX'
[
 {"path": "Movies/Raw Footage.mov", "size": 40000000, "dateAdded": "2023-03-02T10:00:00Z", "lastUsed": "2023-04-11T18:20:00Z"},
 {"path": "Documents/Raw Footage (link).mov", "size": 40000000, "dateAdded": "2023-03-02T10:00:00Z"},
 {"path": "Downloads/conference-talk.mp4", "size": 25000000, "dateAdded": "2026-10-01T09:15:00Z", "lastUsed": "2026-10-02T21:00:00Z"},
 {"path": "Desktop/old-site-backup.zip", "size": 20000000, "dateAdded": "2024-11-20T08:00:00Z"},
 {"path": "Documents/Scans 2021.pdf", "size": 15000000, "dateAdded": "2021-06-05T12:00:00Z", "lastUsed": "2022-01-09T16:45:00Z"},
 {"path": "Library/Caches/com.example.video/render-cache.bin", "size": 12000000, "dateAdded": "2026-11-10T07:30:00Z"}
]
INDEX
# What the Optimize tasks find: an old thumbnail cache, an application's
# saved state untouched for six weeks, a preference file that no longer
# parses, and a Mail database to compact (made by the real tool when it is
# there).
mkfile "Library/Caches/com.apple.QuickLook.thumbnailcache/index.sqlite" 192
mkfile "Library/Saved Application State/com.example.oldviewer.savedState/windows.plist" 24
touch -d "45 days ago" "$home/Library/Saved Application State/com.example.oldviewer.savedState"
printf 'this preference file was cut short <dict><key>Wind' > "$home/Library/Preferences/com.example.viewer.plist"
if [ -x /usr/bin/sqlite3 ]; then
  mkdir -p "$home/Library/Mail/V10/MailData"
  /usr/bin/sqlite3 "$home/Library/Mail/V10/MailData/Envelope Index" \
    "CREATE TABLE messages(id INTEGER PRIMARY KEY, subject TEXT);
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
     INSERT INTO messages(subject) SELECT 'Message ' || i FROM n;
     DELETE FROM messages WHERE id % 3 <> 0;"
fi
# Applications with their bundles' identities, for Uninstall: each leaves
# files in the Library as a real one would; Editor came from the App Store;
# Browser has a launch agent and a launch daemon. Files of an application
# that is gone (the map viewer) stay behind for Leftovers mode.
mkapp() { # folder-name bundle-id display-name version size-in-KiB
  local bundle="Applications/$1.app"
  mkfile "$bundle/Contents/MacOS/$1" "$5"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">' \
    '<plist version="1.0">' '<dict>' \
    "	<key>CFBundleIdentifier</key>" "	<string>$2</string>" \
    "	<key>CFBundleName</key>" "	<string>$3</string>" \
    "	<key>CFBundleShortVersionString</key>" "	<string>$4</string>" \
    "	<key>CFBundleExecutable</key>" "	<string>$1</string>" \
    '</dict>' '</plist>' > "$home/$bundle/Contents/Info.plist"
}
mkplist() { # path label
  [ -d "$home/${1%/*}" ] || mkdir -p "$home/${1%/*}"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">' \
    '<plist version="1.0">' '<dict>' "	<key>Label</key>" "	<string>$2</string>" '</dict>' '</plist>' \
    > "$home/$1"
}
mkapp Example com.example.app Example 2.1 256
mkapp Browser com.example.browser Browser 118.0 6144
mkapp Editor com.example.editor Editor 3.4 3072
mkapp "Notes Pro" com.example.notespro "Notes Pro" 1.0 1024
mkfile "Applications/Editor.app/Contents/_MASReceipt/receipt" 4
# Example carries a large media library of its own: Big & Forgotten Files
# lists the application, to be removed through Uninstall instead.
mkbig "Applications/Example.app/Contents/Resources/media.pak" 110 "14 months ago"
mkfile "Library/Application Support/com.example.browser/Profiles/default.db" 1536
mkprefs "Library/Preferences/com.example.browser.plist" 8
mkfile "Library/Saved Application State/com.example.browser.savedState/windows.plist" 16
mkfile "Library/HTTPStorages/com.example.browser/storage.db" 128
mkplist "Library/LaunchAgents/com.example.browser.plist" com.example.browser.updater
mkplist "Library/LaunchDaemons/com.example.browser.plist" com.example.browser.helper
# Startup Items: beside Browser's updater and helper, a helper of Notes Pro
# that runs, one of Editor whose program is missing (broken), one left by the
# removed map viewer (orphaned), a file that is no property list, and an
# agent for every user (shared/LaunchAgents stands in for the machine's own
# folder in a fixture home).
mkagent() { # path label program [associated-bundle]
  local path="$home/$1"
  [ -d "${path%/*}" ] || mkdir -p "${path%/*}"
  {
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
      '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">' \
      '<plist version="1.0">' '<dict>'
    printf '\t<key>Label</key>\n\t<string>%s</string>\n\t<key>Program</key>\n\t<string>%s</string>\n' "$2" "$3"
    printf '\t<key>RunAtLoad</key>\n\t<true/>\n'
    [ -n "${4:-}" ] && printf '\t<key>AssociatedBundleIdentifiers</key>\n\t<array><string>%s</string></array>\n' "$4"
    printf '%s\n' '</dict>' '</plist>'
  } > "$path"
}
mkagent "Library/LaunchAgents/com.example.notespro.sync.plist" com.example.notespro.sync \
  "$home/Applications/Notes Pro.app/Contents/MacOS/Notes Pro" com.example.notespro
mkagent "Library/LaunchAgents/com.example.editor.helper.plist" com.example.editor.helper \
  "$home/Applications/Editor.app/Contents/Library/LoginItems/Editor Helper"
mkagent "Library/LaunchAgents/com.oldvendor.mapper.sync.plist" com.oldvendor.mapper.sync \
  /bin/sh com.oldvendor.mapper
printf 'this is not a property list\n' > "$home/Library/LaunchAgents/com.example.unreadable.plist"
mkagent "shared/LaunchAgents/com.example.app.agent.plist" com.example.app.agent \
  "$home/Applications/Example.app/Contents/MacOS/Example"
mkfile "Library/Application Support/com.example.editor/Workspaces/recent.db" 640
mkprefs "Library/Preferences/com.example.editor.plist" 4
mkfile "Library/Logs/com.example.editor/editor.log" 48
mkfile "Library/Caches/com.example.notespro/thumbnails.db" 320
mkprefs "Library/Preferences/com.example.notespro.plist" 4
mkfile "Library/Containers/com.example.notespro/Data/notes.db" 256
mkfile "Library/Caches/com.example.app/render.bin" 96
mkfile "Library/Caches/com.oldvendor.mapper/tiles/tile-0.bin" 2560
mkfile "Library/Application Support/com.oldvendor.mapper/maps.db" 1280
mkprefs "Library/Preferences/com.oldvendor.mapper.plist" 4
mkfile "Library/Logs/com.oldvendor.mapper/mapper.log" 64
mkfile "Library/Caches/net.retired.player/artwork.db" 768
if [ "$large" = "--large" ]; then
  # Sizes vary by item so the plan sorts and the bars differ; each file is
  # real data (sparse files would measure as nothing).
  size() { echo $(( ($1 * 37 % 23 + 1) * ${2:-16} )); }
  apps=(browser editor mail chat music maps photos notes terminal player
        designer ide notes-sync calendar reader weather podcasts office vpn backup)
  for i in $(seq 1 140); do
    app="${apps[$(( i % ${#apps[@]} ))]}"
    mkfile "Library/Caches/com.example.$app.$i/Cache.db" "$(size "$i" 24)"
  done
  for i in $(seq 1 60); do
    app="${apps[$(( i % ${#apps[@]} ))]}"
    mkfile "Library/Logs/Example${app^}$i/${app}.log" "$(size "$i" 6)"
  done
  for i in $(seq 1 24); do
    mkfile "Library/Developer/Xcode/DerivedData/App$i-abcdefghijklmnop$i/Build/Intermediates.noindex/data" "$(size "$i" 64)"
  done
  mkfile "Library/Application Support/Spotify/PersistentCache/Storage/00/cache.bin" 3072
  mkfile "Library/Application Support/Adobe/Common/Media Cache Files/clip.cfa" 2048
  mkfile ".gradle/caches/modules-2/files-2.1/lib.jar" 1536
  for i in 1 2 3; do
    backup="Library/Application Support/MobileSync/Backup/00008110-00$i-DEMO-BACKUP"
    mkfile "$backup/Manifest.db" $(( i * 2048 ))
    cat > "$home/$backup/Info.plist" <<BACKUP
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Device Name</key>
	<string>Demo iPhone $i</string>
	<key>Product Type</key>
	<string>iPhone14,$i</string>
	<key>Last Backup Date</key>
	<date>2024-0$i-12T08:30:00Z</date>
</dict>
</plist>
BACKUP
  done
  for i in $(seq 1 30); do
    mkfile ".Trash/old-screenshot-$i.png" "$(size "$i" 12)"
  done
  for i in $(seq 1 12); do
    mkfile "Downloads/Installer-$i.dmg" "$(size "$i" 96)"
  done
  # Unavailable simulator runtimes, answered in fixture mode from this list
  # (LARKSPAN_SIMCTL_JSON; scripts/run-demo.sh passes it).
  cat > "$home/.larkspan-demo-simctl.json" <<'RUNTIMES'
{"A1B2C3D4-0001": {"deletable": true, "state": "Unusable", "name": "iOS 16.4", "sizeBytes": 7340032000},
 "A1B2C3D4-0002": {"deletable": true, "state": "Unusable", "name": "watchOS 9.4", "sizeBytes": 3221225472},
 "A1B2C3D4-0003": {"deletable": true, "state": "Ready", "name": "iOS 17.5", "sizeBytes": 8589934592}}
RUNTIMES
fi
# The stand-in cleanup engine, installed as under a home folder, and chosen
# through the engine-path setting of the fixture's preferences file.
"$(dirname "$0")/../stand-in-engine/install.sh" "$home/.local"
engine=$(printf '%s' "$home/.local/bin/mo" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
mkdir -p "$home/Library/Preferences"
cat > "$home/Library/Preferences/app.larkspan.Larkspan.verify.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ziveBinaryPath</key>
	<string>$engine</string>
</dict>
</plist>
PLIST
# The live-status sample the demo shows: the stand-in engine's status answer
# (in fixture mode the engine is not asked; LARKSPAN_STATUS_JSON names this
# file, and scripts/run-demo.sh passes it).
cp "$(dirname "$0")/../stand-in-engine/libexec/fixture/status.json" "$home/.larkspan-demo-status.json"
# What the program itself would have recorded, for History.
"$(dirname "$0")/history-records.sh" "$home"
printf 'demo home ready: %s\n' "$home"
