#!/usr/bin/env bash
# Makes a small fixture home with the folders a Mac home folder has and a few
# files in them, so the application has something to show. Idempotent: the
# folder is rebuilt from scratch each time.
set -euo pipefail
home="${1:?usage: make-demo-home.sh <folder>}"
case "$home" in
  /|"$HOME"|"$HOME/") echo "refusing to rebuild $home" >&2; exit 2 ;;
esac
if [ -e "$home" ] && [ ! -f "$home/.larkspan-demo-home" ]; then
  echo "refusing to replace $home: not a demo home" >&2; exit 2
fi
rm -rf "$home"
mkdir -p "$home"
touch "$home/.larkspan-demo-home"

mkfile() { # path size-in-KiB
  mkdir -p "$(dirname "$home/$1")"
  head -c "$(( $2 * 1024 ))" /dev/zero > "$home/$1"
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
mkdir -p "$home/Applications/Example.app/Contents/MacOS"
mkfile "Applications/Example.app/Contents/MacOS/Example" 256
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
# What the program itself would have recorded, for History.
"$(dirname "$0")/history-records.sh" "$home"
printf 'demo home ready: %s\n' "$home"
