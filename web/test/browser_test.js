// Browser tests of the page in dist/web/, opened from disk in headless
// Chromium: the page must show exactly what the native tool writes, for the
// same image and table, and explain every bad input.
//
//   node browser_test.js    (after web/build.sh and the native build; web/test.sh does all)
//
// TOLMSG_NATIVE_BUILD: the native build folder (default build/default),
// TOLMSG_WEB_TEST_DIR: where fixtures, downloads and the screenshot go
// (default build/web-test), CHROMIUM: the browser (default /usr/bin/chromium).
"use strict";

const assert = require("node:assert/strict");
const { test, before, after } = require("node:test");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const ROOT = path.resolve(__dirname, "../..");
const NATIVE = path.resolve(ROOT, process.env.TOLMSG_NATIVE_BUILD || "build/default");
const WORK = path.resolve(ROOT, process.env.TOLMSG_WEB_TEST_DIR || "build/web-test");
const PAGE_URL = "file://" + path.join(ROOT, "dist/web/index.html");
const MESSAGE_REGION_START = 0xFB5C54; // where the game keeps its messages

const dir = (...parts) => path.join(WORK, ...parts);

// ---------------------------------------------------------------------------
// Fixtures, made by the project's own programs, and what the native tool
// writes for them.

function utf8FromCp932(bytes) {
  return execFileSync("iconv", ["-f", "CP932", "-t", "UTF-8"], { input: bytes }).toString("utf8");
}

// The workload's table is made for speed, not to be readable: some of its
// entries are no CP932 characters, so its text is compared as bytes only.
function runNative(folder, imageName, { asText = true } = {}) {
  const run = spawnSync(path.join(NATIVE, "tolmsg"), [imageName], { cwd: folder });
  return { stdout: run.stdout, status: run.status, text: asText ? utf8FromCp932(run.stdout) : null };
}

// The sample listing, examples/tol.tbl.txt, is in the form the page reads.
function sampleListing() {
  return fs.readFileSync(path.join(ROOT, "examples/tol.tbl.txt"), "utf8");
}

const expected = {};

function makeFixtures() {
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(dir("sample"), { recursive: true });
  execFileSync(path.join(NATIVE, "tolmsg-table"),
               ["build", path.join(ROOT, "examples/tol.tbl.txt"), dir("sample", "tol.tbl")]);
  execFileSync(path.join(NATIVE, "examples/make_sample_rom"),
               [dir("sample", "tol.tbl"), path.join(ROOT, "examples/script.txt"), dir("sample")]);
  execFileSync(path.join(NATIVE, "bench/make_workload"), [dir("workload")]);
  const sample = fs.readFileSync(dir("sample", "sample.z64"));
  const swapped = Buffer.from(sample);
  swapped.swap16();
  fs.writeFileSync(dir("sample", "swapped.z64"), swapped);
  fs.writeFileSync(dir("sample", "cut.z64"), sample.subarray(0, MESSAGE_REGION_START + 300));
  fs.writeFileSync(dir("sample", "empty.z64"), Buffer.alloc(0));
  fs.writeFileSync(dir("sample", "listing.txt"), sampleListing());
  fs.writeFileSync(dir("sample", "listing-bom-crlf.txt"), "\uFEFF" + sampleListing().replace(/\n/g, "\r\n"));
  fs.writeFileSync(dir("sample", "short.tbl"), Buffer.alloc(300, 0x82));
  fs.writeFileSync(dir("sample", "bad-listing.txt"), "# two bad lines\n2A=か\n2B=きく\n2a=こ\n");
  fs.writeFileSync(dir("sample", "sjis-listing.txt"), Buffer.concat([
    Buffer.from("# saved as Shift-JIS\n2A="), Buffer.from([0x82, 0xA9]), Buffer.from("\n")]));
  fs.mkdirSync(dir("sample", "folder.z64"));
  for (const name of ["sample.z64", "swapped.z64", "cut.z64", "empty.z64"]) {
    expected[name] = runNative(dir("sample"), name);
  }
  expected["workload.z64"] = runNative(dir("workload"), "workload.z64", { asText: false });
}

