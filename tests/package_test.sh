#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree as an ordinary user, checks it (lintian,
# the build's flags and tests, the stripped binary and its -dbgsym package), installs it with
# apt-get, converts a picture with the installed /usr/bin/qwviewer and shows one in a window
# (on a private Xvfb server, when there is one), purges it and checks that none of its files
# remain. It installs and removes a package of the system, so it runs as root and refuses to
# start when a package of that name is installed already. scripts/test.sh runs it; the
# package build never does (it is no ctest test).
#   tests/package_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
jobs=${QW_JOBS:-3}
packages=(qwviewer qwviewer-dbgsym)

fail() { echo "package test: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: skipped, it installs a package and needs root"
  exit 0
fi
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    "" | "unknown ok not-installed") ;;
    *) fail "a package $p is on this system already ($status); remove it first" ;;
  esac
done

# The build dependencies are scripts/setup.sh's build group (less build-essential's g++,
# make and binutils), and those of the tests, each of them a package setup.sh installs.
group() {
  awk -v name="$1" '$0 ~ "^" name "=\\(" { on = 1; sub(/^[a-z]+=\(/, "") }
                    on { sub(/#.*/, ""); if (sub(/\).*/, "")) on = 0; print }' "$source/scripts/setup.sh" |
    tr -s ' \t' '\n' | grep -v '^$' | sort -u
}
build_group=$(group build | grep -vxE 'g\+\+|make|binutils')
depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$source/debian/control" | sed 's/^Build-Depends://' |
          tr ',' '\n' | grep -v '^[A-Z]' | sed 's/^ *//; s/ *$//' | grep -v '^$')
build_depends=$(grep -v '<!nocheck>' <<< "$depends" | sed 's/ .*//' | grep -vx debhelper-compat |
                sort -u)
[ "$build_depends" = "$build_group" ] ||
  fail "Build-Depends are not setup.sh's build group: $(diff <(echo "$build_group") <(echo "$build_depends"))"
all_groups=$( (group build; group run; group test) | sort -u)
for p in $(grep '<!nocheck>' <<< "$depends" | sed 's/ .*//'); do
  grep -qx -- "$p" <<< "$all_groups" || fail "the test dependency $p is not installed by setup.sh"
done

work=$(mktemp -d)
installed=0
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true
  if [ "$installed" -eq 1 ]; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${packages[@]}" > /dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The tree as it is checked out, edits included, without build directories or what git
# ignores; dpkg-buildpackage writes the packages beside it, into the temporary directory.
tree=$work/qwviewer
mkdir "$tree"
git -C "$source" rev-parse --git-dir > /dev/null 2>&1 || fail "$source is no git checkout"
(cd "$source" && git ls-files -co --exclude-standard -z |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -cf - --null -T -) | tar -xf - -C "$tree"

# Built by an ordinary user, as packagers build: the package needs no root to build, and its
# tests run as that user (those that must act as another user skip themselves).
packager=65534
chmod 755 "$work"
mkdir "$work/home"
chown -R "$packager:$packager" "$work"
as_packager() {
  setpriv --reuid="$packager" --regid="$packager" --clear-groups env HOME="$work/home" "$@"
}
(cd "$tree" && as_packager DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
  > "$work/build.log" 2>&1 || fail "dpkg-buildpackage failed: $(tail -40 "$work/build.log")"
version=$(cd "$tree" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$work/qwviewer_${version}_$arch.deb
dbgsym=$work/qwviewer-dbgsym_${version}_$arch.deb
changes=$work/qwviewer_${version}_$arch.changes
for f in "$deb" "$dbgsym" "$changes"; do [ -s "$f" ] || fail "the build made no $(basename "$f")"; done

# Build type None with the distribution's flags, warnings not turned into errors.
grep -q -- '-DCMAKE_BUILD_TYPE=None' "$work/build.log" || fail "not configured with build type None"
flags=$(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
compile=$(grep -m1 -E '/c\+\+ .* -c .*/viewer/[a-z_]+\.cpp$' "$work/build.log") ||
  fail "no compile line of the viewer in the build log"
for flag in $flags; do
  case "$flag" in -ffile-prefix-map=*) continue ;; esac  # names the build's own directory
  grep -qF -- " $flag " <<< "$compile " || fail "the compiler was not given $flag: $compile"
done
! grep -qE -- ' -Werror( |$)' <<< "$compile" || fail "warnings are errors in the package build"

# The tests ran, every one that needs no X server: the install test among them, none of the
# SDL backend's.
ran=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*/\1/p' "$work/build.log")
grep -qx 'Install.IntoDestdirAndConvertAPicture' <<< "$ran" || fail "the package build ran no tests"
! grep -q '^Sdl' <<< "$ran" || fail "the package build ran tests that need a display"
grep -qE '^100% tests passed' "$work/build.log" || fail "a test of the package build failed"
# Under nocheck the tests are neither built nor run.
(cd "$tree" && as_packager DEB_BUILD_OPTIONS=nocheck make -s -n -f debian/rules override_dh_auto_configure) |
  grep -q -- '-DQW_TESTS=OFF' || fail "nocheck still builds the tests"
(cd "$tree" && as_packager DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_test) > "$work/nocheck.log" 2>&1 ||
  fail "the test step failed under nocheck: $(cat "$work/nocheck.log")"
! grep -q 'Test *#' "$work/nocheck.log" || fail "nocheck still runs the tests"

lintian --fail-on error,warning "$changes" > "$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"

# What the two packages ship: files (and links), and the directories that are not on this
# system yet, which the purge must take away again. No file may be there before.
listing=$(for d in "$deb" "$dbgsym"; do dpkg-deb --fsys-tarfile "$d" | tar -t; done |
          sed 's|^\./|/|' | sort -u)
files=$(grep -v '/$' <<< "$listing")
for f in $files; do [ ! -e "$f" ] || fail "$f is on this system already; it would be replaced"; done
new_dirs=$(grep '/$' <<< "$listing" | while read -r d; do [ -e "$d" ] || echo "$d"; done)

installed=1
(cd "$work" && apt-get install -y -q -o DPkg::Lock::Timeout=300 ./*.deb) > "$work/install.log" 2>&1 ||
  fail "apt-get install failed: $(tail -20 "$work/install.log")"

# The binary is stripped, its debugging information in the -dbgsym package under its build id.
! readelf -S /usr/bin/qwviewer | grep -qE '\.(symtab|debug_info)' || fail "/usr/bin/qwviewer is not stripped"
build_id=$(readelf -n /usr/bin/qwviewer | sed -n 's/^ *Build ID: *//p')
[ -n "$build_id" ] || fail "/usr/bin/qwviewer has no build id"
debug=/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' ||
  fail "the -dbgsym package holds no debugging information for /usr/bin/qwviewer"

[ "$(/usr/bin/qwviewer --version)" = "qwviewer $version" ] ||
  fail "the package's version $version is not the program's: $(/usr/bin/qwviewer --version)"
id=io.github.qwviewer.qwviewer
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" > "$work/appstream.log" 2>&1 ||
  fail "the installed metadata is refused: $(cat "$work/appstream.log")"
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "the installed desktop entry is refused"

# A conversion by the installed program, from a directory of its own, without a display.
mkdir "$work/convert"
cp /usr/share/doc/qwviewer/examples/sample.gif "$work/convert/in.gif" ||
  fail "the package has no example picture"
(cd "$work/convert" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/convert" \
   /usr/bin/qwviewer --to-bmp=out.bmp in.gif) || fail "/usr/bin/qwviewer failed to convert a picture"
[ "$(head -c 2 "$work/convert/out.bmp")" = BM ] || fail "the conversion wrote no BMP file"
[ "$(identify -format '%wx%h' "$work/convert/out.bmp")" = \
  "$(identify -format '%wx%h' "$work/convert/in.gif[0]")" ] || fail "the BMP does not have the picture's size"

# The picture in a window, on a private X server: the installed program finds its SDL module
# in the package's library directory.
if [ -x /usr/bin/Xvfb ]; then
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done  # a guard against a hang
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  printf 'wait 300\nkey RETURN\nwait 300\n' > "$work/convert/script"
  (cd "$work/convert" && env -u WAYLAND_DISPLAY DISPLAY=":$(cat "$work/display")" HOME="$work/convert" \
     /usr/bin/qwviewer --drive=C="$work/convert" --script="$work/convert/script" \
     --trace="$work/convert/trace.jsonl" in.gif) > "$work/window.log" 2>&1 ||
    fail "/usr/bin/qwviewer failed to show the picture: $(cat "$work/window.log")"
  kill "$xvfb"
  wait "$xvfb" 2> /dev/null || true
  xvfb=
  grep '"ev":"window"' "$work/convert/trace.jsonl" | grep '"which":"main"' | grep -q '"visible":true' ||
    fail "/usr/bin/qwviewer showed no window"
fi

apt-get purge -y -q -o DPkg::Lock::Timeout=300 "${packages[@]}" > "$work/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(tail -20 "$work/purge.log")"
installed=0
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "$p is left as: $status"
done
left=$(for f in $files $new_dirs; do [ ! -e "$f" ] || echo "$f"; done)
[ -z "$left" ] || fail "the purge left: $left"
echo "package test: passed"
