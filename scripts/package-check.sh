#!/usr/bin/env bash
# Builds the Debian package from the plain build in $1, has lintian find no error and no warning
# in it (info-level hints are shown, not failed on), and proves it on a fresh Debian 12: a
# minimal root made by debootstrap from this machine's own apt sources; the package installed
# there by apt-get with its declared dependencies only; the program started from the command
# line and from its desktop entry on an X server and closed with exit code 0; a start without a
# display and one without the driver manager each ending with code 1 and one line saying why;
# then the package purged, with nothing of it left. Needs root; exits 77 (skipped) without.
# Mounts live in a private mount namespace and the root in a mktemp directory: both go away
# when the check ends, however it ends.
set -euo pipefail
trap 'exit 143' TERM INT
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: package-check.sh BUILD_DIR}" && pwd)
suite=bookworm

# shellcheck source=lib/aptsources.sh
source "$root/scripts/lib/aptsources.sh"
# shellcheck source=lib/x11.sh
source "$root/scripts/lib/x11.sh"

say() { echo "package-check: $*"; }
fail() { echo "package-check: FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then say "SKIP: needs root (debootstrap, chroot)"; exit 77; fi
for tool in debootstrap unshare chroot cpack lintian Xvfb openbox xdotool xprop appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
started=$(date +%s)

deb=$("$root/scripts/package.sh" "$build")
say "package $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | sed 's/^/package-check: Depends: /'
say "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
# The package's own overrides (usr/share/lintian/overrides) say why each one is there.
if ! hints=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
    echo "$hints" >&2
    fail "lintian"
fi
grep -v '^running with root privileges' <<<"$hints" | sed 's/^/package-check: lintian: /' || true
say "lintian: no error, no warning"

work=$(mktemp -d /tmp/as400-pkgcheck.XXXXXX)
xvfb_pid="" wm_pid="" ns_pid=""
cleanup() {
    [ -z "$ns_pid" ] || kill "$ns_pid" 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    # The namespace's mounts are gone with it; refuse to delete through one that is not.
    if findmnt -rn -o TARGET | grep -q "^$work/"; then
        echo "package-check: $work still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

# The files as packaged: the desktop entry valid without hints, the metainfo valid.
dpkg-deb -x "$deb" "$work/unpacked"
desktop=$work/unpacked/usr/share/applications/project1.desktop
[ -f "$desktop" ] || fail "no desktop entry in the package"
hints=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $hints"
[ -z "$hints" ] || fail "desktop-file-validate: $hints"
metainfo=$(ls "$work"/unpacked/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
[ -n "$metainfo" ] || fail "no metainfo in the package"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
wmclass=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wmclass" ] || fail "the desktop entry has no StartupWMClass"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[fFuUdDnNickvm]//g')

# The root, from the mirror this machine's apt uses.
mirror=$(apt_mirror "$suite")
[ -n "$mirror" ] || fail "no $suite archive in this machine's apt sources"
say "debootstrap --variant=minbase $suite"
t0=$(date +%s)
# An archive reached over https needs the certificates inside the root too.
include=()
if apt_sources | grep -q '^https:'; then include=(--include=ca-certificates); fi
debootstrap --variant=minbase "${include[@]}" "$suite" "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap"; }
say "root made in $(($(date +%s) - t0)) s"
r=$work/root
: >"$r/etc/apt/sources.list"
apt_sources | while read -r uri s comps; do
    case "$s" in "$suite" | "$suite"-*) ;; *) continue ;; esac
    opts=""
    if [[ "$comps" =~ (.*)\ signed-by=([^ ]*)$ ]]; then
        comps=${BASH_REMATCH[1]}
        key=${BASH_REMATCH[2]}
        mkdir -p "$r$(dirname "$key")"
        [ -f "$r$key" ] || cp "$key" "$r$key"
        opts="[signed-by=$key] "
    fi
    echo "deb $opts$uri $s $comps" >>"$r/etc/apt/sources.list"
done
# What this machine's apt needs to reach the archives (a proxy, an archive's dated Release).
apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date) ' \
    >"$r/etc/apt/apt.conf.d/90host" || true
cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$r/root/"

# An X server and window manager out here; the root reaches the server by its socket.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
start_window_manager

