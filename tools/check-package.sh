#!/usr/bin/env bash
# Builds the Debian package of a build tree and checks it as a user's machine would see it:
# its file list and control fields, the installed `corvane --version` and `--help` run from a
# temporary root, and lintian's verdict (no errors). Usage: check-package.sh BUILD_DIR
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
for needed in libqt6widgets6 libqt6multimedia6 libusb-1.0-0 libqt6sql6-sqlite libc6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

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
echo "control fields, file list, --version, --help: ok"

command -v lintian >/dev/null || { echo "SKIP: lintian is missing, the package's Debian checks did not run"; exit 77; }
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
echo "lintian: no errors"
