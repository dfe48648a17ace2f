#!/usr/bin/env bash
# The Debian package end to end: made by scripts/package, installed into a scratch root with
# dpkg, checked (its files, the desktop entry and metainfo validators, a frame drawn by the
# installed tool from an unrelated folder against the build tree's, the installed player's
# window under Xvfb started from the home folder), then purged, leaving nothing behind.
# Needs root and dpkg; elsewhere it says so and passes as skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "package test: $*"; }
fail() { echo "package test: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || { say "skipped: installing a package with dpkg needs root"; exit 0; }
command -v dpkg >/dev/null || { say "skipped: dpkg is not installed (not a Debian system)"; exit 0; }

export VELTURNA_EXTRA_PACKAGES="${VELTURNA_EXTRA_PACKAGES:-} desktop-file-utils appstream xvfb x11-utils xdotool"
deb=$("$top/scripts/package" | tail -1)
build="$top/${VELTURNA_BUILD_DIR:-build}"
say "$(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
dpkg-deb -f "$deb" Depends | grep -qvE '(-dev|gtest|gmock|benchmark)\b' || fail "Depends names a build package"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no other packages: the libraries are the machine's.
dpkg --root="$root" --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }

# The file list: programs, manual pages, menu entry, icons, completion, copyright, and every file
# the built-in script loads.
for file in usr/bin/velturna usr/bin/velturna-tool usr/share/man/man6/velturna.6.gz \
  usr/share/man/man1/velturna-tool.1.gz usr/share/applications/velturna.desktop \
  usr/share/metainfo/io.github.velturna.metainfo.xml usr/share/icons/hicolor/256x256/apps/velturna.png \
  usr/share/icons/hicolor/48x48/apps/velturna.png usr/share/bash-completion/completions/velturna-tool \
  usr/share/doc/velturna/copyright usr/share/doc/velturna/changelog.gz; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
script_files=$(tr -d '\r' <"$top/script/show.txt" | awk 'tolower($1) ~ /^load/' | grep -oE 'data\\[^[:space:]]+' |
  tr '\\' / | sort -u)
[ -n "$script_files" ] || fail "no data files found in script/show.txt"
for file in $script_files; do
  # The data keeps the script's names up to letter case, which the player forgives.
  [ -n "$(find "$root/usr/share/velturna" -ipath "$root/usr/share/velturna/$file")" ] ||
    fail "$file, which the script loads, is not installed"
done
say "$(echo "$script_files" | wc -l) files the script loads, programs, manual pages, icons installed"

desktop-file-validate "$root/usr/share/applications/velturna.desktop" || fail "desktop-file-validate"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.velturna.metainfo.xml" >"$scratch/as.log" 2>&1 ||
    { cat "$scratch/as.log"; fail "appstreamcli validate"; }
fi
for page in man6/velturna.6.gz man1/velturna-tool.1.gz; do
  errors=$(zcat "$root/usr/share/man/$page" | LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -ww -z 2>&1) || true
  [ -z "$errors" ] || fail "$page: $errors"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$root/usr/bin/velturna" --version)" = "velturna $version" ] || fail "velturna --version is not $version"
[ "$("$root/usr/bin/velturna-tool" --version)" = "velturna-tool $version" ] || fail "velturna-tool --version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
zcat "$root/usr/share/man/man6/velturna.6.gz" | grep -q "velturna $version" || fail "the manual page's version"

# The installed tool from an unrelated folder draws the build tree's frame.
mkdir "$scratch/elsewhere"
(cd "$build" && ./velturna-tool render --from 1200 --to 1201 --fps 20 --out "$scratch/built/") 2>/dev/null ||
  fail "the build tree's render"
(cd "$scratch/elsewhere" && "$root/usr/bin/velturna-tool" render --from 1200 --to 1201 --fps 20 --out out/) 2>"$scratch/render.log" ||
  { cat "$scratch/render.log"; fail "the installed render from $scratch/elsewhere"; }
cmp -s "$scratch/built/frame000000.png" "$scratch/elsewhere/out/frame000000.png" ||
  fail "the installed tool's frame differs from the build tree's"
say "the installed velturna-tool, run from an unrelated folder, drew the build tree's frame"

# With the data gone: one line naming every folder searched, and the load failure's exit code.
mv "$root/usr/share/velturna" "$scratch/moved"
set +e
(cd "$scratch/elsewhere" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VELTURNA_DATA="$scratch/none" \
  "$root/usr/bin/velturna" x 320 240 32 window 0) >/dev/null 2>"$scratch/missing.log"
code=$?
set -e
mv "$scratch/moved" "$root/usr/share/velturna"
line=$(cat "$scratch/missing.log")
[ $code -eq 1 ] || fail "exit code $code without data, expected 1 ($line)"
[ "$(wc -l <"$scratch/missing.log")" -eq 1 ] || fail "more than one line without data: $line"
for folder in "$scratch/none" "$scratch/elsewhere" "$root/usr/share/velturna" /usr/share/velturna; do
  [[ $line == *"$folder"* ]] || fail "the line without data does not name $folder: $line"
done
say "without data: $line"

# The installed player started from the home folder shows its window; Escape ends it with 0.
home=${HOME:-/root}
[ ! -e "$home/data" ] || say "note: $home/data exists and is searched before the installed data"
set +e
SDL_AUDIODRIVER=dummy "$top/tests/xvfb/window_smoke.sh" "$root/usr/bin/velturna" "$home" >"$scratch/xvfb.log" 2>&1
code=$?
set -e
case $code in
  0) say "$(head -1 "$scratch/xvfb.log") (started from $home)" ;;
  77) say "window check skipped: $(cat "$scratch/xvfb.log")" ;;
  *) cat "$scratch/xvfb.log"; fail "the installed player's window" ;;
esac

# Purged, nothing of it is left.
dpkg --root="$root" --purge velturna >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg' \
  -not -path './var/lib/dpkg/*' -print; find "$root/var/lib/dpkg/info" -name 'velturna.*')
[ -z "$left" ] || fail "left after removal: $left"
say "purged; nothing left"