// ---------------------------------------------------------------------------
// The browser.

let browser;
const pages = [];

before(async () => {
  makeFixtures();
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: fs.mkdtempSync(dir("profile-")),
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});



// A fresh page, offline, that records console errors, uncaught exceptions and
// any request that does not stay on disk or in memory.
async function openPage({ withoutWorkers = false } = {}) {
  const page = await browser.newPage();
  if (withoutWorkers) await page.evaluateOnNewDocument(() => { delete window.Worker; });
  const record = { page, problems: [] };
  pages.push(record);
  page.on("console", (message) => { if (message.type() === "error") record.problems.push(message.text()); });
  page.on("pageerror", (error) => record.problems.push(error.message));
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) record.problems.push("request: " + request.url());
  });
  await page.setOfflineMode(true);
  await page.setViewport({ width: 860, height: 620 });
  await page.goto(PAGE_URL);
  return page;
}

const startedCount = (page) => page.$eval("#status", (status) => Number(status.dataset.started || 0));

// Waits until the page has finished the last dump it started after `before`.
async function settle(page, before) {
  await page.waitForFunction((count) => {
    const { started, finished } = document.getElementById("status").dataset;
    return Number(started) > count && finished === started;
  }, { timeout: 60000 }, before);
  return readPage(page);
}

// Chooses files (image, then table; either may be null) and waits for what
// follows: the dump, or the page's refusal.
async function choose(page, rom, table) {
  const before = await startedCount(page);
  if (rom) await (await page.$("#rom")).uploadFile(rom);
  if (table) await (await page.$("#table")).uploadFile(table);
  return settle(page, before);
}

async function readPage(page) {
  return page.evaluate(() => ({
    text: document.getElementById("text").textContent,
    status: document.getElementById("status").textContent,
    timing: { ...document.getElementById("timing").dataset },
  }));
}

function lastLine(text) {
  const lines = text.replace(/\n$/, "").split("\n");
  return lines[lines.length - 1];
}

// Chooses a file through the input's own picker, as a user does (null cancels
// the picker), and waits for what follows.
async function pick(page, inputId, file) {
  const before = await startedCount(page);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#" + inputId)]);
  if (file) {
    await chooser.accept([file]);
    return settle(page, before);
  }
  await chooser.cancel();
  return readPage(page);
}

// Clicks a download link and returns the bytes saved.
async function download(page, linkId) {
  const folder = fs.mkdtempSync(dir("download-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    session.on("Browser.downloadProgress", (event) => {
      if (event.state === "completed") resolve();
      if (event.state === "canceled") reject(new Error("download canceled"));
    });
  });
  await page.click("#" + linkId);
  await done;
  await session.detach();
  const [name] = fs.readdirSync(folder);
  return { name, bytes: fs.readFileSync(path.join(folder, name)) };
}

// Drops files (or folders) onto the page at (x, y), as a user would.
async function drop(page, files, x = 400, y = 20) {
  const session = await page.createCDPSession();
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await session.send("Input.dispatchDragEvent", { type, x, y, data });
  }
  await session.detach();
}

// ---------------------------------------------------------------------------
// Dumps: the same text and status as the native tool.

test("the sample image and table give the native tool's text; downloads hold that text and its exact bytes", async () => {
  const page = await openPage();
  const shown = await choose(page, dir("sample", "sample.z64"), dir("sample", "tol.tbl"));
  const native = expected["sample.z64"];
  assert.equal(native.status, 0);
  assert.equal(shown.text, native.text);
  assert.match(shown.status, /\nexit status 0$/);

  const text = await download(page, "download-text");
  assert.equal(text.name, "sample.txt");
  assert.ok(text.bytes.equals(Buffer.from(shown.text, "utf8")));
  const raw = await download(page, "download-raw");
  assert.ok(raw.bytes.equals(native.stdout));

  await page.setViewport({ width: 760, height: 520 });
  await page.screenshot({ path: dir("screenshot.png") });
});

