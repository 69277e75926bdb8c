#!/usr/bin/env bash
# The uinput back end against a real kernel without touching this machine's:
# Debian's kernel package (downloaded and unpacked once into a cache, never
# installed), its uinput and evdev modules and the static guest test programs
# in a small initramfs, booted with QEMU under TCG. The guest's console says
# whether every event came back as asked.
#
# Usage: kernel_rig.sh GUEST_TEST...
# Each guest test program runs in the same boot, one after the other, and
# ends with the line "UINPUT-GUEST: PASS" (or FAIL).
# Exit status 77 (skipped) where QEMU, busybox-static or the kernel package
# are missing, except with CI=true, where that is a failure.
# TIVORN_KERNEL_CACHE overrides the cache folder.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: kernel_rig.sh GUEST_TEST..." >&2; exit 2; }
cache=${TIVORN_KERNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivorn/kernel}

fail() { echo "FAIL: $*" >&2; exit 1; }
missing() {
  [ "${CI:-}" = true ] && fail "$* (CI=true: the rig must run)"
  echo "SKIP: $*"
  exit 77
}

command -v qemu-system-x86_64 >/dev/null || missing "no qemu-system-x86_64 (apt-get install qemu-system-x86)"
busybox=/bin/busybox
if ! [ -x "$busybox" ] || readelf -l "$busybox" 2>/dev/null | grep -q 'program interpreter'; then
  missing "no static busybox (apt-get install busybox-static)"
fi
for guest in "$@"; do
  [ -x "$guest" ] || fail "no guest test program at $guest"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The kernel of the current Debian release, as the meta package names it.
package=$(apt-cache depends linux-image-amd64 2>/dev/null |
          sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1 || true)
kernel=""
if [ -n "$package" ] && [ -f "$cache/$package/ready" ]; then
  kernel=$cache/$package
elif [ -n "$package" ]; then
  # Unpacked into a folder of its own, renamed into place when complete, so
  # that two runs at once never see half a kernel.
  work=$tmp/download
  mkdir -p "$work"
  if (cd "$work" && apt-get download "$package" >/dev/null 2>&1); then
    dpkg-deb -x "$work"/"$package"_*.deb "$work/unpacked"
    mkdir -p "$cache"
    part=$(mktemp -d "$cache/.$package.XXXXXX")
    chmod 755 "$part"
    for module in uinput evdev; do
      # /lib/modules on Debian 12, /usr/lib/modules since the merged /usr.
      found=$(find "$work/unpacked" -path '*/lib/modules/*' -name "$module.ko*" | head -n 1)
      [ -n "$found" ] || fail "$package has no $module module"
      case $found in
        *.xz) xz -dc "$found" >"$part/$module.ko" ;;
        *.zst) zstd -qdc "$found" >"$part/$module.ko" ;;
        *) cp "$found" "$part/$module.ko" ;;
      esac
    done
    vmlinuz=$(ls "$work"/unpacked/boot/vmlinuz-*)
    # Booting the uncompressed kernel saves the seconds TCG spends on the
    # decompressor: the XZ stream inside the image, unpacked (xz complains
    # about the bytes after it).
    offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1 || true)
    if [ -n "$offset" ]; then
      tail -c +$((offset + 1)) "$vmlinuz" | xz -dc >"$part/vmlinux" 2>/dev/null || true
    fi
    if [ "$(head -c 4 "$part/vmlinux" 2>/dev/null | od -An -tx1 | tr -d ' ')" != 7f454c46 ]; then
      cp "$vmlinuz" "$part/vmlinux"
    fi
    touch "$part/ready"
    mv -T "$part" "$cache/$package" 2>/dev/null || rm -rf "$part"
    kernel=$cache/$package
  fi
fi
if [ -z "$kernel" ]; then
  # No package index or no download: a kernel cached earlier still serves.
  kernel=$(ls -d "$cache"/linux-image-*/ 2>/dev/null | sort -V | tail -n 1 || true)
  kernel=${kernel%/}
  [ -n "$kernel" ] && [ -f "$kernel/ready" ] || missing "no Debian kernel package to download (apt-get update?)"
fi

# The initramfs: busybox, the two modules, the test program and /init.
root=$tmp/root
mkdir -p "$root/bin" "$root/modules" "$root/dev" "$root/proc" "$root/sys"
cp "$busybox" "$root/bin/busybox"
cp "$kernel/uinput.ko" "$kernel/evdev.ko" "$root/modules/"
cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mount -t devtmpfs dev /dev
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sys /sys
/bin/busybox insmod /modules/evdev.ko
/bin/busybox insmod /modules/uinput.ko
export GTEST_COLOR=no
INIT
n=0
for guest in "$@"; do
  n=$((n + 1))
  cp "$guest" "$root/guest-$n"
  echo "/guest-$n" >>"$root/init"
done
echo "/bin/busybox reboot -f" >>"$root/init"
chmod +x "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc -R 0:0 2>/dev/null) >"$tmp/initramfs.cpio"

# -no-reboot turns the guest's reboot into QEMU's exit; panic=-1 does the
# same for a kernel panic, so a broken guest ends at once.
log=$tmp/console.log
status=0
timeout 240 qemu-system-x86_64 -accel tcg -m 256M -smp 1 -nographic -no-reboot \
  -kernel "$kernel/vmlinux" -initrd "$tmp/initramfs.cpio" \
  -append 'console=ttyS0 quiet panic=-1' </dev/null >"$log" 2>&1 || status=$?
# The console starts with terminal escapes; the guest's lines are picked out
# (googletest's among them: its results and what a failure says).
tr -d '\r' <"$log" |
  grep -aoE '(ok|FAIL|info): .*|  (expected|got) .*|\[  (PASSED|FAILED|SKIPPED) +\].*|.*Failure$|^(Expected|Value of|  Actual|    Which is|  [a-z_()]+$).*' || true
passed=$(tr -d '\r' <"$log" | grep -c '^UINPUT-GUEST: PASS$' || true)
if [ "$passed" -ne $# ]; then
  echo "--- guest console (QEMU status $status):"
  tr -d '\r' <"$log" | tail -n 40
  fail "the uinput back end failed in the emulated kernel ($(basename "$kernel"))"
fi
echo "uinput rig passed in $(basename "$kernel")"
