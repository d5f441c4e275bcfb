#!/usr/bin/env bash
# The Debian package, as a user gets it: scripts/package.sh makes it from this build (nothing is built
# again), lintian finds no error in it, its AppStream metadata and desktop entry validate, and unpacked
# into a scratch root (dpkg -x) it holds the programs, their manual pages, the desktop's files and the
# udev rules with their reload. Every program answers --help and --version from there. The unpacked
# program then runs offscreen against the unpacked simulator with nothing beside its executable: it
# finds its skin, its default data and its capture program under the scratch root.
set -u
bin=${1:?usage: package_install.sh BIN_FOLDER}
build=$(cd "$bin/.." && pwd)
source_root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/msg_common.bash"
me=package_install
fail() {
    echo "$me: $*" >&2
    [ -s "$work/out" ] && sed 's/^/  /' "$work/out" | tail -40 >&2
    exit 1
}
for tool in dpkg-deb lintian appstreamcli desktop-file-validate man; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

ORVANT_BUILD_DIR=$build bash "$source_root/scripts/package.sh" >"$work/out" 2>&1 || fail "scripts/package.sh failed"
deb=$(tail -n 1 "$work/out")
[ -f "$deb" ] || fail "no package made"
grep -q "Building CXX" "$work/out" && fail "making the package compiled the program again"
echo "$me: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB"

# No error from lintian; its warnings and notes are printed for the reader.
# A sanitizer build's package keeps its symbols on purpose (its reports name the code).
keep_symbols=()
grep -q '^ORVANT_SANITIZE:STRING=.' "$build/CMakeCache.txt" && keep_symbols=(--suppress-tags unstripped-binary-or-object)
lintian --fail-on error --tag-display-limit 0 "${keep_symbols[@]}" "$deb" >"$work/out" 2>&1 || fail "lintian found errors"
sed 's/^/  lintian: /' "$work/out"

dpkg-deb --field "$deb" Depends Recommends >"$work/out"
for needed in libqt6widgets6 libjsoncpp25 libcurl4 libpulse0 qt6-wayland qt6-translations-l10n; do
    grep -q "$needed" "$work/out" || fail "the package does not declare $needed"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/out"
grep -qx "./postinst" "$work/out" || fail "the package has no postinst"
dpkg-deb --info "$deb" postinst | grep -q "udevadm control --reload-rules" || fail "postinst does not reload udev rules"

scratch=$work/root
dpkg-deb -x "$deb" "$scratch" || fail "dpkg -x failed"
for file in usr/bin/orvant-x80-pro usr/bin/orvant-audio-capture usr/bin/orvant-devsim usr/bin/orvant-hidtool \
    usr/bin/orvant-msg usr/bin/orvantctl usr/share/bash-completion/completions/orvantctl \
    usr/share/orvant-x80-pro/skin/res.xml usr/share/orvant-x80-pro/DefaultData/keyboard.Json \
    usr/lib/udev/rules.d/70-orvant-x80-pro.rules usr/share/applications/com.orvant.x80pro.desktop \
    usr/share/metainfo/com.orvant.x80pro.metainfo.xml usr/share/icons/hicolor/scalable/apps/orvant-x80-pro.svg \
    usr/share/icons/hicolor/48x48/apps/orvant-x80-pro.png usr/share/icons/hicolor/256x256/apps/orvant-x80-pro.png \
    usr/share/doc/orvant-x80-pro/copyright; do
    [ -f "$scratch/$file" ] || fail "the package has no /$file"
done
# The session bus starts the program without a window by its installed path, as the user unit runs it.
grep -qx "Exec=/usr/bin/orvant-x80-pro --headless" "$scratch/usr/share/dbus-1/services/org.orvant.X80Pro.service" ||
    fail "the package's activation file does not start /usr/bin/orvant-x80-pro --headless"
grep -qx "ExecStart=/usr/bin/orvant-x80-pro --headless" "$scratch/usr/lib/systemd/user/orvant-x80-pro.service" ||
    fail "the package's user unit does not run /usr/bin/orvant-x80-pro --headless"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/com.orvant.x80pro.metainfo.xml" >"$work/out" 2>&1 ||
    fail "appstreamcli does not accept the metadata"
desktop-file-validate "$scratch/usr/share/applications/com.orvant.x80pro.desktop" >"$work/out" 2>&1 ||
    fail "desktop-file-validate does not accept the desktop entry"
[ -s "$work/out" ] && fail "desktop-file-validate has remarks"

installed=$scratch/usr/bin
version=$(dpkg-deb --field "$deb" Version)
for program in orvant-x80-pro orvant-audio-capture orvant-devsim orvant-hidtool orvant-msg; do
    "$installed/$program" --version >"$work/out" 2>&1 || fail "$program --version failed"
    [ "$(cat "$work/out")" = "$program $version" ] || fail "$program --version does not say '$program $version'"
    "$installed/$program" --help >"$work/out" 2>&1 || fail "$program --help failed"
    grep -q "^usage: $program" "$work/out" || fail "$program --help prints no usage"
    page=$scratch/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "$program has no manual page"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/out" 2>"$work/man.err" ||
        { cat "$work/man.err" >>"$work/out"; fail "the manual page of $program does not format"; }
    [ -s "$work/man.err" ] && { cp "$work/man.err" "$work/out"; fail "the manual page of $program has warnings"; }
    grep -q "$version" "$work/out" || fail "the manual page of $program does not carry the version"
done
echo "$me: every program answers --help and --version and has its manual page"

# The unpacked program against the unpacked simulator, from the scratch root only.
unset ORVANT_EXE_DIR
bin=$installed
msg=$bin/orvant-msg
source "$(dirname "$0")/program_common.bash"
me=package_install
start_sim keyboard mouse
start_app
grep -q "main layout .* not built" "$work/app.err" && fail "the installed program did not find its skin"
wait_count "device tiles shown 2, No_device_Link hidden" 1 150 || fail "the installed program did not show both devices"
wait_count "keyboard profile applied" 1 150 || fail "the installed program did not apply the keyboard's profile"
keyboard_data="$XDG_DATA_HOME/ORVANT X80 PRO/keyboard"
cmp -s "$keyboard_data/zentor_light.config" "$scratch/usr/share/orvant-x80-pro/DefaultData/zentor_light.config" ||
    fail "the keyboard's lighting library was not seeded from the installed default data"
grep -q "orvant-audio-capture cannot be started" "$work/app.err" && fail "the installed capture program was not started"
ask_worktool 5000 || fail "the installed program does not answer"
stop_app
echo "$me: ok"
