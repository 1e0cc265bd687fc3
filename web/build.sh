#!/usr/bin/env bash
# Builds the browser page into dist/web/: the tool compiled to WebAssembly
# through the `web` preset (Emscripten), wrapped as tolmsg-program.js, beside
# index.html and page.js. The page opens from disk and fetches nothing.
#
#   bash web/build.sh [BUILD_DIR]     (the build folder: build/web by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/web}

# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset web -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target tolmsg -j2

rm -rf dist/web
mkdir -p dist/web
cp web/index.html web/page.js dist/web/
# The page loads the program with a <script> element (a file:// page may not
# fetch), as a string it can start a worker from.
node -e '
const fs = require("fs");
const program = fs.readFileSync(process.argv[1], "utf8");
fs.writeFileSync(process.argv[2],
  "// tolmsg, compiled to WebAssembly by web/build.sh: the source of a factory createTolmsg.\n" +
  "var TOLMSG_PROGRAM = " + JSON.stringify(program) + ";\n");
' "$build_dir/tolmsg.js" dist/web/tolmsg-program.js
echo "page written to dist/web/index.html"