test("a listing in place of the binary table gives the same text", async () => {
  const page = await openPage();
  for (const listing of ["listing.txt", "listing-bom-crlf.txt"]) {
    const shown = await choose(page, dir("sample", "sample.z64"), dir("sample", listing));
    assert.equal(shown.text, expected["sample.z64"].text, listing);
    assert.match(shown.status, new RegExp(`^${listing}: a listing of 186 entries, converted to the table\\.\n.*\nexit status 0$`));
  }
});

test("failures show the tool's own message and exit status 1, after the text it wrote", async () => {
  const cases = [
    { image: "swapped.z64", note: null },              // the byte-order refusal
    { image: "cut.z64", note: null },                  // ends inside the message region
    { image: "empty.z64", note: "empty.z64 is empty." },
  ];
  const page = await openPage();
  for (const { image, note } of cases) {
    const native = expected[image];
    assert.equal(native.status, 1, image);
    const shown = await choose(page, dir("sample", image), dir("sample", "tol.tbl"));
    assert.equal(shown.text, native.text, image);
    const status = [note, lastLine(native.text), "exit status 1"].filter(Boolean).join("\n");
    assert.equal(shown.status, status, image);
  }
  // Each dump is a fresh instance: after the failures, the full dump again.
  const shown = await choose(page, dir("sample", "sample.z64"), null);
  assert.equal(shown.text, expected["sample.z64"].text);
});

test("where no worker can be made, the page runs the tool itself, with the same result", async () => {
  const page = await openPage({ withoutWorkers: true });
  assert.equal(await page.evaluate(() => typeof Worker), "undefined");
  for (const image of ["sample.z64", "swapped.z64"]) {
    const shown = await choose(page, dir("sample", image), dir("sample", "tol.tbl"));
    assert.equal(shown.text, expected[image].text, image);
    assert.match(shown.status, new RegExp(`\\nexit status ${expected[image].status}$`), image);
  }
});

test("choosing either file again, even the same file, dumps again; a cancelled choice keeps the file", async () => {
  const page = await openPage();
  await choose(page, dir("sample", "cut.z64"), dir("sample", "tol.tbl"));
  let shown = await pick(page, "rom", dir("sample", "sample.z64"));
  assert.equal(shown.text, expected["sample.z64"].text);
  shown = await pick(page, "table", dir("sample", "listing.txt"));
  assert.equal(shown.text, expected["sample.z64"].text);

  fs.copyFileSync(dir("sample", "bad-listing.txt"), dir("sample", "edited.txt"));
  shown = await pick(page, "table", dir("sample", "edited.txt"));
  assert.match(shown.status, /^edited\.txt is/);
  fs.copyFileSync(dir("sample", "listing.txt"), dir("sample", "edited.txt"));
  shown = await pick(page, "table", dir("sample", "edited.txt"));
  assert.equal(shown.text, expected["sample.z64"].text);

  await pick(page, "rom", null);
  assert.equal(await page.$eval("#rom", (input) => input.files[0] && input.files[0].name), "sample.z64");
});

test("files dropped onto the page: both at once, one onto its field, and a folder", async () => {
  const page = await openPage();
  let before = await startedCount(page);
  await drop(page, [dir("sample", "sample.z64"), dir("sample", "tol.tbl")]);
  assert.equal((await settle(page, before)).text, expected["sample.z64"].text);

  before = await startedCount(page);
  const field = await (await page.$('[data-drop="rom"]')).boundingBox();
  await drop(page, [dir("sample", "swapped.z64")], field.x + 10, field.y + 10);
  assert.equal((await settle(page, before)).text, expected["swapped.z64"].text);

  before = await startedCount(page);
  await drop(page, [dir("sample", "folder.z64")]);
  const shown = await settle(page, before);
  assert.match(shown.status, /folder\.z64 is a folder/);
  assert.equal(shown.text, "");
});

