#!/usr/bin/env bash
# Builds the browser page into dist/web/: the programs tolmsg, tolmsg-script,
# tolmsg-table, tolmsg-insert and tolmsg-pointers compiled to WebAssembly through the `web` preset
# (Emscripten), each wrapped with its WebAssembly as NAME-program.js, beside
# index.html and the page's code (page/*.js, from web/page/). The page opens
# from disk and fetches nothing.
#
#   bash web/build.sh [BUILD_DIR]     (the build folder: build/web by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/web}

# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cmake --preset web -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target tolmsg tolmsg-script tolmsg-table tolmsg-insert tolmsg-pointers -j2

rm -rf dist/web
mkdir -p dist/web/page
cp web/index.html dist/web/
cp web/page/*.js dist/web/page/
# The page loads each program with a <script> element (a file:// page may not
# fetch): its factory's source, as a string it can start a worker from, and
# its WebAssembly in base64.
for program in tolmsg tolmsg-script tolmsg-table tolmsg-insert tolmsg-pointers; do
  node -e '
const fs = require("fs");
const [, folder, target, name] = process.argv;
const program = { source: fs.readFileSync(`${folder}/${name}.js`, "utf8"),
                  wasm: fs.readFileSync(`${folder}/${name}.wasm`).toString("base64") };
fs.writeFileSync(target,
  `// ${name}, compiled to WebAssembly by web/build.sh: the source of its factory, and its WebAssembly.\n` +
  "var TOLMSG_PROGRAMS = TOLMSG_PROGRAMS || {};\n" +
  `TOLMSG_PROGRAMS[${JSON.stringify(name)}] = ${JSON.stringify(program)};\n`);
' "$build_dir" "dist/web/$program-program.js" "$program"
done
echo "page written to dist/web/index.html"
