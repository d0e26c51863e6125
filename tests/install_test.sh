#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under another prefix, checks what a package
# would ship (program, desktop entry, icons, manual page) and converts a picture with the
# installed program, run from elsewhere.
#   tests/install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
prefix=/opt/qwviewer-test
id=io.github.qwviewer.qwviewer
desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml

fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" > "$dest/install.log" ||
  fail "cmake --install failed: $(cat "$dest/install.log")"
root=$dest$prefix

for f in bin/qwviewer "$desktop" "$metainfo" share/man/man1/qwviewer.1 \
         share/icons/hicolor/32x32/apps/qwviewer.png share/icons/hicolor/256x256/apps/qwviewer.png; do
  [ -s "$root/$f" ] || fail "$f was not installed"
done
[ -x "$root/bin/qwviewer" ] || fail "the program is not executable"
# Nothing lands outside the prefix.
outside=$(cd "$dest" && find . -type f ! -path ".$prefix/*" ! -name install.log)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

desktop-file-validate "$root/$desktop" || fail "desktop-file-validate refuses the desktop entry"
grep -qx 'MimeType=image/gif;' "$root/$desktop" || fail "the desktop entry does not offer image/gif"

# The AppStream metadata: valid with nothing to remark even at the pedantic level, launched
# by the desktop entry of its name, offering image/gif, and naming the program's version.
appstreamcli validate --no-net --pedantic "$root/$metainfo" > "$dest/appstream.log" 2>&1 ||
  fail "appstreamcli refuses the metadata: $(cat "$dest/appstream.log")"
! grep -qE '^[EWIP]: ' "$dest/appstream.log" ||
  fail "appstreamcli remarks on the metadata: $(cat "$dest/appstream.log")"
grep -q "<id>$id</id>" "$root/$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/$metainfo" ||
  fail "the metadata does not launch $id.desktop"
grep -q '<mediatype>image/gif</mediatype>' "$root/$metainfo" ||
  fail "the metadata does not offer image/gif"
version=$("$root/bin/qwviewer" --version | awk '{ print $2 }')
grep -q "<release version=\"$version\"" "$root/$metainfo" ||
  fail "the metadata has no release $version, the program's version"

# The page renders without a warning from the formatter, with its sections.
page=$(MANWIDTH=80 man -l "$root/share/man/man1/qwviewer.1" 2> "$dest/man.err")
[ ! -s "$dest/man.err" ] || fail "man -l warns: $(cat "$dest/man.err")"
for section in NAME SYNOPSIS OPTIONS KEYS "BATCH MODE" "EXIT STATUS" ENVIRONMENT FILES; do
  grep -q "^$section" <<< "$page" || fail "the manual page has no $section section"
done
# The window's keys, each named in the KEYS section.
keys=$(sed -n '/^KEYS/,/^EXIT STATUS/p' <<< "$page")
for key in Left Right Up Down "Page Up" "Page Down" Home End "Mouse wheel" F9 Enter Escape \
    Ctrl+Ins; do
  grep -q "$key" <<< "$keys" || fail "the manual page's KEYS do not name $key"
done
# No line of text follows itself in the page or the README (what a bad merge leaves): a
# repeated line reads as a doubled sentence.
for doc in packaging/qwviewer.1.in README.md; do
  doubled=$(awk 'NF && $0 !~ /^\./ && $0 == prev { print FILENAME ":" NR ": " $0 } { prev = $0 }' \
            "$source/$doc")
  [ -z "$doubled" ] || fail "a line is doubled: $doubled"
done

# The icons are PNG pictures of their sizes, transparent outside the icon's drawing (its
# corner) and opaque inside (its middle).
for size in 32 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/qwviewer.png
  identify -format '%m %wx%h' "$icon" | grep -qx "PNG ${size}x${size}" ||
    fail "the ${size}x${size} icon is not a PNG of that size"
  alpha=$(convert "$icon" -format "%[fx:p{0,0}.a] %[fx:p{$((size / 2)),$((size / 2))}.a]" info:)
  [ "$alpha" = "0 1" ] || fail "the ${size}x${size} icon's transparency is wrong: $alpha"
done

# The installed program names no file of the source or build tree to read. (Names of its
# own source files, which sanitizer builds keep for their reports, are not read: a file and
# line, or under clang a type name such as '(lambda at FILE:LINE:COLUMN)'.)
for tree in "$(cd "$source" && pwd)" "$(cd "$build" && pwd)"; do
  named=$(readelf -p .rodata "$root/bin/qwviewer" | grep -F "$tree" |
          grep -vE "\.(c|cpp|h)(:[0-9]+)*\)?'?\$" || true)
  [ -z "$named" ] || fail "the program names $named"
done

# A batch conversion by the installed program, from another directory.
work=$dest/work
mkdir "$work"
cp "$source/samples/sample.gif" "$work/in.gif"
(cd "$work" && env -u DISPLAY HOME="$work" "$root/bin/qwviewer" --to-bmp=out.bmp in.gif) ||
  fail "the installed program failed to convert a picture"
[ "$(head -c 2 "$work/out.bmp")" = BM ] || fail "the conversion wrote no BMP file"
identify -format '%wx%h' "$work/out.bmp" | grep -qx "$(identify -format '%wx%h' "$work/in.gif[0]")" ||
  fail "the BMP does not have the picture's size"
echo "install test: passed"