// ---------------------------------------------------------------------------
// Bad input: a clear message, no dump, nothing in the console.

test("missing and unusable files are explained in the status", async () => {
  const page = await openPage();
  assert.match(await page.$eval("#status", (status) => status.textContent), /Choose the image and the char table/);
  assert.match((await choose(page, dir("sample", "sample.z64"), null)).status, /^Now choose the char table/);

  const cases = [
    { table: "short.tbl", status: /^short\.tbl is 300 bytes, not the 512 of a char table, and not a valid listing either:\nshort\.tbl:1: invalid UTF-8$/ },
    { table: "bad-listing.txt", status: /\nbad-listing\.txt:3: "きく" is more than one character\nbad-listing\.txt:4: code 2A given twice, on lines 2 and 4$/ },
    { table: "sjis-listing.txt", status: /\nsjis-listing\.txt:2: invalid UTF-8$/ },
    { table: "sample.z64", status: /^sample\.z64 is 16777216 bytes: far too large for a char table/ },
  ];
  for (const { table, status } of cases) {
    const shown = await choose(page, null, dir("sample", table));
    assert.match(shown.status, status, table);
    assert.equal(shown.text, "", table);
  }

  const folder = await choose(page, dir("sample", "folder.z64"), dir("sample", "tol.tbl"));
  assert.match(folder.status, /^folder\.z64 could not be read/);
});

// ---------------------------------------------------------------------------
// Listings, converted in the page: the same table as CP932 gives, and every
// bad line reported with its number.

test("a listing gives the table that CP932 gives for ASCII, half-width katakana, kana and kanji", async () => {
  const characters = [];
  for (let point = 0x20; point <= 0x7E; point++) characters.push(String.fromCodePoint(point));
  for (let point = 0xFF61; point <= 0xFF9F; point++) characters.push(String.fromCodePoint(point));
  for (let point = 0x3041; point <= 0x3093; point++) characters.push(String.fromCodePoint(point));
  for (let point = 0x30A1; point <= 0x30F6; point++) characters.push(String.fromCodePoint(point));
  characters.push(..."。、！？「」…・～ー　日本語漢字王城村光竜剣鍵闇塔扉旅人宝石森道海山川空雨雪花鳥風月金銀鉄火水木土");
  const encoded = execFileSync("iconv", ["-f", "UTF-8", "-t", "CP932"], { input: characters.join("\n") });
  const bytesOf = [];
  for (let start = 0; start <= encoded.length;) {
    let end = encoded.indexOf(0x0A, start);
    if (end < 0) end = encoded.length;
    bytesOf.push([...encoded.subarray(start, end)]);
    start = end + 1;
  }
  assert.equal(bytesOf.length, characters.length);

  const page = await openPage();
  for (let first = 0; first < characters.length; first += 256) {
    const chunk = characters.slice(first, first + 256);
    const listing = chunk.map((character, code) => `${code.toString(16).padStart(2, "0")}=${character}`).join("\n");
    const table = await page.evaluate((text) => {
      const result = parseListing(new TextEncoder().encode(text), "chars.txt");
      return { errors: result.errors, table: result.table && [...result.table] };
    }, listing);
    assert.deepEqual(table.errors, []);
    const want = new Array(512).fill(0);
    chunk.forEach((character, code) => {
      const bytes = bytesOf[first + code];
      want[2 * code] = bytes[0];
      want[2 * code + 1] = bytes.length > 1 ? bytes[1] : 0;
    });
    assert.deepEqual(table.table, want, `characters from ${chunk[0]}`);
  }
});

