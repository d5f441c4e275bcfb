#!/usr/bin/env bash
# Makes the Debian package from the build folder (build/ or $ORVANT_BUILD_DIR): builds only what the
# package holds (nothing when the build is up to date), then CPack lays it out under /usr and writes
# build/package/orvant-x80-pro_VERSION_ARCH.deb, whose path is the last line printed. The package's
# library dependencies come from dpkg-shlibdeps (dpkg-dev).
#   bash scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANT_BUILD_DIR:-$root/build}
for tool in cpack dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing (bash scripts/setup.sh)" >&2; exit 1; }
done
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target orvant-x80-pro orvant-audio-capture orvant-devsim orvant-hidtool orvant-msg orvantctl \
    orvant_package_docs orvant_runtime_data
rm -rf "$build/package"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log" 2>&1) ||
    { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/package/*.deb)
echo "$deb"
