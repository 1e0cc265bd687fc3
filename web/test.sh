#!/usr/bin/env bash
# Tests the browser page from a clean clone: builds the native programs and the
# programs that write the fixtures, builds the page (web/build.sh), installs
# the test's npm packages, then runs the tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target tolmsg tolmsg-table tolmsg-script tolmsg-insert tolmsg-pointers make_sample_rom make_workload
bash web/build.sh
# puppeteer-core never downloads a browser: the tests use the system's Chromium.
(cd web/test && npm ci --no-audit --no-fund --loglevel=error)
node --test-reporter=spec web/test/browser_test.js