test("listing lines: entries, skipped lines and errors with their line numbers", async () => {
  const page = await openPage();
  const cases = [
    { name: "raw bytes, explicit empty, space, either case of hex, BOM and CRLF",
      listing: "\uFEFF# c\r\n\r\n2a=\\x82\\xa0\r\n2B=\\x41\r\n2C=\r\nAC= \r\nff=\\xFF",
      entries: { 0x2A: [0x82, 0xA0], 0x2B: [0x41, 0], 0x2C: [0, 0], 0xAC: [0x20, 0], 0xFF: [0xFF, 0] } },
    { name: "marker lines and labels on codes never looked up are skipped with a warning",
      listing: "*FF\n/0A\n\\0B\n05=[speed]\n11=[name]\n2A=か",
      warnings: [1, 2, 3, 4, 5], entries: { 0x05: [0, 0], 0x11: [0, 0], 0x2A: [0x82, 0xA9] } },
    { name: "keys", listing: "123=か\n2=か\nG1=か\n=か",
      errors: ["1: code \"123\" has more than two hex digits", "2: code \"2\" must have two hex digits",
               "3: \"G1\" is not a code in hex", "4: \"\" is not a code in hex"] },
    { name: "a missing '='", listing: "2A か", errors: ["1: missing '='"] },
    { name: "malformed raw forms", listing: "2A=\\x8\n2B=\\xZZ\n2C=\\x82\\xA0\\x00\n2D=\\x82A0",
      errors: [1, 2, 3, 4].map((line) => `${line}: malformed raw bytes`) },
    { name: "several characters on a code the tool looks up", listing: "\n2A=かき", errors: ["2: \"かき\" is more than one character"] },
    { name: "characters outside CP932", listing: "2A=€\n2B=😀\n2C=é",
      errors: ["1: \"€\" (U+20AC) has no Shift-JIS", "2: \"😀\" (U+1F600) has no Shift-JIS", "3: \"é\" (U+00E9) has no Shift-JIS"] },
    { name: "a code given twice names both lines", listing: "2A=か\n# x\n2a=き", errors: ["3: code 2A given twice, on lines 1 and 3"] },
  ];
  for (const { name, listing, entries = {}, warnings = [], errors = [] } of cases) {
    const result = await page.evaluate((text) => {
      const parsed = parseListing(new TextEncoder().encode(text), "t.txt");
      return { ...parsed, table: parsed.table && [...parsed.table] };
    }, listing);
    assert.equal(result.errors.length, errors.length, `${name}: ${result.errors.join("; ")}`);
    errors.forEach((error, i) => assert.ok(result.errors[i].startsWith("t.txt:" + error), `${name}: ${result.errors[i]}`));
    assert.deepEqual(result.warnings.map((warning) => Number(warning.split(":")[1])), warnings, name);
    if (errors.length) {
      assert.equal(result.table, null, name);
      continue;
    }
    for (const [code, bytes] of Object.entries(entries)) {
      assert.deepEqual(result.table.slice(2 * code, 2 * code + 2), bytes, `${name}: code ${code}`);
    }
  }
});

