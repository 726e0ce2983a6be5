#!/usr/bin/env bash
# Builds the Debian package of a build tree and checks it as a user's machine would see it:
# its file list and control fields, the installed `corvane --version` and `--help` run from a
# temporary root, the licence and the manual pages, and lintian's verdict (no errors, no
# warnings). Usage: check-package.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (tools/install-deps.sh installs it)"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }

# Packaged into a folder of its own, so the build tree's package is left alone.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
echo "package: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "Package is '$(field Package)'"
[ -n "$(field Version)" ] || fail "no Version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6multimedia6 libusb-1.0-0 libqt6sql6-sqlite libc6 qt6-wayland; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q qt6-translations-l10n <<<"$(field Recommends)" || fail "Recommends lacks Qt's translations: $(field Recommends)"
# The extended description: every line starts with exactly one space (two would show it as
# verbatim text), and an empty line is written " .".
description=$(field Description)
if tail -n +2 <<<"$description" | grep -q '^  '; then fail "description lines shown verbatim: $description"; fi
if tail -n +2 <<<"$description" | grep -q '^ *$'; then fail "empty description line: $description"; fi

# The file list.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for path in \
  /usr/bin/corvane \
  /usr/lib/corvane/Corvane.app/Corvane \
  /usr/lib/corvane/Corvane.app/Contents/Library/LoginItems/Helper.app/Helper \
  /usr/share/applications/app.corvane.Corvane.desktop \
  /usr/share/icons/hicolor/scalable/apps/app.corvane.Corvane.svg \
  /usr/share/icons/hicolor/16x16/apps/app.corvane.Corvane.png \
  /usr/share/icons/hicolor/48x48/apps/app.corvane.Corvane.png \
  /usr/share/icons/hicolor/256x256/apps/app.corvane.Corvane.png \
  /usr/share/metainfo/app.corvane.Corvane.metainfo.xml \
  /usr/share/doc/corvane/copyright \
  /usr/share/man/man1/corvane.1.gz \
  /usr/share/man/man1/corvanectl.1.gz \
  /usr/share/doc/corvane/changelog.gz; do
  grep -qx "$path" "$work/files" || fail "the package lacks $path"
done
if grep -q '^/usr/local\|^/home\|^/tmp\|/build/' "$work/files"; then fail "build paths in the package"; fi

# Installed into a temporary root, the command runs from there.
root="$work/root"
dpkg-deb -x "$deb" "$root"
[ -L "$root/usr/bin/corvane" ] || fail "/usr/bin/corvane is not a link"
version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/corvane" --version 2>/dev/null) || fail "corvane --version failed"
grep -q "$(field Version)" <<<"$version" || fail "--version says '$version', the package $(field Version)"
help=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/corvane" --help 2>/dev/null) || fail "corvane --help failed"
grep -q -- "--simulate" <<<"$help" || fail "--help does not describe --simulate"
grep -qx "Exec=corvane" "$root/usr/share/applications/app.corvane.Corvane.desktop" ||
  fail "the desktop entry does not start the installed application"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/app.corvane.Corvane.desktop" || fail "desktop entry invalid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/app.corvane.Corvane.metainfo.xml" || fail "metainfo invalid"
fi
# The licence: MIT at the root of the source, named in the machine-readable copyright file (as
# Debian calls it, Expat) and in the AppStream data.
source=$(cd "$(dirname "$0")/.." && pwd)
head -n 1 "$source/LICENSE" | grep -qx "MIT License" || fail "LICENSE at the source root is not the MIT licence"
copyright="$root/usr/share/doc/corvane/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
grep -qx "License: Expat" "$copyright" || fail "the copyright file does not name the MIT (Expat) licence"
if grep -q "LicenseRef" "$copyright"; then fail "the copyright file still names a placeholder licence"; fi
grep -q "<project_license>MIT</project_license>" "$root/usr/share/metainfo/app.corvane.Corvane.metainfo.xml" ||
  fail "the AppStream data does not name the MIT licence"
# The manual pages format without a warning and describe what the programs take.
for page in corvane corvanectl; do
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err") ||
    fail "man cannot format $page.1"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "$page.1 formats with warnings"; }
  grep -q "^NAME" <<<"$rendered" || fail "$page.1 has no NAME section"
done
grep -q -- "--background" <<<"$(LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/corvane.1.gz" 2>/dev/null)" ||
  fail "corvane.1 does not describe --background"
grep -q -- "profile apply" <<<"$(LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/corvanectl.1.gz" 2>/dev/null)" ||
  fail "corvanectl.1 does not describe profile apply"
echo "control fields, file list, licence, manual pages, --version, --help: ok"

command -v lintian >/dev/null || { echo "SKIP: lintian is missing, the package's Debian checks did not run"; exit 77; }
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
if grep -q '^W:' "$work/lintian.log"; then fail "lintian reports warnings"; fi
echo "lintian: no errors, no warnings"
