#!/usr/bin/env bash
# Fetches, once per machine, the Debian backports kernel that the real-kernel camera test boots,
# and unpacks it (not installs it) into a cache folder. The 6.12 kernel is needed because only
# from there on the UVC gadget function lets its control bitmaps be configured; bookworm's own
# 6.1 exposes just brightness and auto exposure.
#
# Usage: kernel-uvc-fetch.sh [CACHE_DIR]      prints the cache folder on success
# The cache holds kernel/ (boot/vmlinuz-*, lib/modules/*) and kernel/VERSION. Nothing on the
# system is changed: apt runs over a private source list, list folder and archive folder.
set -euo pipefail

cache="${1:-}"
if [ -z "$cache" ]; then
  if [ -n "${CORVANE_KERNEL_CACHE:-}" ]; then
    cache="$CORVANE_KERNEL_CACHE"
  elif mkdir -p /var/cache/corvane-kernel 2>/dev/null && [ -w /var/cache/corvane-kernel ]; then
    cache=/var/cache/corvane-kernel
  else
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvane-kernel"
  fi
fi
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"

# One fetch at a time per cache folder.
exec 9>"$cache/.lock"
flock 9

if [ -f "$cache/kernel/VERSION" ] && [ -d "$cache/kernel/lib/modules/$(cat "$cache/kernel/VERSION")" ]; then
  echo "$cache"
  exit 0
fi

. /etc/os-release
codename="${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"
suite="$codename-backports"

# The private source list: the system's own Debian archive (and its key), backports suite.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/etc/preferences.d"
sources="$apt_dir/etc/sources.list"
: >"$sources"
python_free_parse() {
  # deb822 sources: emit "uri|signed-by" for stanzas whose Suites name the release itself.
  awk -v want="$codename" '
    function flush() {
      if (uris != "" && has) { n = split(uris, u, " "); for (i = 1; i <= n; i++) print u[i] "|" key }
      uris = ""; key = ""; has = 0; types = ""
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    tolower($1) == "uris:" { uris = ""; for (i = 2; i <= NF; i++) uris = uris " " $i }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == want) has = 1 }
    tolower($1) == "signed-by:" { key = $2 }
    END { flush() }' "$@"
}
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && python_free_parse "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # one-line form: deb [options] URI SUITE COMPONENTS...
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+'"$codename"'[[:space:]].*/\2|/p' "$f"
  done
} | sort -u | while IFS='|' read -r uri key; do
  case "$uri" in *security*) continue ;; esac
  if [ -n "$key" ]; then
    echo "deb [signed-by=$key] $uri $suite main" >>"$sources"
  else
    echo "deb $uri $suite main" >>"$sources"
  fi
done
if [ ! -s "$sources" ]; then
  echo "kernel-uvc-fetch: no Debian '$codename' archive in the system's apt sources" >&2
  exit 1
fi

apt_opts=(
  -o "Dir::Etc::sourcelist=$sources" -o "Dir::Etc::sourceparts=/nonexistent"
  -o "Dir::Etc::preferencesparts=$apt_dir/etc/preferences.d"
  -o "Dir::State::lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir"
  -o "Dir::Cache::archives=$apt_dir/archives"
  -o "Debug::NoLocking=1" -o "APT::Get::List-Cleanup=0" -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" -qq update >&2

# The meta package names the current image package of the suite.
image="$(apt-cache "${apt_opts[@]}" depends "linux-image-amd64/$suite" 2>/dev/null |
  sed -n 's/^[[:space:]]*Depends:[[:space:]]*\(linux-image-[0-9][^[:space:]]*\).*/\1/p' | head -n1)"
if [ -z "$image" ]; then
  echo "kernel-uvc-fetch: no linux-image-amd64 in $suite" >&2
  exit 1
fi

work="$cache/download"
rm -rf "$work" "$cache/kernel"
mkdir -p "$work"
(cd "$work" && apt-get "${apt_opts[@]}" -qq download "$image/$suite" >&2)
deb="$(ls "$work"/*.deb | head -n1)"

mkdir -p "$cache/kernel.new"
dpkg-deb -x "$deb" "$cache/kernel.new"
version="$(ls "$cache/kernel.new/lib/modules" | head -n1)"
depmod -b "$cache/kernel.new" "$version"
echo "$version" >"$cache/kernel.new/VERSION"
mv "$cache/kernel.new" "$cache/kernel"
rm -rf "$work"
echo "$cache"