// The listing reader takes outside input: random edits of valid listings must
// give either a table or errors, never an exception, and every report must
// name a line of the file. (TOLMSG_WEB_FUZZ_RUNS sets how many inputs.)
test("listing reader under random edits: a table or numbered errors, never an exception", async () => {
  const page = await openPage();
  const seeds = [sampleListing(), "\uFEFF# x\r\n2a=\\x82\\xa0\r\nAC= \r\n*FF\r\n05=[w]\r\n2C=\r\n"];
  const failures = await page.evaluate((seeds, runs) => {
    let state = 12345;
    const random = (n) => { state = (Math.imul(state, 1103515245) + 12345) >>> 0; return (state >>> 8) % n; };
    const pieces = ["=", "\\", "x", "\r", "\n", "#", "*", "/", "A", "f", "0", "9", " ", "か", "\uFEFF", "😀", "€"]
      .map((piece) => [...new TextEncoder().encode(piece)]).concat([[0xFF], [0xE3, 0x81], [0x82, 0xA0], [0x00]]);
    const failures = [];
    for (let run = 0; run < runs && failures.length < 5; run++) {
      const bytes = [...new TextEncoder().encode(seeds[random(seeds.length)])];
      for (let edits = 1 + random(8); edits > 0; edits--) {
        const at = random(bytes.length + 1);
        const kind = random(3);
        if (kind === 0) bytes.splice(at, 1 + random(4));
        else bytes.splice(at, kind === 1 ? 1 : 0, ...pieces[random(pieces.length)]);
      }
      const input = Uint8Array.from(bytes);
      const lines = input.reduce((count, byte) => count + (byte === 0x0A), 1);
      try {
        const result = parseListing(input, "f.txt");
        const reports = [...result.errors, ...result.warnings];
        const badReport = reports.find((report) => {
          const match = /^f\.txt:(\d+): ./.exec(report);
          return !match || Number(match[1]) < 1 || Number(match[1]) > lines;
        });
        if ((result.table === null) !== (result.errors.length > 0) || (result.table && result.table.length !== 512)
            || badReport !== undefined) {
          failures.push({ input: bytes, badReport, errors: result.errors });
        }
        readTableFile(input, "f.txt");
      } catch (error) {
        failures.push({ input: bytes, exception: String(error) });
      }
    }
    return failures;
  }, seeds, Number(process.env.TOLMSG_WEB_FUZZ_RUNS || 3000));
  assert.deepEqual(failures, []);
});

test("an image of 64 MiB gives the same text", async () => {
  fs.copyFileSync(dir("sample", "sample.z64"), dir("sample", "large.z64"));
  fs.truncateSync(dir("sample", "large.z64"), 64 * 1024 * 1024);
  const native = runNative(dir("sample"), "large.z64");
  assert.equal(native.status, 0);
  const page = await openPage();
  const shown = await choose(page, dir("sample", "large.z64"), dir("sample", "tol.tbl"));
  assert.equal(shown.text, native.text);
  assert.match(shown.status, /\nexit status 0$/);
});

// ---------------------------------------------------------------------------
// The benchmark workload: a full 16 MiB image with its message region full.

test("the benchmark workload: the native text, and the time from the choice to the text shown", async () => {
  const page = await openPage();
  const runs = [];
  for (let run = 0; run < 7; run++) {
    const started = process.hrtime.bigint();
    const shown = run === 0 ? await choose(page, dir("workload", "workload.z64"), dir("workload", "tol.tbl"))
                            : await pick(page, "table", dir("workload", "tol.tbl"));
    await page.waitForFunction(() => document.getElementById("timing").dataset.ms);
    const outside = Number(process.hrtime.bigint() - started) / 1e6;
    const timing = (await readPage(page)).timing;
    runs.push({ page: Number(timing.ms), read: Number(timing.readMs), run: Number(timing.runMs), outside });
  }
  const native = expected["workload.z64"];
  assert.equal(native.status, 0);
  assert.ok((await download(page, "download-raw")).bytes.equals(native.stdout));
  const median = (key) => runs.map((run) => run[key]).sort((a, b) => a - b)[runs.length >> 1];
  console.log(`# workload: ${expected["workload.z64"].stdout.length} bytes of text; median of ${runs.length}: ` +
              `choice to text shown ${median("page").toFixed(0)} ms (reading ${median("read").toFixed(0)} ms, ` +
              `worker and tool ${median("run").toFixed(0)} ms); seen from the test ${median("outside").toFixed(0)} ms`);
  console.log("# first run (nothing cached): " + JSON.stringify(runs[0]));
});

after(async () => {
  if (browser) await browser.close();
});

// Checked last, over every page the tests opened.
test("no page logged an error, threw, or asked for anything off disk", () => {
  assert.deepEqual(pages.flatMap(({ problems }) => problems), []);
});
