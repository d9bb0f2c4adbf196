#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a temporary prefix and checks what a desktop and a
# user find there: the programs (answering --help and --version without a display), a valid
# desktop entry that opens folders and movies, the icon, a manual page per program, and an
# installed viewer that keeps its settings in $XDG_CONFIG_HOME/kestrel/ rather than in the
# folder it is started in.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"

programs=(kestrel kestrel-cli kestrel-frame)
for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1
    if [ ! -f "$page" ]; then
        fail "no manual page share/man/man1/$program.1"
        continue
    fi
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 || true)
    [ -z "$warnings" ] || fail "$program.1 does not format cleanly: $warnings"
    if command -v man >/dev/null; then
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man -l $program.1 shows no NAME"
    fi
    # No display is needed to ask a program what it is.
    version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version) ||
        fail "$program --version failed"
    [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version said '$version'"
    env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --help | grep -q "^Usage: $program" ||
        fail "$program --help shows no usage"
done
[ ! -e "$prefix/bin/settings-in-working-folder" ] ||
    fail "the build's settings marker was installed: the viewer would keep its settings in any folder"

desktop=$prefix/share/applications/kestrel.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "kestrel.desktop is not valid"
    grep -qx 'MimeType=inode/directory;video/quicktime;' "$desktop" ||
        fail "kestrel.desktop is not offered for folders and movies"
    grep -qE '^Exec=kestrel %[fF]$' "$desktop" || fail "kestrel.desktop does not pass the path"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the entry's icon '$icon' is not in share/icons/hicolor/scalable/apps"
    head -c 200 "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" | grep -q '<svg' ||
        fail "the icon is no SVG picture"
else
    fail "no desktop entry share/applications/kestrel.desktop"
fi

# The installed viewer, started from a launcher's folder, shows its window and closes.
mkdir -p "$tmp/launcher-folder" "$tmp/config"
(cd "$tmp/launcher-folder" &&
    XDG_CONFIG_HOME=$tmp/config KESTREL_SMOKE=1 KESTREL_TILE_URL='http://127.0.0.1:9/{z}/{x}/{y}.png' \
        timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" "$prefix/bin/kestrel" \
        >"$tmp/viewer.log" 2>&1) || fail "the installed viewer did not start and close: $(cat "$tmp/viewer.log")"
[ -f "$tmp/config/kestrel/Default_Folder.ini" ] ||
    fail "the installed viewer wrote no settings into \$XDG_CONFIG_HOME/kestrel/"
[ "$(stat -c %a "$tmp/config/kestrel" 2>/dev/null)" = 700 ] ||
    fail "the settings folder is not private to the user"
[ -z "$(ls -A "$tmp/launcher-folder")" ] ||
    fail "the installed viewer wrote into the folder it was started in: $(ls -A "$tmp/launcher-folder")"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "installed into $prefix and checked"
