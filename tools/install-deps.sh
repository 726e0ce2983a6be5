#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running Corvane need.
# Idempotent; run as root on Debian 12.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build g++ clang pkg-config git
  # Qt 6: Core/Gui/Widgets/DBus/Sql come with qt6-base-dev; the SQLite driver must be named.
  qt6-base-dev qt6-multimedia-dev libqt6sql6-sqlite libqt6multimedia6 libqt6multimediawidgets6
  qt6-gtk-platformtheme
  # Wayland sessions: Qt's Wayland platform plugin (the package depends on it); Qt's own texts in
  # the user's language (the package recommends them); a compositor with a headless backend for
  # the Wayland start test
  qt6-wayland qt6-translations-l10n weston
  # Qt Multimedia's GStreamer backend for real cameras' preview
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the preview's own pipeline on a camera's exact capture node
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # the preview through the user's PipeWire where it serves the camera: the registry lookup
  # (libpipewire), GStreamer's PipeWire source; the daemon and its session manager for the
  # real-kernel test's check of a preview beside another PipeWire client
  libpipewire-0.3-dev gstreamer1.0-pipewire pipewire wireplumber
  # the preview CPU measurement's reference pipeline (gst-launch-1.0, ximagesink)
  gstreamer1.0-tools gstreamer1.0-x
  # the preview's frames put into its X window through shared memory
  libxcb1-dev libxcb-shm0-dev
  # USB and kernel interfaces
  libusb-1.0-0-dev linux-libc-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # GUI tests: real windows and screenshots, private session bus
  xvfb xauth x11-utils imagemagick dbus
  # autostart entries: the reference validator and a desktop's launcher (gio) check them
  desktop-file-utils libglib2.0-bin
  # the real-kernel camera test: an emulated machine, its initramfs, udev as on a desktop
  qemu-system-x86 busybox-static cpio kmod xz-utils v4l-utils udev
  # translations (lrelease at build time), the Debian package and its checks
  qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools dpkg-dev lintian appstream
  # the libFuzzer targets: clang (in the toolchain above) with its fuzzer and sanitizer runtime;
  # llvm-symbolizer turns the addresses of a fuzzer's or the sanitizer build's report into lines
  libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "install-deps: all packages present"
