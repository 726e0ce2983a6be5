#!/usr/bin/env bash
# Builds the initramfs that boots the real-kernel camera test: busybox as the shell, the
# kernel modules of the USB gadget, USB/IP and UVC stacks (uncompressed, in load order), and
# tests/system/kernel/init.sh as PID 1.
#
# Usage: kernel-uvc-initramfs.sh KERNEL_DIR OUTPUT.cpio.gz
set -euo pipefail

kroot="$1"
out="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
version="$(cat "$kroot/VERSION")"
busybox="$(command -v busybox || true)"
[ -x /bin/busybox ] && busybox=/bin/busybox
if [ -z "$busybox" ] || ! file -L "$busybox" 2>/dev/null | grep -q 'statically linked'; then
  # busybox-static installs /bin/busybox; a dynamically linked one cannot run as PID 1 here.
  if ! ldd "$busybox" 2>&1 | grep -q 'not a dynamic executable'; then
    echo "kernel-uvc-initramfs: a static busybox is needed (package busybox-static)" >&2
    exit 1
  fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{bin,dev,proc,sys,host,results,modules}
cp "$busybox" "$work/bin/busybox"
cp "$here/tests/system/kernel/init.sh" "$work/init"
chmod +x "$work/init"

# The modules and everything they need, in dependency order, each once, loaded at boot.
wanted=(virtio_pci 9pnet_virtio 9p configfs libcomposite usb_f_uvc usbip-vudc vhci-hcd uvcvideo)
declare -A seen
add_modules() { # add_modules LIST_FILE MODULE...
  local list="$1" m kind path name
  shift
  : >"$list"
  for m in "$@"; do
    while read -r kind path _; do
      [ "$kind" = insmod ] || continue
      name="$(basename "$path")"
      name="${name%.xz}"
      name="${name%.zst}"
      name="${name%.gz}"
      [ -n "${seen[$name]:-}" ] && continue
      seen[$name]=1
      case "$path" in
        *.xz) xz -dc "$path" >"$work/modules/$name" ;;
        *.zst) zstd -dqc "$path" >"$work/modules/$name" ;;
        *.gz) gzip -dc "$path" >"$work/modules/$name" ;;
        *) cp "$path" "$work/modules/$name" ;;
      esac
      echo "$name" >>"$list"
    done < <(modprobe -d "$kroot" -S "$version" --show-depends "$m")
  done
}
add_modules "$work/modules/order" "${wanted[@]}"

(cd "$work" && find . -print0 | cpio --null -o -H newc --quiet | gzip -1) >"$out.tmp"
mv "$out.tmp" "$out"
