#!/usr/bin/env bash
# The Debian package as a user meets it: installed, checked by the desktop's
# own validators, started from where it was installed, closed, and removed
# again without a trace.
#
# Usage: package_test.sh DEB WITH_XVFB CLOSE_WINDOW
#
# On a throw-away CI machine (CI=true, run as root) the package goes into
# the real system with dpkg -i and out again with dpkg -r. Everywhere else
# dpkg installs it into a scratch root with a dpkg database of its own, so
# that the machine is left alone and removing works the same way.
set -euo pipefail

deb=$1
with_xvfb=$2
close_window=$3
export PATH="$PATH:/usr/sbin:/sbin"   # dpkg looks for ldconfig there

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

[ -f "$deb" ] || fail "no package at $deb (make package)"
tmp=$(mktemp -d)
installed_in_system=false
cleanup() {
  # A failed check must not leave the package in the system behind it.
  if $installed_in_system; then dpkg -r tivorn >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- the package itself --------------------------------------------------
step "control fields"
field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
# The program's own version, without the release the package was built for.
upstream=${version%%+*}
[ "$(field Package)" = tivorn ] || fail "package name: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture: $(field Architecture)"
[ "$(basename "$deb")" = "tivorn_${version}_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"
# A package serves the release it was built on: the release is in its name.
release=$(. /etc/os-release && echo "${ID:-}${VERSION_ID:-}")
case "$release" in
  debian[0-9]*) [[ "$version" == *"+deb${release#debian}" ]] || fail "version $version on $release" ;;
esac
[ "$(field Section)" = utils ] || fail "section: $(field Section)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
echo "Depends: $depends"
# Found by dpkg-shlibdeps from the linked libraries; those with symbol
# files carry the least version they need.
for lib in libc6 libstdc++6 libtk8.6 libtcl8.6 libx11-6 libxtst6; do
  [[ ", $depends," == *", $lib,"* || ", $depends," == *", $lib ("* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends" == *"libc6 (>= "* ]] || fail "libc6 without a version: $depends"
# No maintainer scripts: caches are refreshed by the themes' own triggers.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "unexpected maintainer scripts: $scripts"

# Debian's own checks of the package: errors and warnings fail the test.
step "lintian"
if command -v lintian >/dev/null 2>&1; then
  status=0
  lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 || status=$?
  grep -v 'running with root privileges' "$tmp/lintian" || true
  [ "$status" = 0 ] || fail "lintian reports errors or warnings (exit status $status)"
else
  echo "skipped: lintian is not installed (apt-get install lintian)"
fi

# The files the package holds (no directories), as absolute paths.
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$tmp/listed"
echo "$(wc -l <"$tmp/listed") files"

# --- installing ------------------------------------------------------------
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  mode=system
  root=""
  dpkg-query --show tivorn >/dev/null 2>&1 && fail "tivorn is installed already; this test installs it itself"
  step "dpkg -i into the system"
  installed_in_system=true
  dpkg -i "$deb"
else
  mode=scratch
  root="$tmp/root"
  admin="$root/var/lib/dpkg"
  mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
  : >"$admin/status"
  : >"$admin/available"
  # Dependencies live in the real system, not in the scratch root.
  scratch_dpkg() {
    dpkg --root="$root" --log=/dev/null --force-not-root --force-depends \
      --force-script-chrootless "$@"
  }
  step "dpkg -i into a scratch root (its complaints about missing libraries are expected)"
  scratch_dpkg --install "$deb"
  # What the scratch root cannot show: that this machine has what it needs.
  for dep in $(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g'); do
    dpkg-query --show --showformat='${Status}' "$dep" 2>/dev/null | grep -q 'install ok installed' \
      || fail "dependency $dep is not installed here"
  done
fi
bin="$root/usr/bin/tivorn"
share="$root/usr/share"
[ -x "$bin" ] || fail "$bin missing"

step "binary stripped"
if readelf --section-headers "$bin" | grep -qE '\.symtab|\.debug_'; then fail "not stripped"; fi

step "desktop entry"
desktop="$share/applications/tivorn.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = tivorn ] || fail "Exec=$(entry Exec)"
[ "$(entry Icon)" = tivorn ] || fail "Icon=$(entry Icon)"
[ "$(entry Categories)" = "Utility;" ] || fail "Categories=$(entry Categories)"
[ -n "$(entry Comment)" ] || fail "no Comment"

step "icons"
[ -f "$share/icons/hicolor/scalable/apps/tivorn.svg" ] || fail "no scalable icon"
for n in 16 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${n}x${n}/apps/tivorn.png"
  [ -f "$png" ] || fail "no ${n}x${n} icon"
  size=$(file --brief "$png")
  [[ "$size" == "PNG image data, $n x $n,"* ]] || fail "$png is $size"
done

step "metainfo"
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$tmp/listed" || true)
if [ -z "$metainfo" ] || [ "$(echo "$metainfo" | wc -l)" != 1 ]; then
  fail "expected one metainfo file: $metainfo"
fi
metainfo="$root$metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "metainfo file name does not match id $id"
grep -q '<launchable type="desktop-id">tivorn.desktop</launchable>' "$metainfo" || fail "launchable"
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "no release $upstream in metainfo"
grep -q '<image>https://' "$metainfo" || fail "no screenshot URL"

step "uinput access"
rule="$root/usr/lib/udev/rules.d/70-tivorn-uinput.rules"
[ -f "$rule" ] || fail "no udev rule for /dev/uinput"
rule_line=$(grep -v '^#' "$rule" | grep -v '^$')
for part in 'KERNEL=="uinput"' 'SUBSYSTEM=="misc"' 'TAG+="uaccess"' 'OPTIONS+="static_node=uinput"'; do
  [[ "$rule_line" == *"$part"* ]] || fail "udev rule lacks $part: $rule_line"
done
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule" || fail "udevadm rejects $rule"
fi
modules="$root/usr/lib/modules-load.d/tivorn-uinput.conf"
[ -f "$modules" ] || fail "no modules-load entry for uinput"
[ "$(grep -v '^#' "$modules")" = uinput ] || fail "modules-load entry: $(cat "$modules")"

step "manual page"
man_page="$share/man/man1/tivorn.1.gz"
[ -f "$man_page" ] || fail "no manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings --local-file "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warnings: $warnings"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --local-file "$man_page" 2>/dev/null)
for section in NAME ÜBERSICHT BESCHREIBUNG OPTIONEN TASTEN DATEIEN UMGEBUNG; do
  grep -q "^$section" <<<"$rendered" || fail "manual page lacks $section"
done

step "options without a display"
[ "$(env -u DISPLAY "$bin" --version)" = "Tivorn $upstream" ] || fail "--version does not say $upstream"
env -u DISPLAY "$bin" --help | grep -q '^Aufruf: tivorn' || fail "--help"

step "window under Xvfb"
home="$tmp/home"
mkdir -p "$home"
cat >"$tmp/window.sh" <<'SCRIPT'
#!/usr/bin/env bash
# Under Xvfb: start the installed program, find its window, close it.
set -euo pipefail
bin=$1 home=$2 close_window=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
env -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$home" HOME="$home" "$bin" </dev/null >"$home/output" 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Tivorn$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended without a window: $(cat "$home/output")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Tivorn within 30 s"
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "window not viewable"
xprop -id "$window" WM_CLASS | grep -q '"Tivorn"' || fail "WM_CLASS: $(xprop -id "$window" WM_CLASS)"
"$close_window" Tivorn
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 30 s after the close request"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "exit status $status: $(cat "$home/output")"
[ -f "$home/tivorn/config.json" ] || fail "no configuration written on close"
echo "window $window shown and closed"
SCRIPT
chmod +x "$tmp/window.sh"
"$with_xvfb" "$tmp/window.sh" "$bin" "$home" "$close_window"

# --- removing ------------------------------------------------------------
if [ "$mode" = system ]; then
  step "dpkg -r"
  dpkg -r tivorn
  installed_in_system=false
  dpkg-query --show --showformat='${Status}' tivorn 2>/dev/null | grep -q 'install ok installed' \
    && fail "still installed"
  while read -r file; do
    [ ! -e "$file" ] || fail "$file left behind"
  done <"$tmp/listed"
else
  step "nothing but the package's files in the scratch root"
  (cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print | sed 's|^\.||' | sort) \
    >"$tmp/present"
  diff -u "$tmp/listed" "$tmp/present" || fail "the scratch root differs from the package's list"
  scratch_dpkg --listfiles tivorn | sort >"$tmp/registered"
  missing=$(comm -23 "$tmp/listed" "$tmp/registered")
  [ -z "$missing" ] || fail "dpkg does not know these files: $missing"
  step "dpkg -r in the scratch root"
  scratch_dpkg --remove tivorn
  left=$(cd "$root" && find . -mindepth 1 -path ./var/lib/dpkg -prune -o -print)
  left=$(grep -vxE '\./var(/lib)?' <<<"$left" || true)
  [ -z "$left" ] || fail "left behind after removal: $left"
fi
echo "package test passed ($mode)"