export r work deb exec_line wmclass x11lib=$root/scripts/lib/x11.sh
t0=$(date +%s)
unshare --mount --propagation private bash -c '
    set -euo pipefail
    source "$x11lib"
    say() { echo "package-check: $*"; }
    fail() { echo "package-check: FAIL: $*" >&2; exit 1; }
    mount -t proc proc "$r/proc"
    mkdir -p "$r/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix"
    in_root() { chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
    packages() { in_root dpkg-query -W -f "\${db:Status-Abbrev}\${Package}\n" | sort; }

    in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update"; }
    packages >"$work/before"
    name=$(dpkg-deb -f "$deb" Package)
    say "apt-get install ./$(basename "$deb")"
    in_root sh -c "cd /root && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" \
        >>"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log" >&2; fail "apt-get install"; }
    say "installed with $(comm -13 "$work/before" <(packages) | wc -l) packages"
    for p in cmake g++ make pkg-config qt6-base-dev libicu-dev unixodbc-dev libgtest-dev \
        odbc-postgresql libsqliteodbc odbc-mariadb mariadb-server postgresql-15 sqlite3 xvfb xdotool \
        openbox; do
        if in_root dpkg-query -W -f "\${Status}" "$p" 2>/dev/null | grep -q "ok installed"; then
            fail "the package pulled in $p, a build or test package"
        fi
    done
    in_root dpkg-query -L "$name" | sort >"$work/files"
    font=$(in_root fc-match -f "%{family}" "Noto Sans CJK TC")
    [[ "$font" == *"Noto Sans CJK TC"* ]] || fail "the window'"'"'s font is not there (fc-match: $font)"

    # Started from the command line, then by its desktop entry; closed as a user does.
    run_and_close() {  # how, command...
        local how=$1 pid win class rc
        shift
        in_root DISPLAY="$DISPLAY" "$@" >"$work/run.log" 2>&1 &
        pid=$!
        win=$(wait_window Form1 60) || { cat "$work/run.log" >&2; fail "no window when started $how"; }
        class=$(xprop -id "$win" WM_CLASS | sed "s/.*= //")
        [[ "$class" == *", \"$wmclass\"" ]] || fail "WM_CLASS $class does not match StartupWMClass=$wmclass"
        sleep 0.5
        # A key sent while the window manager is still settling the focus can go astray: asked
        # again, a few times, before the close counts as failed.
        for _ in 1 2 3; do
            xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -0 "$pid" 2>/dev/null || break
        done
        kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "still running after alt+F4 ($how)"; }
        rc=0
        wait "$pid" || rc=$?
        [ "$rc" -eq 0 ] || { cat "$work/run.log" >&2; fail "exit code $rc after closing ($how)"; }
        say "started $how, window class $class, closed with 0"
    }
    run_and_close "from the command line" Project1
    run_and_close "from the desktop entry" sh -c "$exec_line"

    # Starts that cannot succeed: code 1 and one line on standard error.
    cannot_start() {  # what, expected text, env...
        local what=$1 expected=$2 rc=0
        shift 2
        in_root "$@" Project1 >"$work/out.log" 2>"$work/err.log" </dev/null || rc=$?
        [ "$rc" -eq 1 ] || fail "$what: exit code $rc"
        [ "$(wc -l <"$work/err.log")" -eq 1 ] || { cat "$work/err.log" >&2; fail "$what: not one line"; }
        grep -qF "$expected" "$work/err.log" || fail "$what: $(cat "$work/err.log")"
        say "$what: $(cat "$work/err.log")"
    }
    cannot_start "no display" "Project1: cannot start: no X display (DISPLAY is not set)"
    in_root dpkg --remove --force-depends libodbc2 >>"$work/apt.log" 2>&1
    cannot_start "no driver manager" "libodbc.so.2" DISPLAY="$DISPLAY"
    in_root apt-get install -y -q --no-install-recommends libodbc2 >>"$work/apt.log" 2>&1 ||
        fail "reinstalling libodbc2"
    in_root apt-mark auto libodbc2 >/dev/null

    # Purged with what it pulled in: the same packages as before, none of its files.
    in_root apt-get purge -y -q --autoremove "$name" >>"$work/apt.log" 2>&1 ||
        { tail -30 "$work/apt.log" >&2; fail "apt-get purge"; }
    in_root dpkg-query -W -f "\${Status}" "$name" 2>/dev/null | grep -q "ok installed" &&
        fail "$name still installed"
    left=$(comm -3 "$work/before" <(packages))
    [ -z "$left" ] || fail "packages differ after the purge: $left"
    while read -r f; do
        [ "$f" = /. ] && continue
        if [ -f "$r$f" ] || [ -L "$r$f" ]; then fail "$f left behind"; fi
    done <"$work/files"
    rm -f "$r/root/$(basename "$deb")"
    left=$(cd "$r" && find . -xdev \( -path ./proc -o -path ./tmp \) -prune -o \
        \( -iname "*as400check*" -o -iname "project1*" -o -iname "*.project1.*" \) -print)
    [ -z "$left" ] || fail "left behind: $left"
    say "purged: no file of it left, the packages as before"
' &
ns_pid=$!
wait "$ns_pid"
ns_pid=""
say "in the root $(($(date +%s) - t0)) s; whole check $(($(date +%s) - started)) s"
