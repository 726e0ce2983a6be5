#!/bin/busybox sh
# PID 1 of the camera test guest: loads the USB gadget, USB/IP and UVC modules, mounts the
# host's root (read-only) and the results folder over virtio-9p, and runs the test script in
# the host's root with the guest's /dev, /proc and /sys. Powers off when the script ends.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
ln -sf /proc/self/fd /dev/fd
ln -sf /proc/self/fd/0 /dev/stdin
ln -sf /proc/self/fd/1 /dev/stdout
ln -sf /proc/self/fd/2 /dev/stderr

for m in $(cat /modules/order); do
  args=""
  # Three virtual device controllers: the first camera's, and two identical cameras' plugged in
  # fresh later (plugging the first in again is not reliable).
  [ "$m" = usbip-vudc.ko ] && args="num=3"
  insmod /modules/$m $args 2>/dev/null || echo "init: insmod $m failed"
done
mount -t configfs configfs /sys/kernel/config 2>/dev/null

mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose,ro hostroot /host || echo "init: no host root"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /results || echo "init: no results folder"

# The host's root is read-only; everything the test writes goes to tmpfs or the results.
mount -t tmpfs tmpfs /host/tmp
mount -t tmpfs tmpfs /host/run
mount -o bind /dev /host/dev
mount -t devpts devpts /host/dev/pts 2>/dev/null
mount -o bind /proc /host/proc
mount -o bind /sys /host/sys
mount -t configfs configfs /host/sys/kernel/config 2>/dev/null
mkdir -p /host/tmp/results
mount -o bind /results /host/tmp/results
# The modules the test loads itself, later (modules/later).
mkdir -p /host/tmp/modules
mount -o bind /modules /host/tmp/modules
ip link set lo up

if [ -f /results/run.sh ]; then
  chroot /host /bin/sh /tmp/results/run.sh >/results/guest.log 2>&1
  echo "$?" >/results/exit-code
else
  echo "init: no /results/run.sh"
  sh
fi
sync
umount /host/tmp/results 2>/dev/null
umount /results 2>/dev/null
poweroff -f
