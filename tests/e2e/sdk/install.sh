#!/usr/bin/env bash
# Installs the pinned SDK client (package-lock.json) into the folder given, outside the source tree, once;
# prints the folder whose node_modules holds it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: install.sh FOLDER}
mkdir -p "$target"
if [ ! -f "$target/node_modules/openrgb-sdk/package.json" ] || ! cmp -s "$here/package-lock.json" "$target/package-lock.json"; then
    cp "$here/package.json" "$here/package-lock.json" "$target/"
    (cd "$target" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
cp "$here/client.js" "$target/client.js"
echo "$target"
