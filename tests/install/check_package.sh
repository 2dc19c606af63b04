#!/usr/bin/env bash
# Checks the Debian package as a user would meet it: the desktop entry and the AppStream data pass
# their validators, lintian finds no error, the package installs with apt-get, the installed batch
# converter converts, and the installed window opens on a virtual display when run by an ordinary
# user, with its skin files in that user's own folder because /usr/bin cannot be written. The
# package is removed again at the end. Needs root (apt-get).
#   check_package.sh PACKAGE.deb
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 PACKAGE.deb" >&2
    exit 2
fi
DEB=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
APP_ID=example.quenlo.Quenlo
USER_NAME=nobody

fail() {
    echo "install check: $*" >&2
    exit 1
}
step() { echo "install check: $*"; }
[ -f "$DEB" ] || fail "no package at $DEB"
[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"

WORK=$(mktemp -d)
INSTALLED=
cleanup() {
    if [ -n "$INSTALLED" ]; then
        env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quenlo >/dev/null 2>&1 || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

step "lintian"
# Warnings are shown for the report; only errors fail.
lintian --pedantic --display-info "$DEB" 2>/dev/null | tee "$WORK/lintian.txt" || true
if grep -q '^E: ' "$WORK/lintian.txt"; then fail "lintian reports errors"; fi

step "apt-get install"
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" >"$WORK/apt.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$WORK/apt.log")"
INSTALLED=1

for file in /usr/bin/quenlo /usr/bin/quenlo-vcf /usr/share/applications/$APP_ID.desktop \
    /usr/share/metainfo/$APP_ID.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$APP_ID.svg \
    /usr/share/man/man1/quenlo-vcf.1.gz /usr/share/man/man1/quenlo.1.gz /usr/share/doc/quenlo/copyright; do
    [ -f "$file" ] || fail "$file not installed"
done
for size in 16 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    [ -f "$icon" ] || fail "$icon not installed"
    # Each size is drawn at its own size, not one picture under many names.
    file "$icon" | grep -q "$size x $size" || fail "$icon is not $size x $size: $(file "$icon")"
done

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate /usr/share/applications/$APP_ID.desktop || fail "desktop entry invalid"
# The screenshot lives on the maker's site; the check needs no network.
appstreamcli validate --no-net /usr/share/metainfo/$APP_ID.metainfo.xml || fail "AppStream data invalid"
grep -q "^MimeType=.*text/vcard" /usr/share/applications/$APP_ID.desktop || fail "no MimeType for vCard"

step "installed quenlo-vcf"
cd "$WORK"
printf '%s\r\n' 张三 李四 >names.txt
printf '%s\r\n' 13800000001 13800000002 >numbers.txt
/usr/bin/quenlo-vcf generate names.txt numbers.txt -o out.vcf || fail "quenlo-vcf generate failed"
[ "$(grep -c '^BEGIN:VCARD' out.vcf)" -eq 2 ] || fail "quenlo-vcf wrote $(grep -c '^BEGIN:VCARD' out.vcf) records, not 2"
/usr/bin/quenlo-vcf vcf2csv out.vcf -o out.csv || fail "quenlo-vcf vcf2csv failed"
grep -q 13800000002 out.csv || fail "the CSV lacks the second number"
man -l /usr/share/man/man1/quenlo-vcf.1.gz >/dev/null 2>&1 || fail "the manual page does not format"

step "installed window, run by $USER_NAME"
# The screen grabber of the smoke test, built here and handed to the user in a folder of theirs.
cmake -S "$ROOT/tests/smoke" -B "$WORK/grab-build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WORK/grab-build" >/dev/null
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
cp "$WORK/grab-build/quenlo-screen-grab" "$HOME_DIR/"
cp "$ROOT/tests/smoke/run_on_xvfb.sh" "$HOME_DIR/"
chown -R "$USER_NAME:" "$HOME_DIR"
chmod 755 "$WORK"
rm -f /usr/bin/jedata.dll
setpriv --reuid="$USER_NAME" --regid="$(id -g "$USER_NAME")" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/.local/share" LC_ALL=C.UTF-8 \
    QUENLO_APP=/usr/bin/quenlo QUENLO_SCREEN_GRAB="$HOME_DIR/quenlo-screen-grab" \
    "$HOME_DIR/run_on_xvfb.sh" "$HOME_DIR" "$HOME_DIR/screenshot.png" || fail "the installed window failed its smoke test"
for name in jedata.dll 皮肤.she; do
    [ -f "$HOME_DIR/.local/share/quenlo/$name" ] || fail "$name not written to the user's folder"
    [ ! -e "/usr/bin/$name" ] || fail "$name written next to the installed program"
done

step "apt-get remove"
env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quenlo >/dev/null 2>&1 || fail "apt-get remove failed"
INSTALLED=
[ ! -e /usr/bin/quenlo ] || fail "/usr/bin/quenlo left behind"
step "passed"
