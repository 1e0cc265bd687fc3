// Browser tests of the page in dist/web/, opened from disk in headless
// Chromium: the page must show exactly what the native programs write, for
// the same image and table, explain every bad input, and be usable by
// keyboard, by screen reader, in English and Japanese, on a phone's width.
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
const MiB = 1024 * 1024;

const dir = (...parts) => path.join(WORK, ...parts);

// ---------------------------------------------------------------------------
// Fixtures, made by the project's own programs, and what the native programs
// write for them.

function utf8FromCp932(bytes) {
  return execFileSync("iconv", ["-f", "CP932", "-t", "UTF-8"], { input: bytes }).toString("utf8");
}

// The workload's table is made for speed, not to be readable: some of its
// entries are no CP932 characters, so its text is compared as bytes only.
function runNative(folder, imageName, { asText = true } = {}) {
  const run = spawnSync(path.join(NATIVE, "tolmsg"), [imageName], { cwd: folder });
  return { stdout: run.stdout, status: run.status, text: asText ? utf8FromCp932(run.stdout) : null };
}

// A native program run in `folder` (default: a fresh one holding `files`,
// name -> bytes), with `outputs` read back afterwards.
function runNativeProgram(program, args, { folder = null, files = {}, outputs = [] } = {}) {
  const cwd = folder || fs.mkdtempSync(dir("native-"));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(cwd, name), bytes);
  const run = spawnSync(path.join(NATIVE, program), args, { cwd });
  const read = {};
  for (const name of outputs) read[name] = fs.existsSync(path.join(cwd, name)) ? fs.readFileSync(path.join(cwd, name)) : null;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, outputs: read };
}

function nativeScript(folder, imageName, format, table = "tol.tbl") {
  return runNativeProgram("tolmsg-script", ["--format", format, "--table", table, imageName], { folder });
}

// The sample listing, examples/tol.tbl.txt, is in the form the page reads.
function sampleListing() {
  return fs.readFileSync(path.join(ROOT, "examples/tol.tbl.txt"), "utf8");
}

const expected = {};
const script = {}; // native tolmsg-script --format json, parsed, by image

function makeFixtures() {
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(dir("sample"), { recursive: true });
  execFileSync(path.join(NATIVE, "tolmsg-table"),
               ["build", path.join(ROOT, "examples/tol.tbl.txt"), dir("sample", "tol.tbl")]);
  execFileSync(path.join(NATIVE, "examples/make_sample_rom"),
               [dir("sample", "tol.tbl"), path.join(ROOT, "examples/script.txt"), dir("sample")]);
  execFileSync(path.join(NATIVE, "bench/make_workload"), [dir("workload")]);
  // make_sample_rom plants the game's pointers to its messages and lists
  // them: that image (moving.z64) is the one the page moves messages in. The
  // other tests take it with those pointers zeroed (sample.z64): nothing
  // finds a pointer there, and every message keeps its place.
  const planted = fs.readFileSync(dir("sample", "sample.z64"));
  const pointers = fs.readFileSync(dir("sample", "sample.pointers.txt"), "utf8");
  fs.writeFileSync(dir("sample", "moving.z64"), planted);
  fs.writeFileSync(dir("sample", "moving.pointers.txt"), pointers);
  fs.writeFileSync(dir("sample", "sample.z64"), withoutPointers(planted, pointers));
  // The header's checksum words zeroed: nothing tells the boot chip. Its
  // listing names no image, since the image is no longer the one it was made from.
  const nochip = Buffer.from(planted);
  nochip.fill(0, 0x10, 0x18);
  fs.writeFileSync(dir("sample", "nochip.z64"), nochip);
  fs.writeFileSync(dir("sample", "nochip.pointers.txt"), pointers.replace(/^# image:.*\n/m, ""));
  const sample = fs.readFileSync(dir("sample", "sample.z64"));
  const swapped = Buffer.from(sample);
  swapped.swap16();
  fs.writeFileSync(dir("sample", "swapped.z64"), swapped);
  const little = Buffer.from(sample);
  little.swap32();
  fs.writeFileSync(dir("sample", "little.n64"), little);
  fs.writeFileSync(dir("sample", "cut.z64"), sample.subarray(0, MESSAGE_REGION_START + 300));
  fs.writeFileSync(dir("sample", "empty.z64"), Buffer.alloc(0));
  fs.writeFileSync(dir("sample", "listing.txt"), sampleListing());
  fs.writeFileSync(dir("sample", "listing-bom-crlf.txt"), "\uFEFF" + sampleListing().replace(/\n/g, "\r\n"));
  // The comma prints a brace, which the script doubles and the page shows as a brace.
  fs.writeFileSync(dir("sample", "brace.txt"), sampleListing().replace(/^0F=、$/m, "0F={"));
  fs.writeFileSync(dir("sample", "short.tbl"), Buffer.alloc(300, 0x82));
  // The sample's table with a two-letter entry on a code it leaves free.
  fs.writeFileSync(dir("sample", "pairs.txt"), sampleListing() + "D3=TH\n");
  execFileSync(path.join(NATIVE, "tolmsg-table"), ["build", dir("sample", "pairs.txt"), dir("sample", "pairs.tbl")]);
  fs.writeFileSync(dir("sample", "bad-listing.txt"), "# two bad lines\n2A=か\n2B=きく\n2a=こ\n");
  fs.writeFileSync(dir("sample", "many-errors.txt"), Array.from({ length: 20 }, (_, k) => `G${k}=か`).join("\n"));
  fs.writeFileSync(dir("sample", "sjis-listing.txt"), Buffer.concat([
    Buffer.from("# saved as Shift-JIS\n2A="), Buffer.from([0x82, 0xA9]), Buffer.from("\n")]));
  fs.mkdirSync(dir("sample", "folder.z64"));
  for (const name of ["sample.z64", "swapped.z64", "little.n64", "cut.z64", "empty.z64", "moving.z64", "nochip.z64"]) {
    expected[name] = runNative(dir("sample"), name);
    script[name] = nativeScript(dir("sample"), name, "json");
  }
  script["brace"] = nativeScript(dir("sample"), "sample.z64", "json", "brace.txt");
  expected["workload.z64"] = runNative(dir("workload"), "workload.z64", { asText: false });
}

const messagesOf = (run) => JSON.parse(run.stdout.toString("utf8")).messages;

// The image with every byte of each pointer of the listing zeroed.
function withoutPointers(image, listing) {
  const bare = Buffer.from(image);
  for (const line of listing.split("\n")) {
    const match = /^0x([0-9A-F]+)(?:,0x([0-9A-F]+))? (word32|word16|code) /i.exec(line);
    if (!match) continue;
    for (const at of [match[1], match[2]].filter(Boolean)) bare.fill(0, parseInt(at, 16), parseInt(at, 16) + (match[3] === "word16" ? 2 : 4));
  }
  return bare;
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
async function openPage({ withoutWorkers = false, languages = null, width = 860, beforeLoad = null } = {}) {
  const page = await browser.newPage();
  if (withoutWorkers) await page.evaluateOnNewDocument(() => { delete window.Worker; });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  if (languages) {
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, "languages", { get: () => list });
      Object.defineProperty(navigator, "language", { get: () => list[0] });
    }, languages);
  }
  const record = { page, problems: [] };
  pages.push(record);
  page.on("console", (message) => { if (message.type() === "error") record.problems.push(message.text()); });
  page.on("pageerror", (error) => record.problems.push(error.message));
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) record.problems.push("request: " + request.url());
  });
  await page.setOfflineMode(true);
  await page.setViewport({ width, height: 620 });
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

// What the page shows: the plain text, the status, the timing, and the
// script view's messages, each with its text put back into tolmsg-script's
// form (a tag as {XX}, a brace of the text doubled).
async function readPage(page) {
  return page.evaluate(() => ({
    text: document.getElementById("text").textContent,
    status: document.getElementById("status").textContent,
    timing: { ...document.getElementById("timing").dataset },
    messages: [...document.querySelectorAll("#messages > li")].map((item) => ({
      number: Number(item.dataset.number),
      offset: Number(item.dataset.offset),
      place: item.querySelector(".place").textContent,
      text: [...item.querySelector(".message-text").childNodes].map((node) =>
        node.nodeType === Node.TEXT_NODE ? node.textContent.replace(/[{}]/g, "$&$&")
          : node.classList.contains("tag") ? `{${node.textContent}}` : "?").join(""),
      hidden: item.hidden,
    })),
  }));
}

// The script view against native tolmsg-script's JSON: numbers, offsets (also
// shown in hex) and texts.
function assertScriptView(shown, native, what) {
  const want = messagesOf(native);
  assert.ok(want.length > 0, what);
  assert.deepEqual(shown.messages.map(({ number, offset, text }) => ({ number, offset, text })),
                   want.map(({ number, offset, text }) => ({ number, offset, text })), what);
  shown.messages.forEach((message) => {
    assert.ok(message.place.startsWith(`#${message.number} @0x${message.offset.toString(16).toUpperCase()}`), message.place);
  });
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

// Saves what `activate` downloads (a click on the link or button by
// default) and returns the bytes saved. A link is waited for until it has
// its file; a button makes its file when pressed.
async function download(page, linkId, activate = () => page.click("#" + linkId)) {
  if (await page.$eval("#" + linkId, (node) => node.tagName === "A")) {
    await page.waitForSelector(`#${linkId}[href]`, { timeout: 60000 });
  }
  const folder = fs.mkdtempSync(dir("download-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    session.on("Browser.downloadProgress", (event) => {
      if (event.state === "completed") resolve();
      if (event.state === "canceled") reject(new Error("download canceled"));
    });
  });
  await activate();
  // A download that never comes fails the test with what the page says,
  // rather than waiting for ever.
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(async () => {
      const said = await page.$eval("#download-status", (status) => status.textContent).catch(() => "");
      reject(new Error(`no download from #${linkId} in 60 s; the page says: ${said}`));
    }, 60000);
  });
  try {
    await Promise.race([done, late]);
  } finally {
    clearTimeout(timer);
    await session.detach();
  }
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

// A program run in the page (its runTool), on files given as name -> bytes.
async function runInPage(page, program, args, files = {}, outputs = []) {
  const run = await page.evaluate(async (program, args, files, outputs) => {
    const result = await runTool(program, {
      args, files: Object.entries(files).map(([name, bytes]) => ({ path: name, bytes: Uint8Array.from(bytes) })), outputs,
    });
    const list = (bytes) => bytes && [...bytes];
    return { status: result.status, stdout: list(result.stdout), stderr: list(result.stderr),
             outputs: Object.fromEntries(Object.entries(result.outputs || {}).map(([key, bytes]) => [key, list(bytes)])) };
  }, program, args, Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, [...bytes]])), outputs);
  const buffer = (list) => list && Buffer.from(list);
  return { status: run.status, stdout: buffer(run.stdout), stderr: buffer(run.stderr),
           outputs: Object.fromEntries(Object.entries(run.outputs).map(([key, list]) => [key, buffer(list)])) };
}

// The same run, natively and in the page: the same status and bytes.
async function assertSameRun(page, program, args, files, outputs, what) {
  const native = runNativeProgram(program, args, { files, outputs });
  const web = await runInPage(page, program, args, files, outputs);
  assert.equal(web.status, native.status, `${what}: status`);
  assert.equal(web.stderr.toString("utf8"), native.stderr.toString("utf8"), `${what}: standard error`);
  assert.ok(web.stdout.equals(native.stdout), `${what}: standard output`);
  for (const name of outputs) assert.deepEqual(web.outputs[name], native.outputs[name], `${what}: ${name}`);
  return native;
}

// ---------------------------------------------------------------------------
// Dumps: the same text, script and status as the native programs.

test("the sample: the script view and the plain view give the native programs' output; the five downloads hold their exact bytes", async () => {
  const page = await openPage();
  const shown = await choose(page, dir("sample", "sample.z64"), dir("sample", "tol.tbl"));
  const native = expected["sample.z64"];
  assert.equal(native.status, 0);
  assert.equal(shown.text, native.text);
  assertScriptView(shown, script["sample.z64"], "sample.z64");
  assert.equal(shown.status, `Script view (tolmsg-script): ${shown.messages.length} messages, exit status 0.\n` +
                             `Plain view (tolmsg): ${native.stdout.length} bytes of text, exit status 0.`);
  assert.equal(await page.$eval("#script-view", (view) => view.hidden), false);
  assert.equal(await page.$eval("#text", (text) => text.hidden), true);

  const text = await download(page, "download-text");
  assert.equal(text.name, "sample.txt");
  assert.ok(text.bytes.equals(Buffer.from(shown.text, "utf8")));
  const raw = await download(page, "download-raw");
  assert.ok(raw.bytes.equals(native.stdout));
  for (const format of ["csv", "json", "po"]) {
    const saved = await download(page, "download-" + format);
    assert.equal(saved.name, `sample.${format}`);
    assert.ok(saved.bytes.equals(nativeScript(dir("sample"), "sample.z64", format).stdout), format);
  }

  // The README's picture: the script view, searched.
  await page.type("#search", "竜");
  await page.setViewport({ width: 760, height: 720 });
  await page.screenshot({ path: dir("screenshot.png") });
});

test("a listing in place of the binary table gives the same text and script; a brace of the text shows as a brace", async () => {
  const page = await openPage();
  for (const listing of ["listing.txt", "listing-bom-crlf.txt"]) {
    const shown = await choose(page, dir("sample", "sample.z64"), dir("sample", listing));
    assert.equal(shown.text, expected["sample.z64"].text, listing);
    assertScriptView(shown, script["sample.z64"], listing);
    assert.match(shown.status, new RegExp(`^${listing}: a listing, built into the table by tolmsg-table\\.\nScript view.*\n.*exit status 0\\.$`));
  }
  const shown = await choose(page, null, dir("sample", "brace.txt"));
  assertScriptView(shown, script["brace"], "brace.txt");
  assert.ok(script["brace"].stdout.includes("{{"));
  const braces = await page.$$eval("#messages .message-text", (texts) => texts.map((text) => text.textContent).join(""));
  assert.match(braces, /ようこそ\{/);
  assert.doesNotMatch(braces, /\{\{/);
});

test("failures show the tool's own message and exit status 1; other byte orders are read by the script view", async () => {
  const cases = [
    { image: "swapped.z64", readByScript: true },  // refused by tolmsg
    { image: "little.n64", readByScript: true },
    { image: "cut.z64", readByScript: false },     // ends inside the message region
    { image: "empty.z64", readByScript: false, note: "empty.z64 is empty." },
  ];
  const page = await openPage();
  for (const { image, readByScript, note } of cases) {
    const native = expected[image];
    assert.equal(native.status, 1, image);
    const shown = await choose(page, dir("sample", image), dir("sample", "tol.tbl"));
    assert.equal(shown.text, native.text, image);
    const scriptRun = script[image];
    const scriptMessages = scriptRun.stdout.length ? messagesOf(scriptRun) : [];
    assert.deepEqual(shown.messages.map(({ number, offset, text }) => ({ number, offset, text })),
                     scriptMessages.map(({ number, offset, text }) => ({ number, offset, text })), image);
    const status = [note, `Script view (tolmsg-script): ${scriptMessages.length} messages, exit status ${scriptRun.status}.`,
                    ...scriptRun.stderr.toString("utf8").split("\n").filter(Boolean),
                    "Plain view (tolmsg): exit status 1, after this message:", lastLine(native.text),
                    readByScript ? "tolmsg takes only big-endian images and refused this one; tolmsg-script has read it, and the script view shows its messages." : null];
    assert.equal(shown.status, status.filter(Boolean).join("\n"), image);
  }
  assert.equal(script["swapped.z64"].stdout.toString(), script["sample.z64"].stdout.toString().replace('"sample.z64"', '"swapped.z64"'));
  // Each run is a fresh instance: after the failures, the full dump again.
  const shown = await choose(page, dir("sample", "sample.z64"), null);
  assert.equal(shown.text, expected["sample.z64"].text);
});

test("where no worker can be made, the page runs the programs itself, with the same result", async () => {
  const page = await openPage({ withoutWorkers: true });
  assert.equal(await page.evaluate(() => typeof Worker), "undefined");
  for (const image of ["sample.z64", "swapped.z64"]) {
    const shown = await choose(page, dir("sample", image), dir("sample", "listing.txt"));
    assert.equal(shown.text, expected[image].text, image);
    assertScriptView(shown, script[image], image);
    assert.match(shown.status, new RegExp(`Plain view \\(tolmsg\\): .*exit status ${expected[image].status}`), image);
  }
  assert.ok((await download(page, "download-po")).bytes.equals(nativeScript(dir("sample"), "swapped.z64", "po").stdout));
  // The editor's tolmsg-insert, kept on the page itself.
  await freshStore(page);
  await chooseForEditing(page);
  await openEditor(page, 1);
  const text = sampleMessages()[0].text.replace("{11}", "");
  const native = nativeFit(1, text);
  assert.deepEqual(await writeInEditor(page, text),
                   { line: `${native.length} / ${native.room} bytes`, errors: [], length: native.length, room: native.room, fits: true });
  assert.deepEqual(await warningsShown(page), [{ kind: "Codes:", text: "{11} dropped" }]);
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
  assert.deepEqual(shown.messages, []);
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
  assert.deepEqual(shown.messages, []);
});

// ---------------------------------------------------------------------------
// Bad input: a clear message, no dump, nothing in the console.

test("missing and unusable files are explained in the status, with tolmsg-table's own reasons", async () => {
  const page = await openPage();
  assert.match(await page.$eval("#status", (status) => status.textContent), /Choose the image and the char table/);
  assert.match((await choose(page, dir("sample", "sample.z64"), null)).status, /^Now choose the char table/);

  for (const table of ["short.tbl", "bad-listing.txt", "sjis-listing.txt", "many-errors.txt"]) {
    const bytes = fs.readFileSync(dir("sample", table));
    const native = runNativeProgram("tolmsg-table", ["build", table, "out.tbl"], { files: { [table]: bytes } });
    assert.equal(native.status, 1, table);
    // At most twelve lines of tolmsg-table's messages, the last saying how many more.
    let notes = native.stderr.toString("utf8").trimEnd().split("\n");
    if (notes.length > 12) notes = [...notes.slice(0, 11), `… and ${notes.length - 11} more lines`];
    const shown = await choose(page, null, dir("sample", table));
    assert.equal(shown.status, [`${table} is ${bytes.length} bytes, not the 512 of a char table, and not a listing that tolmsg-table can build either:`,
                                ...notes].join("\n"), table);
    assert.equal(shown.text, "", table);
    assert.deepEqual(shown.messages, [], table);
  }
  const large = await choose(page, null, dir("sample", "sample.z64"));
  assert.match(large.status, /^sample\.z64 is 16777216 bytes: far too large for a char table/);

  const folder = await choose(page, dir("sample", "folder.z64"), dir("sample", "tol.tbl"));
  assert.match(folder.status, /^folder\.z64 could not be read/);
});

// ---------------------------------------------------------------------------
// Listings and tables, converted in the page by tolmsg-table compiled to
// WebAssembly: the same tables and messages as the native program, through
// the browser's Shift-JIS decoder where the native one uses iconv's CP932.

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
    const run = await runInPage(page, "tolmsg-table", ["build", "chars.txt", "out.tbl"], { "chars.txt": Buffer.from(listing) }, ["out.tbl"]);
    assert.equal(run.stderr.toString().split("\n").filter((line) => !line.includes("warning")).join(""), "", `characters from ${chunk[0]}`);
    const want = Buffer.alloc(512);
    chunk.forEach((character, code) => {
      const bytes = bytesOf[first + code];
      want[2 * code] = bytes[0];
      want[2 * code + 1] = bytes.length > 1 ? bytes[1] : 0;
    });
    assert.ok(run.outputs["out.tbl"].equals(want), `characters from ${chunk[0]}`);
  }
});

test("every one- and two-byte sequence lists and builds back exactly as the native tolmsg-table does it, NEC and IBM rows included", async () => {
  const sequences = [];
  for (let byte = 0; byte <= 0xFF; byte++) sequences.push([byte, 0]);
  for (let lead = 0x81; lead <= 0xFC; lead++) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (let trail = 0x40; trail <= 0xFC; trail++) sequences.push([lead, trail]);
  }
  const page = await openPage();
  for (let first = 0; first < sequences.length; first += 256) {
    const table = Buffer.alloc(512);
    sequences.slice(first, first + 256).forEach(([lead, trail], code) => { table[2 * code] = lead; table[2 * code + 1] = trail; });
    const listed = await assertSameRun(page, "tolmsg-table", ["list", "seq.tbl"], { "seq.tbl": table }, [], `list from ${sequences[first]}`);
    await assertSameRun(page, "tolmsg-table", ["build", "seq.txt", "back.tbl"], { "seq.txt": listed.stdout }, ["back.tbl"],
                        `build from ${sequences[first]}`);
  }
  // Lookalikes that iconv's CP932 writes as CP932 characters, which no table
  // entry reads back as: the same errors in both.
  await assertSameRun(page, "tolmsg-table", ["build", "look.txt", "look.tbl"],
                      { "look.txt": Buffer.from("21=¥\n22=‾\n23=¢\n24=£\n25=¬\n26=—\n27=‖\n28=−\n29=〜\n2A=\u0080\n2B=€\n2C=\u{E0041}\n2D=①\n2E=纊\n") },
                      ["look.tbl"], "lookalikes");
});

test("listing lines: entries, skipped lines and errors with their line numbers, as native tolmsg-table reports them", async () => {
  const page = await openPage();
  const cases = [
    { name: "raw bytes, explicit empty, either case of hex, BOM and CRLF",
      listing: "\uFEFF# c\r\n\r\n2a=\\x82\\xa0\r\n2B=\\x41\r\n2C=\r\nAC=\\x20\r\nFE=\\xFF",
      entries: { 0x2A: [0x82, 0xA0], 0x2B: [0x41, 0], 0x2C: [0, 0], 0xAC: [0x20, 0], 0xFE: [0xFF, 0] } },
    { name: "marker lines and labels on codes never looked up are skipped with a warning",
      listing: "*FF\n/0A\n\\0B\n05=[speed]\n11=[name]\n2A=か",
      warnings: [1, 2, 3, 4, 5], entries: { 0x05: [0, 0], 0x11: [0, 0], 0x2A: [0x82, 0xA9] } },
    { name: "keys", listing: "123=か\n2=か\nG1=か\n=か", errors: [1, 2, 3, 4] },
    { name: "a missing '='", listing: "2A か", errors: [1] },
    { name: "malformed raw forms", listing: "2A=\\x8\n2B=\\xZZ\n2C=\\x82\\xA0\\x00\n2D=\\x82A0", errors: [1, 2, 3, 4] },
    { name: "several characters on a code the tool looks up", listing: "\n2A=かき", errors: [2] },
    { name: "characters outside CP932", listing: "2A=€\n2B=😀\n2C=é", errors: [1, 2, 3] },
    { name: "a code given twice names both lines", listing: "2A=か\n# x\n2a=き", errors: [3] },
  ];
  for (const { name, listing, entries = {}, warnings = [], errors = [] } of cases) {
    const native = await assertSameRun(page, "tolmsg-table", ["build", "t.txt", "t.tbl"], { "t.txt": Buffer.from(listing) }, ["t.tbl"], name);
    const notes = native.stderr.toString("utf8").split("\n").filter((line) => /^t\.txt:\d+: /.test(line));
    const lines = (warning) => notes.filter((note) => note.includes(": warning: ") === warning).map((note) => Number(note.split(":")[1]));
    assert.deepEqual(lines(true), warnings, name);
    assert.deepEqual(lines(false), errors, name);
    if (errors.length) {
      assert.equal(native.outputs["t.tbl"], null, name);
      assert.equal(native.status, 1, name);
      continue;
    }
    for (const [code, bytes] of Object.entries(entries)) {
      assert.deepEqual([...native.outputs["t.tbl"].subarray(2 * code, 2 * code + 2)], bytes, `${name}: code ${code}`);
    }
  }
});

// The listing reader takes outside input: random edits of valid listings must
// give, in the page, exactly what the native program gives (a table or
// errors), every report naming a line of the file, or the file as a whole
// after the program's name. (TOLMSG_WEB_FUZZ_RUNS sets how many inputs; the
// C++ reader itself is fuzzed by fuzz/table_listing_fuzz.)
test("listing reader under random edits: the page's tolmsg-table gives the native one's bytes and reports", async () => {
  const page = await openPage();
  const seeds = [sampleListing(), "\uFEFF# x\r\n2a=\\x82\\xa0\r\nAC= \r\n*FF\r\n05=[w]\r\n2C=\r\n"];
  let state = 12345;
  const random = (n) => { state = (Math.imul(state, 1103515245) + 12345) >>> 0; return (state >>> 8) % n; };
  const pieces = ["=", "\\", "x", "\r", "\n", "#", "*", "/", "A", "f", "0", "9", " ", "か", "\uFEFF", "😀", "€", "¥", "①"]
    .map((piece) => [...Buffer.from(piece)]).concat([[0xFF], [0xE3, 0x81], [0x82, 0xA0], [0x00], [0x80]]);
  const runs = Number(process.env.TOLMSG_WEB_FUZZ_RUNS || 300);
  for (let run = 0; run < runs; run++) {
    const bytes = [...Buffer.from(seeds[random(seeds.length)])];
    for (let edits = 1 + random(8); edits > 0; edits--) {
      const at = random(bytes.length + 1);
      const kind = random(3);
      if (kind === 0) bytes.splice(at, 1 + random(4));
      else bytes.splice(at, kind === 1 ? 1 : 0, ...pieces[random(pieces.length)]);
    }
    const input = Buffer.from(bytes);
    const lines = input.reduce((count, byte) => count + (byte === 0x0A), 1);
    const native = await assertSameRun(page, "tolmsg-table", ["build", "f.txt", "f.tbl"], { "f.txt": input }, ["f.tbl"], `input ${input.toString("hex")}`);
    for (const report of native.stderr.toString("utf8").split("\n").filter(Boolean)) {
      const match = /^(?:tolmsg-table: f\.txt|f\.txt:(\d+)): ./.exec(report);
      assert.ok(match && (match[1] === undefined || (Number(match[1]) >= 1 && Number(match[1]) <= lines)), report);
    }
    assert.equal(native.outputs["f.tbl"] === null, native.status !== 0);
  }
});

// ---------------------------------------------------------------------------
// The script view: search and jumps.

test("search: NFKC and case folded, with the count; #NUMBER and 0xOFFSET go to their message", async () => {
  const page = await openPage();
  await choose(page, dir("sample", "sample.z64"), dir("sample", "tol.tbl"));
  const all = messagesOf(script["sample.z64"]);
  const search = async (query) => {
    await page.$eval("#search", (input) => { input.value = ""; });
    await page.type("#search", query);
    const shown = await readPage(page);
    return {
      numbers: shown.messages.filter((message) => !message.hidden).map((message) => message.number),
      count: await page.$eval("#match-count", (count) => count.textContent),
      target: await page.$$eval("#messages > li.target", (items) => items.map((item) => Number(item.dataset.number))),
    };
  };
  const holding = (word) => all.filter((message) => message.text.includes(word)).map((message) => message.number);
  const cases = [
    { query: "ポーション", numbers: holding("ポーション") },
    { query: "ﾎﾟｰｼｮﾝ", numbers: holding("ポーション") },       // half-width katakana
    { query: "level", numbers: holding("LEVEL") },              // Latin case
    { query: "ｌｅｖｅｌ", numbers: holding("LEVEL") },              // full-width Latin
    { query: "竜", numbers: holding("竜") },
    { query: "no such words", numbers: [] },
  ];
  for (const { query, numbers } of cases) {
    assert.ok(query === "no such words" || numbers.length > 0, query);
    const found = await search(query);
    assert.deepEqual(found.numbers, numbers, query);
    assert.equal(found.count, `${numbers.length} of ${all.length} messages`, query);
  }
  const last = all[all.length - 1];
  const jumps = [
    { query: "#2", number: 2 },
    { query: `#${last.number}`, number: last.number },
    { query: "0x" + (all[2].offset + 3).toString(16), number: all[2].number }, // inside the third
    { query: "0X" + all[1].offset.toString(16).toUpperCase(), number: all[1].number },
  ];
  for (const { query, number } of jumps) {
    const found = await search(query);
    assert.deepEqual(found.target, [number], query);
    assert.equal(found.numbers.length, all.length, query); // nothing hidden
    assert.match(found.count, new RegExp(`^Message #${number} at 0x`), query);
  }
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.number), String(jumps[jumps.length - 1].number));
  for (const query of ["#9999", "0x10"]) {
    const found = await search(query);
    assert.deepEqual(found.target, [], query);
    assert.equal(found.count, `No message ${query}`, query);
  }
  const cleared = await search(" ");
  assert.equal(cleared.numbers.length, all.length);
});

// ---------------------------------------------------------------------------
// No table yet: the table found from words seen in the game.

// Waits until the page has shown the result of the last search for the table.
async function findFinished(page) {
  await page.waitForFunction(() => {
    const { started, finished } = document.getElementById("find-results").dataset;
    return started && started === finished;
  }, { timeout: 60000 });
}

test("no table yet: tolmsg-table find on the image and words seen in the game; its listing, taken as the table, gives the text",
     async () => {
  const page = await openPage();
  assert.match((await choose(page, dir("sample", "sample.z64"), null)).status, /^Now choose the char table/);
  await page.click("#find summary");
  const search = async (words) => {
    await page.$eval("#words", (input) => { input.value = ""; });
    await page.type("#words", words.join("  "));
    await page.click("#find-run");
    await findFinished(page);
    return page.evaluate(() => ({
      status: document.getElementById("find-status").textContent,
      blocks: [...document.querySelectorAll("#find-results pre")].map((block) => block.textContent),
      canUse: document.getElementById("use-found-table") !== null,
    }));
  };
  // Native find, its listing written to a file of its own.
  const find = (words) => {
    fs.rmSync(dir("sample", "native-found.txt"), { force: true });
    const run = runNativeProgram("tolmsg-table", ["find", "--listing", "native-found.txt", "--", "sample.z64", ...words],
                                 { folder: dir("sample") });
    const listed = dir("sample", "native-found.txt");
    return { ...run, listing: fs.existsSync(listed) ? fs.readFileSync(listed) : Buffer.alloc(0) };
  };

  const words = ["ようこそ", "いらっしゃい", "おおきな"];
  const report = find(words);
  assert.equal(report.status, 0);
  assert.ok(report.listing.length > 0);
  const found = await search(words);
  assert.equal(found.status, "tolmsg-table find: exit status 0.");
  assert.deepEqual(found.blocks, [report.stdout, report.stderr, report.listing].filter((bytes) => bytes.length)
    .map((bytes) => bytes.toString("utf8")));
  assert.ok(found.canUse);
  await audit(page, "the table found");
  const saved = await download(page, "download-listing");
  assert.equal(saved.name, "sample.tbl.txt");
  assert.ok(saved.bytes.equals(report.listing));

  // The listing taken as the table: the same text as the native programs give with it.
  fs.mkdirSync(dir("found"));
  fs.writeFileSync(dir("found", "sample.tbl.txt"), report.listing);
  execFileSync(path.join(NATIVE, "tolmsg-table"), ["build", "sample.tbl.txt", "tol.tbl"], { cwd: dir("found") });
  fs.copyFileSync(dir("sample", "sample.z64"), dir("found", "sample.z64"));
  const before = await startedCount(page);
  await page.click("#use-found-table");
  const shown = await settle(page, before);
  assert.equal(await page.$eval("#table", (input) => input.files[0].name), "sample.tbl.txt");
  assertScriptView(shown, nativeScript(dir("found"), "sample.z64", "json", "sample.tbl.txt"), "the found table");
  assert.equal(shown.text, runNative(dir("found"), "sample.z64").text);
  for (const word of words) assert.ok(shown.messages.some((message) => message.text.includes(word)), word);

  // Words that are nowhere: find's own reason, and no table to take.
  const none = find(["ぷぷぷ"]);
  assert.equal(none.status, 1);
  const missed = await search(["ぷぷぷ"]);
  assert.equal(missed.status, "tolmsg-table find: exit status 1.");
  assert.deepEqual(missed.blocks, [none.stdout, none.stderr].filter((bytes) => bytes.length).map((bytes) => bytes.toString("utf8")));
  assert.equal(none.listing.length, 0);
  assert.equal(missed.canUse, false);

  // Without an image, the page asks for one.
  const empty = await openPage();
  await empty.click("#find summary");
  await empty.type("#words", "ようこそ");
  await empty.click("#find-run");
  await findFinished(empty);
  assert.equal(await empty.$eval("#find-status", (status) => status.textContent), "Choose the image first.");
});

// ---------------------------------------------------------------------------
// Keyboard, screen readers, languages, phones.

// Presses Tab until the focus is on `selector`; fails if it never gets there.
async function tabTo(page, selector) {
  for (let presses = 0; presses < 40; presses++) {
    await page.keyboard.press("Tab");
    if (await page.evaluate((wanted) => document.activeElement && document.activeElement.matches(wanted), selector)) {
      const outline = await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return `${style.outlineStyle} ${style.outlineWidth}`;
      });
      assert.equal(outline, "solid 3px", `focus visible on ${selector}`);
      return;
    }
  }
  assert.fail(`Tab never reached ${selector}`);
}

test("keyboard only: choose both files, switch the view, search, download, and find the table", async () => {
  const page = await openPage();
  // What changes after a key is announced: the status, the search's count.
  assert.deepEqual(await page.$$eval("#status, #match-count, #find-status", (nodes) => nodes.map((node) => node.getAttribute("role"))),
                   ["status", "status", "status"]);
  const before = await startedCount(page);
  for (const [id, file] of [["rom", "sample.z64"], ["table", "tol.tbl"]]) {
    await tabTo(page, "#" + id);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press("Space")]);
    await chooser.accept([dir("sample", file)]);
  }
  let shown = await settle(page, before);
  assert.equal(shown.text, expected["sample.z64"].text);

  await tabTo(page, "#view-script");
  await page.keyboard.press("ArrowRight");
  assert.deepEqual(await page.evaluate(() => [document.getElementById("view-plain").checked,
                                              document.getElementById("text").hidden, document.getElementById("script-view").hidden]),
                   [true, false, true]);
  await page.keyboard.press("ArrowLeft");
  await tabTo(page, "#search");
  await page.keyboard.type("#3");
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "3");

  await page.evaluate(() => document.body.focus());
  const saved = await download(page, "download-json", async () => {
    await tabTo(page, "#download-json");
    await page.keyboard.press("Enter");
  });
  assert.ok(saved.bytes.equals(script["sample.z64"].stdout));

  // The search for the table: open its section, type the words, run it.
  await page.evaluate(() => document.body.focus());
  await tabTo(page, "#find summary");
  await page.keyboard.press("Enter");
  await tabTo(page, "#words");
  await page.keyboard.type("ようこそ いらっしゃい");
  await page.keyboard.press("Enter");
  await findFinished(page);
  const findStatus = await page.$eval("#find-status", (status) => status.textContent);
  assert.equal(findStatus, "tolmsg-table find: exit status 0.");
  const before2 = await startedCount(page);
  await tabTo(page, "#use-found-table");
  await page.keyboard.press("Enter");
  shown = await settle(page, before2);
  assert.match(shown.status, /^sample\.tbl\.txt: a listing, built into the table by tolmsg-table\./);
  assert.ok(shown.messages[0].text.includes("ようこそ"));
});

// Runs axe-core's audit on the page as it is.
async function audit(page, what) {
  const source = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  await page.evaluate(source);
  const result = await page.evaluate(async () => {
    const { violations } = await axe.run(document, { resultTypes: ["violations"] });
    return violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
  });
  assert.deepEqual(result, [], what);
}

test("axe-core finds no violations: before a dump, after one in each view, with a search typed, in both languages", async () => {
  for (const languages of [["en-US"], ["ja-JP", "ja"]]) {
    const page = await openPage({ languages });
    await audit(page, `${languages[0]}: before a dump`);
    await choose(page, dir("sample", "sample.z64"), dir("sample", "tol.tbl"));
    await audit(page, `${languages[0]}: script view`);
    await page.type("#search", "ﾎﾟｰｼｮﾝ");
    await audit(page, `${languages[0]}: a search typed`);
    await page.click("#view-plain");
    await audit(page, `${languages[0]}: plain view`);
    await page.click("#find summary");
    await audit(page, `${languages[0]}: the search for the table open`);
    await choose(page, dir("sample", "swapped.z64"), null);
    await audit(page, `${languages[0]}: a failed dump`);
  }
});

test("English and Japanese: chosen from the browser's language and switchable; <html lang> follows; the tools' output is never translated", async () => {
  const words = async (page) => page.evaluate(() => ({
    lang: document.documentElement.lang,
    choice: document.getElementById("language").value,
    heading: document.querySelector("h1").textContent,
    search: document.querySelector("label[for=search]").textContent,
    status: document.getElementById("status").textContent,
    count: document.getElementById("match-count").textContent,
    text: document.getElementById("text").textContent,
  }));
  const japanese = await openPage({ languages: ["ja-JP", "ja", "en"] });
  let shown = await words(japanese);
  assert.equal(shown.lang, "ja");
  assert.equal(shown.choice, "ja");
  assert.match(shown.heading, /トルヴェイン/);
  assert.match(shown.status, /イメージと文字テーブルを選んでください/);
  const dumped = await choose(japanese, dir("sample", "swapped.z64"), dir("sample", "tol.tbl"));
  shown = await words(japanese);
  assert.match(shown.status, /^スクリプト表示（tolmsg-script）：メッセージ \d+ 件、終了ステータス 0。\n/);
  assert.ok(shown.status.includes(lastLine(expected["swapped.z64"].text)), "tolmsg's own message, as it wrote it");
  assert.equal(dumped.text, expected["swapped.z64"].text);
  assert.match(shown.count, /件中/);

  await japanese.select("#language", "en");
  const english = await words(japanese);
  assert.equal(english.lang, "en");
  assert.match(english.heading, /Tolvane's messages/);
  assert.equal(english.search, "Search");
  assert.match(english.status, /^Script view \(tolmsg-script\): \d+ messages, exit status 0\.\n/);
  assert.ok(english.status.includes(lastLine(expected["swapped.z64"].text)));
  assert.equal(english.text, shown.text);
  assert.match(english.count, / of \d+ messages$/);

  const plain = await openPage({ languages: ["de-DE", "en"] });
  assert.equal((await words(plain)).lang, "en");
});

test("a phone's width (375 px): no sideways scrolling, the text wrapping, in both views", async () => {
  const page = await openPage({ width: 375 });
  await choose(page, dir("sample", "sample.z64"), dir("sample", "tol.tbl"));
  await page.click("#find summary");
  const overflow = () => page.evaluate(() => ({
    page: document.documentElement.scrollWidth - window.innerWidth,
    lists: [...document.querySelectorAll("#messages, #text")].filter((node) => node.offsetParent !== null)
      .map((node) => node.scrollWidth - node.clientWidth),
  }));
  const scriptView = await overflow();
  assert.equal(scriptView.page, 0);
  assert.deepEqual(scriptView.lists, [0]);
  await page.click("#view-plain");
  const plainView = await overflow();
  assert.equal(plainView.page, 0);
  assert.deepEqual(plainView.lists, [0]);
  await page.screenshot({ path: dir("phone.png"), fullPage: true });
});

// ---------------------------------------------------------------------------
// Any image size, and the benchmark workload.

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

test("images of 1 MiB and 64 MiB: the programs read only what they need (the time from the choice to the text shown, printed)", async () => {
  const sample = fs.readFileSync(dir("sample", "sample.z64"));
  fs.writeFileSync(dir("sample", "one.z64"), sample.subarray(0, MiB));
  fs.copyFileSync(dir("sample", "sample.z64"), dir("sample", "large.z64"));
  fs.truncateSync(dir("sample", "large.z64"), 64 * MiB);
  const native = runNative(dir("sample"), "large.z64");
  assert.equal(native.status, 0);
  const page = await openPage();
  const shown = await choose(page, dir("sample", "large.z64"), dir("sample", "tol.tbl"));
  assert.equal(shown.text, native.text);
  assertScriptView(shown, nativeScript(dir("sample"), "large.z64", "json"), "large.z64");
  const one = await choose(page, dir("sample", "one.z64"), null);
  assert.equal(one.text, runNative(dir("sample"), "one.z64").text);

  // Each choice differs from the one before, so that each is a change.
  const times = { "large.z64": [], "one.z64": [] };
  for (let round = 0; round < 7; round++) {
    for (const image of Object.keys(times)) {
      await choose(page, dir("sample", image), null);
      await page.waitForFunction(() => document.getElementById("timing").dataset.ms);
      times[image].push(Number((await readPage(page)).timing.ms));
    }
  }
  const [large, small] = Object.values(times).map(median);
  console.log(`# choice to text shown, median of 7: 1 MiB image ${small.toFixed(0)} ms, 64 MiB image ${large.toFixed(0)} ms ` +
              `(${(large / small).toFixed(2)} x); runs ${JSON.stringify(times)}`);
});

test("the benchmark workload: the native text and script, and the time from the choice to the text shown", async () => {
  const page = await openPage();
  const runs = [];
  for (let run = 0; run < 7; run++) {
    const started = process.hrtime.bigint();
    const shown = run === 0 ? await choose(page, dir("workload", "workload.z64"), dir("workload", "tol.tbl"))
                            : await pick(page, "table", dir("workload", "tol.tbl"));
    await page.waitForFunction(() => document.getElementById("timing").dataset.ms);
    const outside = Number(process.hrtime.bigint() - started) / 1e6;
    const timing = (await readPage(page)).timing;
    runs.push({ page: Number(timing.ms), run: Number(timing.runMs), outside, messages: shown.messages.length });
  }
  const native = expected["workload.z64"];
  assert.equal(native.status, 0);
  assert.ok((await download(page, "download-raw")).bytes.equals(native.stdout));
  const json = nativeScript(dir("workload"), "workload.z64", "json");
  assert.ok((await download(page, "download-json")).bytes.equals(json.stdout));
  assert.equal(runs[0].messages, messagesOf(json).length);
  const middle = (key) => median(runs.map((run) => run[key]));
  console.log(`# workload: ${native.stdout.length} bytes of text, ${runs[0].messages} messages; median of ${runs.length}: ` +
              `choice to text shown ${middle("page").toFixed(0)} ms (programs ${middle("run").toFixed(0)} ms); ` +
              `seen from the test ${middle("outside").toFixed(0)} ms`);
  console.log("# first run (nothing cached): " + JSON.stringify(runs[0]));
});

// ---------------------------------------------------------------------------
// The editor: messages changed in place, their room told by tolmsg-insert
// compiled to WebAssembly, kept in the browser, imported, and made into the
// patch and the image that native tolmsg-insert makes of the same edits.

const sampleMessages = () => messagesOf(script["sample.z64"]);

// Chooses an image (with the sample's table) and waits until the editor has
// read the browser's store for it.
async function chooseForEditing(page, image = "sample.z64", table = "tol.tbl") {
  const shown = await choose(page, dir("sample", image), table && dir("sample", table));
  await page.waitForFunction(() => document.getElementById("edits").dataset.identity, { timeout: 60000 });
  return shown;
}

// The room the editor shows once tolmsg-insert has answered about the text
// it holds now.
async function roomShown(page) {
  await page.waitForFunction(() => document.getElementById("editor-room").dataset.current === "true", { timeout: 30000 });
  return page.$eval("#editor-room", (room) => ({
    line: room.querySelector("p").textContent, errors: [...room.querySelectorAll("ul.errors li")].map((item) => item.textContent),
    length: Number(room.dataset.length), room: Number(room.dataset.room), fits: room.dataset.fits === "true",
  }));
}

// The warnings the editor shows beside its text, once tolmsg-insert has
// answered: each as {kind, text}, the page's label and tolmsg-insert's words.
async function warningsShown(page) {
  await roomShown(page);
  return page.$$eval("#editor-room ul.warnings li", (items) => items.map((item) => ({
    kind: item.querySelector(".kind").textContent, text: item.querySelector("span[lang='en']").textContent,
  })));
}

// Clicks message `number`'s edit button, brought into view first (an entry
// off screen is laid out only when it comes into view), and waits for the room.
async function openEditor(page, number) {
  const button = `#messages > li[data-number="${number}"] button.edit`;
  await page.$eval(button, (node) => node.scrollIntoView({ block: "center" }));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.click(button);
  await page.waitForSelector("#editor-panel:not([hidden])");
  return roomShown(page);
}

// Writes `text` over what the editor holds, as one input.
async function writeInEditor(page, text) {
  await page.$eval("#editor", (editor, text) => {
    editor.value = text;
    editor.dispatchEvent(new Event("input"));
  }, text);
  return roomShown(page);
}

const savesOf = (page) => page.$eval("#edits", (edits) => Number(edits.dataset.saves || 0));

// Does `act` (which keeps or drops edits) and waits until the edits are stored.
async function thenStored(page, act) {
  const before = await savesOf(page);
  await act();
  await page.waitForFunction((count) => Number(document.getElementById("edits").dataset.saves || 0) > count, { timeout: 30000 }, before);
}

// Opens message `number`, writes `text` and keeps it.
async function editAndKeep(page, number, text) {
  await openEditor(page, number);
  await writeInEditor(page, text);
  await thenStored(page, () => page.click("#save-edit"));
}

// The messages as the list shows them now: changed or not, fitting or not.
function listShown(page) {
  return page.$$eval("#messages > li", (items) => items.map((item) => ({
    number: Number(item.dataset.number), hidden: item.hidden, changed: item.classList.contains("changed"),
    unfit: item.classList.contains("unfit"), text: item.querySelector(".message-text").textContent,
    original: item.querySelector(".original-text") && item.querySelector(".original-text").textContent,
  })));
}

// Presses `key` with `modifiers` held ("Control", "Shift").
async function chord(page, modifiers, key) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}

// Answers the question the editor asks when it is left with text not kept,
// as a user does: "keep" (Enter: the focus is on its button, the first),
// "drop" (its button) or "stay" (Escape). Returns the question.
async function answerLeave(page, choice) {
  await page.waitForSelector("#leave-dialog[open]");
  const question = await page.$eval("#leave-text", (text) => text.textContent);
  assert.equal(await page.evaluate(() => document.activeElement.id), "leave-keep");
  if (choice === "keep") {
    await page.keyboard.press("Enter");
  } else if (choice === "drop") {
    await page.click("#leave-drop");
  } else {
    await page.keyboard.press("Escape");
  }
  await page.waitForSelector("#leave-dialog:not([open])");
  return question;
}

// The editor now: the message open in it (or null), its text, and the focus
// (an element's id, or the number of the message focused).
function editorShown(page) {
  return page.evaluate(() => {
    const panel = document.getElementById("editor-panel");
    const item = panel.closest("#messages > li");
    const focus = document.activeElement;
    return { open: panel.hidden ? null : Number(item.dataset.number), text: document.getElementById("editor").value,
             focus: focus.id || focus.dataset.number || focus.tagName };
  });
}

// What the last download said: its status, its outcome, and the messages
// written and the edits left out, each with its heading (null when hidden).
function downloadReport(page) {
  return page.evaluate(() => {
    const part = (heading, list) => {
      const title = document.getElementById(heading);
      return { heading: title.hidden ? null : title.textContent,
               lines: [...document.querySelectorAll(`#${list} li`)].map((item) => item.textContent) };
    };
    const status = document.getElementById("download-status");
    return { status: status.textContent, outcome: status.dataset.outcome,
             written: part("written-heading", "written"), left: part("left-out-heading", "left-out") };
  });
}

// Presses a download button that must make nothing: waits for what the page
// says, and checks that the browser saved no file.
async function refusedDownload(page, id) {
  const folder = fs.mkdtempSync(dir("refused-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  let began = false;
  session.on("Browser.downloadWillBegin", () => { began = true; });
  const before = await page.$eval("#download-status", (status) => Number(status.dataset.started || 0));
  await page.click("#" + id);
  await page.waitForFunction((count) => {
    const { started, finished } = document.getElementById("download-status").dataset;
    return Number(started) > count && finished === started;
  }, { timeout: 30000 }, before);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await session.detach();
  assert.equal(began, false, `#${id} began a download`);
  assert.deepEqual(fs.readdirSync(folder), [], `#${id} saved a file`);
  return downloadReport(page);
}

// The edits as the page gives them to tolmsg-insert: each message's number,
// offset, original text and new one.
function editsFile(image, edits) {
  const messages = messagesOf(script[image]);
  const list = edits.map(({ number, text }) => ({ number, offset: messages[number - 1].offset, text: messages[number - 1].text, translation: text }));
  return Buffer.from(JSON.stringify(list));
}

// Native tolmsg-insert on an image of the sample with `edits` ({number, text}).
function nativeInsert(image, edits, translation = editsFile(image, edits), name = "edits.json") {
  return runNativeProgram("tolmsg-insert", ["--output", "new.img", "--patch", "new.bps", image, name], {
    files: { [image]: fs.readFileSync(dir("sample", image)), "tol.tbl": fs.readFileSync(dir("sample", "tol.tbl")), [name]: translation },
    outputs: ["new.img", "new.bps"],
  });
}

// What native tolmsg-insert says of one message's new text: the length it
// needs and its room, or its errors without their place (and without its
// hint about moving messages by their pointers, which is the console's).
function nativeFit(number, text) {
  const run = nativeInsert("sample.z64", [{ number, text }]);
  if (run.status === 0) {
    const [, length, room] = /-> (\d+) \(room (\d+)\)/.exec(run.stdout.toString());
    return { length: Number(length), room: Number(room), errors: [] };
  }
  return { errors: run.stderr.toString().trimEnd().split("\n").filter((line) => !line.startsWith("tolmsg-insert: hint: "))
    .map((line) => line.replace(/^tolmsg-insert: edits\.json:\d+: #\d+ @0x[0-9A-F]+: /, "")) };
}

// A BPS patch applied as the format describes it: the source's and target's
// sizes, then actions (source read, target read, source copy, target copy)
// up to the three CRC-32s, each checked.
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? (crc >>> 1) ^ 0xEDB88320 : crc >>> 1;
  }
  return ~crc >>> 0;
}

function applyBps(source, patch) {
  assert.equal(patch.subarray(0, 4).toString("latin1"), "BPS1");
  let at = 4;
  const number = () => {
    let value = 0, shift = 1;
    for (;;) {
      const byte = patch[at++];
      value += (byte & 0x7F) * shift;
      if (byte & 0x80) return value;
      shift *= 128;
      value += shift;
    }
  };
  assert.equal(number(), source.length, "the patch's source size");
  const target = Buffer.alloc(number());
  const metadata = number(); // (read before `at` is added to: number() moves it)
  at += metadata;
  let out = 0, sourceAt = 0, targetAt = 0;
  const end = patch.length - 12;
  while (at < end) {
    const action = number();
    const length = (action >> 2) + 1;
    const signed = () => { const value = number(); return value & 1 ? -(value >> 1) : value >> 1; };
    switch (action & 3) {
    case 0: source.copy(target, out, out, out + length); break;
    case 1: patch.copy(target, out, at, at + length); at += length; break;
    case 2: sourceAt += signed(); source.copy(target, out, sourceAt, sourceAt + length); sourceAt += length; break;
    default: targetAt += signed(); for (let k = 0; k < length; k++) target[out + k] = target[targetAt++]; break;
    }
    out += length;
  }
  assert.equal(out, target.length, "the patch writes the whole target");
  assert.deepEqual([patch.readUInt32LE(end), patch.readUInt32LE(end + 4), patch.readUInt32LE(end + 8)],
                   [crc32(source), crc32(target), crc32(patch.subarray(0, end + 8))], "the patch's CRC-32s");
  return target;
}

test("editing: the room tolmsg-insert tells within it and past it, a character the table lacks; Keep, Cancel, Escape, Ctrl+Enter; the marks, the count, the filter", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const messages = sampleMessages();
  const first = messages[0];

  // The message's own text: its length and room, as tolmsg-script shows them.
  let room = await openEditor(page, 1);
  assert.equal(await page.evaluate(() => document.activeElement.id), "editor");
  assert.equal(await page.$eval("#editor", (editor) => editor.value), first.text);
  assert.equal(await page.$eval("#editor-original", (original) => original.textContent), first.text.replace(/\{([0-9A-F]{2})\}/g, "$1"));
  assert.equal(room.line, `${first.length} / ${first.room} bytes (the original text)`);

  // Within the room, past it, and with characters the table lacks: tolmsg-insert's numbers and words.
  const cases = [
    { text: "{05}ようこそ！\nここは光の村です。", fits: true },
    { text: first.text + "ようこそ", fits: false },
    { text: "{05}ようこそ、{11}さま！\nHello village", fits: false },
  ];
  for (const { text, fits } of cases) {
    room = await writeInEditor(page, text);
    const native = nativeFit(1, text);
    assert.equal(room.fits, fits, text);
    assert.deepEqual(room.errors, native.errors, text);
    if (native.length) {
      assert.deepEqual([room.length, room.room], [native.length, native.room], text);
      assert.equal(room.line, `${native.length} / ${native.room} bytes`, text);
    }
  }
  const over = await writeInEditor(page, first.text + "ようこそ");
  assert.equal(over.line, `${first.length + 4} / ${first.room} bytes — over its room by ${first.length + 4 - first.room} bytes`);
  assert.match((await writeInEditor(page, "Hello")).line, /^\? \/ 24 bytes: the table cannot write the text as it is$/);

  // Typed a character at a time: the room shown is the last text's.
  await writeInEditor(page, "{05}");
  await page.type("#editor", "ようこそ！");
  assert.deepEqual(await roomShown(page), { line: "7 / 24 bytes", errors: [], length: 7, room: 24, fits: true });

  // Escape and Close, with the text dropped when asked; focus goes back to the message.
  await page.keyboard.press("Escape");
  await answerLeave(page, "drop");
  assert.equal(await page.$eval("#editor-panel", (panel) => panel.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "1");
  await openEditor(page, 1);
  assert.equal(await page.$eval("#editor", (editor) => editor.value), first.text);
  await writeInEditor(page, "{05}やあ");
  await page.click("#cancel-edit");
  await answerLeave(page, "drop");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "1");
  assert.equal((await listShown(page)).some((message) => message.changed), false);
  const left = messages.reduce((sum, message) => sum + message.room - message.length, 0);
  assert.equal(await page.$eval("#changed-count", (count) => count.textContent),
               `0 of ${messages.length} messages translated. ${left} bytes left in the region.`);

  // Ctrl+Enter and Keep keep the edit; one past its room is kept too, marked.
  await openEditor(page, 1);
  await writeInEditor(page, "{05}ようこそ！\nここは光の村です。");
  await thenStored(page, async () => {
    await page.keyboard.down("Control");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Control");
  });
  assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "1");
  await editAndKeep(page, 3, messages[2].text + "ようこそようこそ");
  let shown = await listShown(page);
  assert.deepEqual(shown.filter((message) => message.changed).map(({ number, unfit }) => ({ number, unfit })),
                   [{ number: 1, unfit: false }, { number: 3, unfit: true }]);
  assert.equal(shown[0].text, "05ようこそ！\nここは光の村です。");
  assert.equal(shown[0].original, "Original: " + first.text.replace(/\{([0-9A-F]{2})\}/g, "$1"));
  assert.match(await page.$eval("#messages > li[data-number='3'] .edit-state", (state) => state.textContent),
               new RegExp(`^changed: over its room \\(${messages[2].length + 8} / ${messages[2].room} bytes\\), left out of the patch$`));
  const fitted = nativeFit(1, "{05}ようこそ！\nここは光の村です。");
  assert.equal(await page.$eval("#changed-count", (count) => count.textContent),
               `2 of ${messages.length} messages translated. 1 of them does not fit or cannot be written. ` +
               `${left - (first.room - first.length) + (fitted.room - fitted.length)} bytes left in the region.`);

  // The README's picture: the progress line and the filter above, and a
  // message being edited below a changed one, its text warned of a code dropped.
  await page.setViewport({ width: 860, height: 1200 }); // the list as tall as the picture
  await openEditor(page, 2);
  await writeInEditor(page, messages[1].text.replace("{05}", "").replace(/。/, "！"));
  assert.deepEqual(await warningsShown(page), [{ kind: "Codes:", text: "{05} dropped" }]);
  const clip = await page.evaluate(() => {
    const top = document.getElementById("changed-count").closest(".edit-tools").getBoundingClientRect().top + window.scrollY;
    const bottom = document.getElementById("editor-panel").getBoundingClientRect().bottom + window.scrollY;
    return { x: 0, y: top - 8, width: document.documentElement.clientWidth, height: bottom - top + 16 };
  });
  await page.screenshot({ path: dir("editor.png"), clip, captureBeyondViewport: true });
  await page.setViewport({ width: 860, height: 620 });
  await page.keyboard.press("Escape");
  await answerLeave(page, "drop");

  // Editing back to the message's own text removes the edit.
  await editAndKeep(page, 3, messages[2].text);
  assert.match(await page.$eval("#changed-count", (count) => count.textContent), /^1 of 6 messages translated\. \d+ bytes left/);

  // The filter shows the changed messages only, and the search finds the new text.
  await page.click("#changed-only");
  shown = await listShown(page);
  assert.deepEqual(shown.filter((message) => !message.hidden).map((message) => message.number), [1]);
  await page.click("#show-all");
  await page.type("#search", "ようこそ！");
  shown = await listShown(page);
  assert.deepEqual(shown.filter((message) => !message.hidden).map((message) => message.number), [1]);
});

test("kept in the browser: a reload and the same image offer the edits back; another image does not; discarding asks first; a storage failure is said", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const messages = sampleMessages();
  await editAndKeep(page, 2, "{05}王さま！");
  await editAndKeep(page, 5, "{05}LEVEL{AC}4");
  assert.equal(await page.$eval("#storage-status", (status) => status.textContent), "2 edits kept in this browser.");

  await page.reload();
  await chooseForEditing(page);
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), false);
  assert.match(await page.$eval("#restore-text", (text) => text.textContent), /^2 edits of this image and table, kept in this browser on /);
  assert.equal((await listShown(page)).some((message) => message.changed), false);
  await page.click("#restore-edits");
  await page.waitForFunction(() => document.getElementById("changed-count").dataset.count === "2");
  const shown = await listShown(page);
  assert.deepEqual(shown.filter((message) => message.changed).map(({ number, text }) => ({ number, text })),
                   [{ number: 2, text: "05王さま！" }, { number: 5, text: "05LEVELAC4" }]);
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), true);

  // Another image (the same messages, byte-swapped): nothing offered; the
  // same image with its table as a listing (the same table): offered.
  await chooseForEditing(page, "swapped.z64", null);
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), true);
  await chooseForEditing(page, "sample.z64", "listing.txt");
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), false, "a listing builds the same table");

  // Discarding asks; dismissed, nothing goes; accepted, the edits go from the page and the store.
  await page.click("#restore-edits");
  await page.waitForFunction(() => document.getElementById("changed-count").dataset.count === "2");
  const answers = [false, true];
  const asked = [];
  const onDialog = async (dialog) => {
    asked.push(dialog.message());
    await (answers.shift() ? dialog.accept() : dialog.dismiss());
  };
  page.on("dialog", onDialog);
  await page.click("#discard-edits");
  assert.equal(await page.$eval("#changed-count", (count) => count.dataset.count), "2");
  await page.click("#discard-edits");
  await page.waitForFunction(() => document.getElementById("changed-count").dataset.count === "0");
  page.off("dialog", onDialog);
  assert.deepEqual(asked, Array(2).fill("Discard all 2 edits of this image? They cannot be brought back."));
  assert.equal(await page.$eval("#storage-status", (status) => status.textContent), "2 edits discarded.");
  await page.reload();
  await chooseForEditing(page);
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), true);
  assert.equal(messages.length, (await listShown(page)).length);

  // No IndexedDB to be had: said on the page, and the PO download still there.
  const failing = await openPage({ beforeLoad: () => {
    IDBFactory.prototype.open = function () { throw new DOMException("storage is off in this window", "SecurityError"); };
  } });
  await chooseForEditing(failing);
  const status = () => failing.$eval("#storage-status", (node) => ({ text: node.textContent, failed: node.classList.contains("failed") }));
  assert.deepEqual(await status(), { failed: true, text: "Edits cannot be kept in this browser (SecurityError: storage is off in this window). Download the translation as PO to keep your work." });
  await openEditor(failing, 2);
  await writeInEditor(failing, "{05}王さま！");
  await thenStored(failing, () => failing.click("#save-edit"));
  assert.equal((await status()).failed, true);
  const po = await download(failing, "download-translation-po");
  assert.equal(po.name, "sample.translation.po");
  assert.match(po.bytes.toString(), /msgstr "\{05\}王さま！"/);
});

// Imports a file through #import-translation and waits for what it says.
async function importFile(page, file, { drop: dropped = false } = {}) {
  const before = await page.$eval("#import-status", (status) => Number(status.dataset.started || 0));
  if (dropped) {
    await page.$eval('[data-drop="translation"]', (node) => node.scrollIntoView({ block: "center" }));
    const field = await (await page.$('[data-drop="translation"]')).boundingBox();
    await drop(page, [file], field.x + 10, field.y + 10);
  } else {
    await (await page.$("#import-translation")).uploadFile(file);
  }
  await page.waitForFunction((count) => {
    const { started, finished } = document.getElementById("import-status").dataset;
    return Number(started) > count && started === finished;
  }, { timeout: 30000 }, before);
  return page.evaluate(() => ({
    status: document.getElementById("import-status").textContent,
    errors: [...document.querySelectorAll("#import-errors li")].map((item) => item.textContent),
  }));
}

test("importing: a PO made with msginit and msgfilter, a CSV with an error on its line (dropped), a JSON; replacing edits asks first", async () => {
  const folder = fs.mkdtempSync(dir("import-"));
  const sample = sampleMessages();
  const run = (program, ...args) => execFileSync(program, args, { cwd: folder });
  fs.writeFileSync(path.join(folder, "tolvane.pot"), nativeScript(dir("sample"), "sample.z64", "po").stdout);
  run("msginit", "--no-translator", "--locale=en_US.UTF-8", "-i", "tolvane.pot", "-o", "en.po");
  run("msgfilter", "-i", "en.po", "-o", "translated.po", "sed", "-e", "s/ようこそ/やあ/", "-e", "s/光の村/ひかりむら/");
  const translated = sample.map((message) => message.text.replace("ようこそ", "やあ").replace("光の村", "ひかりむら"));
  const changed = sample.filter((message, k) => translated[k] !== message.text).map((message) => message.number);
  assert.ok(changed.length > 0);

  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  let said = await importFile(page, path.join(folder, "translated.po"));
  assert.deepEqual(said, { status: `translated.po: ${changed.length} ${changed.length === 1 ? "message" : "messages"} taken as edits.`, errors: [] });
  let shown = await listShown(page);
  assert.deepEqual(shown.filter((message) => message.changed).map((message) => message.number), changed);
  for (const number of changed) assert.equal(shown[number - 1].text, translated[number - 1].replace(/\{([0-9A-F]{2})\}/g, "$1"));

  // A CSV as a team's script writes it, with a line tolmsg-insert refuses: the
  // error with its line, as native tolmsg-insert reports it; the other lines taken.
  const rows = ["number,offset,text,translation", ...sample.map((message) => [message.number, "0x" + message.offset.toString(16),
    `"${message.text.replace(/"/g, '""')}"`, message.number === 5 ? '"{05}LEVEL{AC}9\nHP{AC}99"' : ""].join(","))];
  rows.splice(3, 0, "x,0xFB5C54,,{05}か");
  fs.writeFileSync(path.join(folder, "team.csv"), rows.join("\r\n") + "\r\n");
  const native = nativeInsert("sample.z64", [], fs.readFileSync(path.join(folder, "team.csv")), "team.csv");
  assert.equal(native.status, 1);
  const nativeErrors = native.stderr.toString().trimEnd().split("\n").map((line) => line.replace(/^tolmsg-insert: team\.csv:(\d+): /, "team.csv, line $1: "));
  said = await importFile(page, path.join(folder, "team.csv"), { drop: true });
  assert.deepEqual(said, { status: "team.csv: 1 message taken as edits; 1 error, below.", errors: nativeErrors });
  const csvText = fs.readFileSync(path.join(folder, "team.csv"), "utf8");
  const badLine = csvText.slice(0, csvText.indexOf("x,0xFB5C54")).split("\n").length;
  assert.match(nativeErrors[0], new RegExp(`^team\\.csv, line ${badLine}: the number 'x'`));
  shown = await listShown(page);
  assert.equal(shown[4].text, "05LEVELAC9\nHPAC99");
  assert.equal(await page.$eval("#changed-count", (count) => count.dataset.count), String(changed.length + 1));

  // A JSON that would replace an edit: asked first; dismissed, nothing changes.
  const replacing = path.join(folder, "replace.json");
  fs.writeFileSync(replacing, editsFile("sample.z64", [{ number: 1, text: "{05}ハロー" }, { number: 2, text: "{05}王さま" }]));
  const answers = [false, true];
  const asked = [];
  const onDialog = async (dialog) => {
    asked.push(dialog.message());
    await (answers.shift() ? dialog.accept() : dialog.dismiss());
  };
  page.on("dialog", onDialog);
  said = await importFile(page, replacing);
  assert.equal(said.status, "replace.json: not imported; your edits are as they were.");
  assert.equal((await listShown(page))[1].changed, false);
  said = await importFile(page, replacing);
  page.off("dialog", onDialog);
  assert.deepEqual(asked, Array(2).fill("replace.json replaces 1 of your edits. Import it?"));
  assert.equal(said.status, "replace.json: 2 messages taken as edits.");
  shown = await listShown(page);
  assert.deepEqual([shown[0].text, shown[1].text], ["05ハロー", "05王さま"]);
  await audit(page, "an import's errors shown, messages changed");
});

test("downloads: the BPS patch (applied by the tests' applier) and the patched image are native tolmsg-insert's for the same edits, in the image's byte order; the PO passes msgfmt --check and inserts back", async () => {
  const page = await openPage();
  await freshStore(page);
  for (const image of ["sample.z64", "swapped.z64"]) {
    await chooseForEditing(page, image);
    const messages = messagesOf(script[image]);
    const fitting = [{ number: 1, text: "{05}やあ、{11}さま！\nここは光の村です。" }, { number: 4, text: "{05}むかしむかし。" }];
    const unfit = [{ number: 3, text: messages[2].text + "ようこそようこそ" }, { number: 6, text: "{05}Hello" }];
    for (const { number, text } of [...fitting, ...unfit]) await editAndKeep(page, number, text);

    const native = nativeInsert(image, fitting);
    assert.equal(native.status, 0, native.stderr.toString());
    const bps = await download(page, "download-bps");
    assert.equal(bps.name, `${image.replace(/\.z64$/, "")}.bps`);
    assert.ok(bps.bytes.equals(native.outputs["new.bps"]), `${image}: the patch`);
    const original = fs.readFileSync(dir("sample", image));
    assert.ok(applyBps(original, bps.bytes).equals(native.outputs["new.img"]), `${image}: the patch applied`);
    const made = await download(page, "download-image");
    assert.equal(made.name, image.replace(/\.z64$/, ".translated.z64"));
    assert.ok(made.bytes.equals(native.outputs["new.img"]), `${image}: the image`);
    assert.ok(!made.bytes.equals(original));
    // The report: the messages written (tolmsg-insert's own lines) and the
    // edits left out, each under its own heading.
    const nativeLines = native.stdout.toString().trimEnd().split("\n");
    assert.deepEqual(await downloadReport(page), {
      status: `tolmsg-insert: exit status 0.\n${made.name} saved.\n${nativeLines.filter((line) => !line.startsWith("#")).join("\n")}`,
      outcome: "saved",
      written: { heading: "2 messages written:", lines: nativeLines.filter((line) => line.startsWith("#")) },
      left: { heading: "2 edits left out:",
              lines: [`#3: over its room (${messages[2].length + 8} / ${messages[2].room} bytes), left out of the patch`,
                      "#6: the table cannot write it, left out of the patch"] },
    });

    // The translation as PO, CSV and JSON holds every kept edit; msgfmt --check takes the PO.
    const po = await download(page, "download-translation-po");
    fs.writeFileSync(dir("sample", "page.po"), po.bytes);
    execFileSync("msgfmt", ["--check", "-o", "/dev/null", dir("sample", "page.po")]);
    const json = JSON.parse((await download(page, "download-translation-json")).bytes.toString());
    const want = new Map([...fitting, ...unfit].map(({ number, text }) => [number, text]));
    assert.deepEqual(json.messages.map((message) => message.translation), messages.map((message) => want.get(message.number) || ""));
    const csv = (await download(page, "download-translation-csv")).bytes.toString();
    assert.ok(csv.startsWith("\uFEFFnumber,offset,length,complete,text,room,translation\r\n"));

    // Without the edits that do not fit, the PO inserts back to the patched image.
    for (const { number } of unfit) await editAndKeep(page, number, messages[number - 1].text);
    const back = nativeInsert(image, [], (await download(page, "download-translation-po")).bytes, "page.po");
    assert.equal(back.status, 0, back.stderr.toString());
    assert.ok(back.outputs["new.img"].equals(native.outputs["new.img"]), `${image}: the PO inserted back`);
  }
});

// Empties the browser's store of edits, so that a test starts with none.
async function freshStore(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase("tolmsg-edits");
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  }));
}

test("the editor by keyboard alone, in English and Japanese, with no violations axe-core finds, and at a phone's width", async () => {
  for (const [languages, words] of [[["en-US"], { heading: "Editing message #1", room: "22 / 24 bytes (the original text)", count: /^1 of 6 messages translated\. \d+ bytes left in the region\.$/ }],
                                    [["ja-JP", "ja"], { heading: "メッセージ #1 を編集中", room: "22 / 24 バイト（元のテキスト）", count: /^翻訳済み：6 件中 1 件。領域の残り：\d+ バイト。$/ }]]) {
    const page = await openPage({ languages });
    await freshStore(page);
    await chooseForEditing(page);
    await page.evaluate(() => document.body.focus());
    await tabTo(page, '#messages button.edit[data-number="1"]');
    await page.keyboard.press("Enter");
    assert.deepEqual(await roomShown(page), { line: words.room, errors: [], length: 22, room: 24, fits: true });
    assert.equal(await page.evaluate(() => document.activeElement.id), "editor");
    assert.equal(await page.$eval("#editor-heading", (heading) => heading.textContent), words.heading);
    await audit(page, `${languages[0]}: the editor open`);
    await page.keyboard.press("End");
    await page.keyboard.type("よ");
    await roomShown(page);
    await thenStored(page, async () => {
      await page.keyboard.down("Control");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Control");
    });
    assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "1");
    assert.match(await page.$eval("#changed-count", (count) => count.textContent), words.count);
    // Enter on the focused message opens it again; Escape closes it.
    await page.keyboard.press("Enter");
    await roomShown(page);
    assert.match(await page.$eval("#editor", (editor) => editor.value), /よ$/);
    await page.keyboard.press("Escape");
    assert.equal(await page.evaluate(() => document.activeElement.dataset.number), "1");
    await audit(page, `${languages[0]}: a message changed`);
    // The filter and a download by keyboard.
    await page.evaluate(() => document.body.focus());
    await tabTo(page, "#show-all");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement.id), "changed-only");
    assert.equal((await listShown(page)).filter((message) => !message.hidden).length, 1);
    const saved = await download(page, "download-bps", async () => {
      await page.evaluate(() => document.body.focus());
      await tabTo(page, "#download-bps");
      await page.keyboard.press("Enter");
    });
    assert.ok(saved.bytes.equals(nativeInsert("sample.z64", [{ number: 1, text: sampleMessages()[0].text + "よ" }]).outputs["new.bps"]));
  }

  // A phone's width: the editor open on the longest message, the marks and an import's errors.
  const phone = await openPage({ width: 375 });
  await chooseForEditing(phone);
  await editAndKeep(phone, 2, "{05}王さまが、あなたをおまちです。\nとても長い長いお話になります。" + "ようこそ".repeat(10));
  fs.writeFileSync(dir("sample", "phone.csv"), "number,offset,translation\nx,0xFB5C54,{05}か\n");
  await importFile(phone, dir("sample", "phone.csv"));
  await openEditor(phone, 4);
  const overflow = await phone.evaluate(() => ({
    page: document.documentElement.scrollWidth - window.innerWidth,
    list: document.getElementById("messages").scrollWidth - document.getElementById("messages").clientWidth,
    editor: document.getElementById("editor").getBoundingClientRect().right <= window.innerWidth,
  }));
  assert.deepEqual(overflow, { page: 0, list: 0, editor: true });
  await audit(phone, "a phone's width, the editor open");
  await phone.screenshot({ path: dir("phone-editor.png"), fullPage: true });
});

// ---------------------------------------------------------------------------
// The editor as a translator uses it: downloads that never report a patch of
// no change, leaving an edit, the box, the progress, the filter, going on to
// the next message, and the search's Enter.

test("downloads: with kept edits not yet restored, or none that can be written, nothing is made and the page says why; restored, they are used", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const messages = sampleMessages();
  const none = { heading: null, lines: [] };
  // No edit: no patch of no change, no image.
  for (const id of ["download-bps", "download-image"]) {
    assert.deepEqual(await refusedDownload(page, id), {
      status: "No message is changed: there is nothing to write, and nothing was downloaded.", outcome: "refused", written: none, left: none,
    });
  }
  // Only an edit that does not fit: listed under its heading, nothing made.
  await editAndKeep(page, 3, messages[2].text + "ようこそようこそ");
  assert.deepEqual(await refusedDownload(page, "download-bps"), {
    status: "None of the 1 edit can be written (see below): nothing was downloaded.", outcome: "refused", written: none,
    left: { heading: "1 edit left out:", lines: [`#3: over its room (${messages[2].length + 8} / ${messages[2].room} bytes), left out of the patch`] },
  });
  await editAndKeep(page, 3, messages[2].text);
  await editAndKeep(page, 2, "{05}王さま！");

  // After a reload, before "Restore them": every download says so and makes nothing.
  await page.reload();
  await chooseForEditing(page);
  assert.equal(await page.$eval("#restore-offer", (offer) => offer.hidden), false);
  for (const id of ["download-bps", "download-image", "download-translation-po"]) {
    assert.deepEqual(await refusedDownload(page, id), {
      status: "1 edit kept in this browser is not restored yet: choose “Restore them” (or discard them) first. Nothing was downloaded.",
      outcome: "refused", written: none, left: none,
    });
  }
  // Restored: the patch holds them, as native tolmsg-insert writes it.
  await page.click("#restore-edits");
  await page.waitForFunction(() => document.getElementById("changed-count").dataset.count === "1");
  const bps = await download(page, "download-bps");
  assert.ok(bps.bytes.equals(nativeInsert("sample.z64", [{ number: 2, text: "{05}王さま！" }]).outputs["new.bps"]));
  assert.equal((await downloadReport(page)).outcome, "saved");
});

test("leaving the editor with text not kept asks the same way from another message's Edit, Escape and Close: keep, drop, or stay", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const shownText = (text) => text.replace(/\{([0-9A-F]{2})\}/g, "$1");
  const ways = {
    "another Edit": () => page.click('#messages > li[data-number="2"] button.edit'),
    "Escape": () => page.keyboard.press("Escape"),
    "Close": () => page.click("#cancel-edit"),
  };
  let kept = sampleMessages()[0].text;
  let written = 0;
  for (const [way, leave] of Object.entries(ways)) {
    for (const choice of ["keep", "drop", "stay"]) {
      const what = `${way}, ${choice}`;
      const text = `{05}やあ${"あ".repeat(++written)}`;
      await openEditor(page, 1);
      assert.equal((await editorShown(page)).text, kept, what);
      await writeInEditor(page, text);
      let question;
      const act = async () => {
        await leave();
        question = await answerLeave(page, choice);
      };
      await (choice === "keep" ? thenStored(page, act) : act());
      assert.equal(question, "Message #1 has text that is not kept. Keep it, drop it, or go on editing?", what);
      if (choice === "keep") kept = text;
      const shown = await editorShown(page);
      if (choice === "stay") {
        assert.deepEqual(shown, { open: 1, text, focus: "editor" }, what);
        // Back to the text it opened with, the editor closes without asking.
        await writeInEditor(page, kept);
        await page.keyboard.press("Escape");
        assert.equal((await editorShown(page)).open, null, what);
      } else if (way === "another Edit") {
        assert.deepEqual({ open: shown.open, focus: shown.focus }, { open: 2, focus: "editor" }, what);
        await roomShown(page);
        await page.keyboard.press("Escape"); // nothing written: no question
        assert.deepEqual(await editorShown(page), { open: null, text: sampleMessages()[1].text, focus: "2" }, what);
      } else {
        assert.deepEqual({ open: shown.open, focus: shown.focus }, { open: null, focus: "1" }, what);
      }
      assert.equal(await page.$("#leave-dialog[open]"), null, what);
      assert.equal((await listShown(page))[0].text, shownText(kept), what);
    }
  }
  assert.equal(await page.$eval("#changed-count", (count) => count.dataset.count), "1");
});

test("the editor's box grows with its text, no line scrolled out of sight, and the original is shown once", async () => {
  for (const width of [860, 375]) {
    const page = await openPage({ width });
    await freshStore(page);
    await chooseForEditing(page);
    const messages = sampleMessages();
    await editAndKeep(page, 4, messages[3].text.replace("それが、勇者のはじまりでした。", "おわり。"));
    const seen = (number) => page.evaluate((number) => {
      const editor = document.getElementById("editor");
      const item = document.querySelector(`#messages > li[data-number="${number}"]`);
      const texts = [...item.querySelectorAll(".message-text, .original-text, #editor-original")];
      return { scrolledAway: editor.scrollHeight - editor.clientHeight, top: editor.scrollTop, height: editor.clientHeight,
               texts: texts.filter((node) => node.getClientRects().length > 0).map((node) => node.id || node.className) };
    }, number);
    for (const number of [4, 2]) { // changed, and not
      await openEditor(page, number);
      const { height, ...first } = await seen(number);
      assert.deepEqual(first, { scrolledAway: 0, top: 0, texts: ["editor-original"] }, `#${number}`);
      // Typed longer, line by line: the box grows.
      await chord(page, ["Control"], "End");
      await page.keyboard.type("\nいち\nに\nさん\nし");
      const longer = await seen(number);
      assert.equal(longer.scrolledAway, 0, `#${number}, typed`);
      assert.ok(longer.height > height, `#${number}: ${longer.height} > ${height}`);
      await page.keyboard.press("Escape");
      await answerLeave(page, "drop");
      // The editor closes once the answer is taken: wait for it, as a busy machine may take a moment.
      await page.waitForFunction(() => document.getElementById("editor-original").getClientRects().length === 0);
      assert.deepEqual((await seen(number)).texts, number === 4 ? ["message-text", "original-text"] : ["message-text"]);
    }
  }
});

test("the progress line, the filter (untranslated, changed, over their room), keep-and-next (Ctrl+Shift+Enter, its button), Enter in the search", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const messages = sampleMessages();
  const progress = () => page.$eval("#changed-count", (line) => ({ text: line.textContent, ...line.dataset }));
  const free = messages.reduce((sum, message) => sum + message.room - message.length, 0);
  assert.deepEqual(await progress(), { text: `0 of 6 messages translated. ${free} bytes left in the region.`,
                                       count: "0", total: "6", unfit: "0", left: String(free) });

  // With #2 translated (over its room): Ctrl+Shift+Enter keeps #1 and opens
  // the next untranslated message, #3; "Keep and next", with #3 as it was, opens #4.
  await editAndKeep(page, 2, messages[1].text + "ようこそ");
  const one = "{05}やあ、{11}さま！";
  await openEditor(page, 1);
  await writeInEditor(page, one);
  await thenStored(page, () => chord(page, ["Control", "Shift"], "Enter"));
  await roomShown(page);
  assert.deepEqual(await editorShown(page), { open: 3, text: messages[2].text, focus: "editor" });
  await thenStored(page, () => page.click("#save-next-edit"));
  await roomShown(page);
  assert.deepEqual(await editorShown(page), { open: 4, text: messages[3].text, focus: "editor" });
  await page.keyboard.press("Escape");

  const fitted = nativeFit(1, one);
  const left = free - (messages[0].room - messages[0].length) + (fitted.room - fitted.length);
  assert.deepEqual(await progress(), {
    text: `2 of 6 messages translated. 1 of them does not fit or cannot be written. ${left} bytes left in the region.`,
    count: "2", total: "6", unfit: "1", left: String(left),
  });

  // The filter.
  const shownNumbers = async () => (await listShown(page)).filter((message) => !message.hidden).map((message) => message.number);
  for (const [id, numbers] of [["show-untranslated", [3, 4, 5, 6]], ["changed-only", [1, 2]], ["show-unfit", [2]], ["show-all", [1, 2, 3, 4, 5, 6]]]) {
    await page.click("#" + id);
    assert.deepEqual(await shownNumbers(), numbers, id);
  }

  // Enter in the search goes to the first match; Enter there opens it.
  await page.type("#search", "王");
  assert.deepEqual(await shownNumbers(), [2, 4]);
  await page.keyboard.press("Enter");
  assert.equal((await editorShown(page)).focus, "2");
  await page.keyboard.press("Enter");
  assert.equal((await editorShown(page)).open, 2);
  await page.keyboard.press("Escape");
  // With the filter: the first message both show.
  await page.click("#show-untranslated");
  await page.focus("#search");
  await page.keyboard.press("Enter");
  assert.equal((await editorShown(page)).focus, "4");
  // No match: the focus stays in the search.
  await page.click("#search", { clickCount: 3 });
  await page.keyboard.type("竜王");
  await page.keyboard.press("Enter");
  assert.equal((await editorShown(page)).focus, "search");

  // Keep-and-next with nothing untranslated left in view: kept, the editor
  // closed, the line says so, and the focus goes to the list.
  await page.click("#search", { clickCount: 3 });
  await page.keyboard.type("竜");
  assert.deepEqual(await shownNumbers(), [4]);
  await openEditor(page, 4);
  await writeInEditor(page, messages[3].text.replace("おおきな", ""));
  await thenStored(page, () => chord(page, ["Control", "Shift"], "Enter"));
  await page.waitForFunction(() => document.getElementById("changed-count").textContent.endsWith("Every message shown is translated."));
  assert.deepEqual(await editorShown(page), { open: null, text: messages[3].text.replace("おおきな", ""), focus: "messages" });
  assert.deepEqual(await shownNumbers(), []);
});

test("the translator's tools by keyboard alone, in English and Japanese, with no violations axe-core finds, and at a phone's width", async () => {
  const words = {
    "en-US": { leave: "Message #2 has text that is not kept. Keep it, drop it, or go on editing?", written: "1 message written:",
               left: "1 edit left out:", progress: /^2 of 6 messages translated\. 1 of them does not fit or cannot be written\. \d+ bytes left in the region\.$/ },
    "ja-JP": { leave: "メッセージ #2 に確定していないテキストがあります。確定しますか、破棄しますか、それとも編集を続けますか？",
               written: "書き込んだメッセージ 1 件：", left: "入らなかった編集 1 件：",
               progress: /^翻訳済み：6 件中 2 件。うち 1 件は収まらないか書けません。領域の残り：\d+ バイト。$/ },
  };
  for (const [languages, width] of [[["en-US"], 860], [["ja-JP", "ja"], 860], [["en-US"], 375]]) {
    const said = words[languages[0]];
    const what = `${languages[0]} at ${width} px`;
    const page = await openPage({ languages, width });
    await freshStore(page);
    await chooseForEditing(page);
    const messages = sampleMessages();
    // The search's Enter, then Enter on the message opens it.
    await page.evaluate(() => document.body.focus());
    await tabTo(page, "#search");
    await page.keyboard.type("さま"); // #1 and #2
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await roomShown(page);
    assert.equal((await editorShown(page)).open, 1, what);
    // Written, kept and on to #2 by keys.
    await page.keyboard.press("End");
    await page.keyboard.type("よ");
    await roomShown(page);
    await thenStored(page, () => chord(page, ["Control", "Shift"], "Enter"));
    await roomShown(page);
    assert.deepEqual(await editorShown(page), { open: 2, text: messages[1].text, focus: "editor" }, what);
    // Escape with text not kept: the question, by keys: stay, then keep.
    await page.keyboard.type("ようこそようこそ");
    await roomShown(page);
    await page.keyboard.press("Escape");
    await page.waitForSelector("#leave-dialog[open]");
    assert.equal(await page.$eval("#leave-text", (text) => text.textContent), said.leave, what);
    await audit(page, `${what}: the question`);
    if (width === 375) {
      assert.ok(await page.$eval("#leave-dialog", (dialog) => dialog.getBoundingClientRect().right <= window.innerWidth), what);
    }
    await page.keyboard.press("Escape");
    assert.equal((await editorShown(page)).focus, "editor", what);
    await page.keyboard.press("Escape");
    await page.waitForSelector("#leave-dialog[open]");
    await thenStored(page, () => page.keyboard.press("Enter"));
    assert.deepEqual(await editorShown(page), { open: null, text: messages[1].text + "ようこそようこそ", focus: "2" }, what);
    assert.match(await page.$eval("#changed-count", (line) => line.textContent), said.progress, what);

    // The filter, then the patch by keys: its report under two headings.
    await page.$eval("#search", (search) => { search.value = ""; search.dispatchEvent(new Event("input")); });
    await page.evaluate(() => document.body.focus());
    await tabTo(page, "#show-all");
    for (let presses = 0; presses < 3; presses++) await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement.id), "show-unfit", what);
    assert.deepEqual((await listShown(page)).filter((message) => !message.hidden).map((message) => message.number), [2], what);
    await download(page, "download-bps", async () => {
      await page.evaluate(() => document.body.focus());
      await tabTo(page, "#download-bps");
      await page.keyboard.press("Enter");
    });
    const report = await downloadReport(page);
    assert.deepEqual([report.written.heading, report.left.heading], [said.written, said.left], what);
    await audit(page, `${what}: the report, the filter`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0, what);
    if (width === 375) await page.screenshot({ path: dir("phone-tools.png"), fullPage: true });
  }
});

// ---------------------------------------------------------------------------
// The checks beside the message being edited: tolmsg-insert's warnings of
// the game's codes and of lines past the game's window, whose size is a
// setting kept in the browser; its errors' hints; and the room counted with
// the fewest codes that a table's two-letter entries give.

// Native tolmsg-insert --check on the sample with message `number` given
// `text` and the table `table`: its warnings, without their place, and the
// length the text needs.
function nativeCheck(number, text, options = [], table = "tol.tbl") {
  const run = runNativeProgram("tolmsg-insert", ["--check", ...options, "sample.z64", "edits.json"], {
    files: { "sample.z64": fs.readFileSync(dir("sample", "sample.z64")), "tol.tbl": fs.readFileSync(dir("sample", table)),
             "edits.json": editsFile("sample.z64", [{ number, text }]) },
  });
  const report = run.stdout.toString();
  return {
    warnings: report.split("\n").filter((line) => line.includes(": warning: "))
      .map((line) => line.replace(/^edits\.json:\d+: warning: #\d+ @0x[0-9A-F]+: /, "")),
    length: Number((/-> (\d+) \(room/.exec(report) || [])[1]),
  };
}

// Types `value` over a field of the game's window and leaves it by Tab, as
// a user does; waits until the setting is kept (unless it is refused).
async function setWindow(page, field, value, { refused = false } = {}) {
  const before = await page.$eval("#window-setting", (fieldset) => Number(fieldset.dataset.saves || 0));
  await page.$eval(`#${field}`, (input) => { input.focus(); input.select(); });
  if (value === "") {
    await page.keyboard.press("Backspace");
  } else {
    await page.keyboard.type(value);
  }
  await page.keyboard.press("Tab");
  if (refused) return;
  await page.waitForFunction((count) => Number(document.getElementById("window-setting").dataset.saves || 0) > count,
                             { timeout: 30000 }, before);
}

const windowShown = (page) => page.evaluate(() => ({
  width: document.getElementById("max-width").value, lines: document.getElementById("max-lines").value,
  status: document.getElementById("window-status").textContent,
}));

test("the checks beside the message: codes dropped, added or reordered and lines past the window (its size kept in the browser) warned of; errors' hints; two letters on one code counted as one", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const first = sampleMessages()[0];
  assert.deepEqual([...first.text.matchAll(/\{(05|11)\}/g)].map((match) => match[1]), ["05", "11"], "the sample's #1 holds {05} then {11}");
  assert.deepEqual(await windowShown(page), { width: "", lines: "", status: "" });

  // Each case under no limits, then under a window of 8 glyphs and 1 line:
  // the warnings are native tolmsg-insert --check's, each labelled.
  const cases = [
    { what: "the original", text: first.text },
    { what: "a code dropped", text: first.text.replace("{11}", "") },
    { what: "a code added", text: first.text + "{12}" },
    { what: "codes reordered", text: first.text.replace("{05}", "<").replace("{11}", "{05}").replace("<", "{11}") },
    { what: "short lines", text: "{05}ようこそ、{11}さま！" },
  ];
  const label = (text) => ({ kind: /^(line|box) \d+ /.test(text) ? "Window:" : "Codes:", text });
  await openEditor(page, 1);
  for (const options of [[], ["--max-width", "8", "--max-lines", "1"]]) {
    if (options.length) {
      await setWindow(page, "max-width", "8");
      await setWindow(page, "max-lines", "1");
      await page.focus("#editor");
    }
    for (const { what, text } of cases) {
      await writeInEditor(page, text);
      const native = nativeCheck(1, text, options);
      assert.deepEqual(await warningsShown(page), native.warnings.map(label), `${what} ${options.join(" ")}`);
    }
  }
  assert.deepEqual(nativeCheck(1, cases[1].text, ["--max-width", "8", "--max-lines", "1"]).warnings,
                   ["{11} dropped", "line 2 is 9 glyphs wide, more than 8", "box 1 has 2 lines, more than 1"]);

  // Shown in both languages, with nothing axe-core finds, and within a phone's width.
  await writeInEditor(page, cases[1].text);
  await audit(page, "the warnings shown");
  await page.select("#language", "ja");
  assert.deepEqual((await warningsShown(page)).map((warning) => warning.kind), ["コード：", "ウィンドウ：", "ウィンドウ："]);
  await audit(page, "the warnings shown in Japanese");
  await page.setViewport({ width: 375, height: 620 });
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0);
  await page.select("#language", "en");
  await page.setViewport({ width: 860, height: 620 });

  // A limit that is no whole number from 1 is put back and said.
  await setWindow(page, "max-width", "0", { refused: true });
  assert.deepEqual(await windowShown(page), { width: "8", lines: "1",
    status: "A line's glyphs and a box's lines are whole numbers from 1 (or empty, for no limit): the one typed is put back as it was." });

  // Kept across a reload: the fields, and the warnings of the next text.
  await page.focus("#editor");
  await page.keyboard.press("Escape");
  await answerLeave(page, "drop");
  await page.reload();
  await chooseForEditing(page);
  assert.deepEqual(await windowShown(page), { width: "8", lines: "1", status: "" });
  await openEditor(page, 1);
  await writeInEditor(page, cases[1].text);
  assert.deepEqual((await warningsShown(page)).map((warning) => warning.text),
                   ["{11} dropped", "line 2 is 9 glyphs wide, more than 8", "box 1 has 2 lines, more than 1"]);
  // Emptied, no limit again (and so for the tests after this one).
  await setWindow(page, "max-width", "");
  await setWindow(page, "max-lines", "");
  assert.deepEqual(await warningsShown(page), [{ kind: "Codes:", text: "{11} dropped" }]);

  // Characters with no code: tolmsg-insert's own errors, word for word
  // (the table has E, not e), and no warnings.
  const unwritable = "{05}{11}Hello";
  const room = await writeInEditor(page, unwritable);
  assert.deepEqual(room.errors, nativeFit(1, unwritable).errors);
  assert.match(room.errors[0], /U\+0065 'e'/);
  assert.deepEqual(await warningsShown(page), []);
  await page.focus("#editor");
  await page.keyboard.press("Escape");
  await answerLeave(page, "drop");

  // A table with a two-letter entry (TH): "THE" takes two codes, "TEH" three.
  await chooseForEditing(page, "sample.z64", "pairs.tbl");
  await openEditor(page, 1);
  const lengths = {};
  for (const letters of ["THE", "TEH"]) {
    const text = `{05}{11}${letters}`;
    lengths[letters] = (await writeInEditor(page, text)).length;
    assert.equal(lengths[letters], nativeCheck(1, text, [], "pairs.tbl").length, text);
  }
  assert.deepEqual(lengths, { THE: 5, TEH: 6 });
  assert.equal((await roomShown(page)).line, "6 / 24 bytes");
});

after(async () => {
  if (browser) await browser.close();
});

// Checked last, over every page the tests opened.
test("other files chosen while the editor holds text not kept: asked first (stay keeps the image and the text; keep stores it); restored or imported edits show in the open editor", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page);
  const messages = sampleMessages();
  await openEditor(page, 1);
  await writeInEditor(page, "{05}やあ！");
  const before = await startedCount(page);
  await (await page.$("#rom")).uploadFile(dir("sample", "swapped.z64"));
  assert.equal(await answerLeave(page, "stay"), "Message #1 has text that is not kept. Keep it, drop it, or go on editing?");
  assert.deepEqual(await editorShown(page), { open: 1, text: "{05}やあ！", focus: "editor" });
  assert.equal(await page.$eval("#rom", (input) => input.files[0].name), "sample.z64");
  assert.equal(await startedCount(page), before);
  await (await page.$("#rom")).uploadFile(dir("sample", "swapped.z64"));
  await answerLeave(page, "keep");
  await settle(page, before);
  await chooseForEditing(page, "sample.z64");
  assert.match(await page.$eval("#restore-text", (text) => text.textContent), /^1 edit of this image and table/);

  // Restored while #1 is open with its own text: the editor shows the edit and its room.
  const opened = await openEditor(page, 1);
  assert.equal(opened.length, messages[0].length);
  await page.click("#restore-edits");
  await page.waitForFunction(() => document.getElementById("editor").value === "{05}やあ！");
  const restored = await roomShown(page);
  assert.ok(restored.length < messages[0].length, JSON.stringify(restored));
  await page.click("#cancel-edit"); // nothing to ask: the editor holds the edit
  await page.waitForFunction(() => document.getElementById("editor-panel").hidden);

  // Imported while #3 is open: the same.
  await openEditor(page, 3);
  fs.writeFileSync(dir("sample", "open.json"), editsFile("sample.z64", [{ number: 3, text: "{05}いらっしゃい！" }]));
  const started = await page.$eval("#import-status", (status) => Number(status.dataset.started || 0));
  await (await page.$("#import-translation")).uploadFile(dir("sample", "open.json"));
  await page.waitForFunction((count) => {
    const { started, finished } = document.getElementById("import-status").dataset;
    return Number(started) > count && finished === started;
  }, { timeout: 30000 }, started);
  await page.waitForFunction(() => document.getElementById("editor").value === "{05}いらっしゃい！");
  assert.equal((await roomShown(page)).fits, true);
  assert.equal((await editorShown(page)).open, 3);
});

// ---------------------------------------------------------------------------
// Messages that move: the game's pointers to them found by tolmsg-pointers
// in the page, or imported as a listing; the room a message has once the
// messages after it move; the patch and the image native tolmsg-insert
// --pointers makes of the same edits.

// #2 of the sample grown past its room of 35 (the demo's text).
const GROWN = "{05}王さまが、あなたをおまちです。\n城へいそいでください。いそいで、はやく！";

// The pointers' summary once the finder (or an import, `source`) is done:
// its text, data-found, data-pinned and data-source, and its details.
async function pointersShown(page, source = null) {
  await page.waitForFunction((source) => {
    const summary = document.getElementById("pointers");
    return summary.dataset.found !== undefined && (!source || summary.dataset.source === source);
  }, { timeout: 60000 }, source);
  return page.evaluate(() => {
    const summary = document.getElementById("pointers");
    return { text: summary.textContent, found: Number(summary.dataset.found), pinned: Number(summary.dataset.pinned),
             source: summary.dataset.source,
             tables: [...document.querySelectorAll("#pointer-tables li")].map((item) => item.textContent),
             pinnedMessages: [...document.querySelectorAll("#pinned-messages li")].map((item) => item.textContent) };
  });
}

// Imports a pointer listing through its field and waits for what the page says.
async function importPointers(page, file) {
  const before = await page.$eval("#pointers-status", (status) => Number(status.dataset.started || 0));
  await (await page.$("#import-pointers")).uploadFile(file);
  await page.waitForFunction((count) => {
    const { started, finished } = document.getElementById("pointers-status").dataset;
    return Number(started) > count && finished === started;
  }, { timeout: 60000 }, before);
  return page.evaluate(() => ({ status: document.getElementById("pointers-status").textContent,
                                errors: [...document.querySelectorAll("#pointers-errors li")].map((item) => item.textContent) }));
}

// Native tolmsg-insert moving messages by the sample's `listing`, on
// `image` with `edits` ({number, text}), with `more` options.
function nativeMovingInsert(image, listing, edits, more = []) {
  return runNativeProgram("tolmsg-insert", ["--pointers", "pointers.txt", ...more, "--output", "new.img", "--patch", "new.bps",
                                            image, "edits.json"], {
    files: { [image]: fs.readFileSync(dir("sample", image)), "tol.tbl": fs.readFileSync(dir("sample", "tol.tbl")),
             "pointers.txt": fs.readFileSync(dir("sample", listing)), "edits.json": editsFile(image, edits) },
    outputs: ["new.img", "new.bps"],
  });
}

const hexPlace = (message) => `#${message.number} @0x${message.offset.toString(16).toUpperCase()}`;

test("pointers: tolmsg-pointers finds in the page what it finds natively; the summary, its tables and pinned messages; none in an image without", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page, "moving.z64");
  const native = runNativeProgram("tolmsg-pointers", ["moving.z64"], { files: { "moving.z64": fs.readFileSync(dir("sample", "moving.z64")) } });
  assert.equal(native.status, 0, native.stderr.toString());
  const lines = native.stdout.toString().trimEnd().split("\n");
  const [, found, without] = /^(\d+) of \d+ messages with a pointer found, (\d+) without$/.exec(lines[lines.length - 1]);
  const tables = lines.filter((line) => line.startsWith("table "));
  assert.ok(tables.length > 0);
  const shown = await pointersShown(page);
  assert.deepEqual({ found: shown.found, pinned: shown.pinned, source: shown.source, tables: shown.tables, pinnedMessages: shown.pinnedMessages },
                   { found: Number(found), pinned: Number(without), source: "found", tables, pinnedMessages: [] });
  assert.equal(shown.text, `Pointers (tolmsg-pointers): ${tables.length} tables; 6 messages have pointers and may move, 0 are pinned (no pointer).`);
  // The details open from the keyboard.
  await page.focus("#pointer-details summary");
  await page.keyboard.press("Enter");
  assert.equal(await page.$eval("#pointer-details", (details) => details.open), true);

  await chooseForEditing(page, "sample.z64");
  const none = await pointersShown(page);
  assert.deepEqual([none.found, none.pinned, none.source], [0, 6, "none"]);
  assert.match(none.text, /^No pointers found: every message keeps its place\. \(tolmsg-pointers: /);
  assert.equal(await page.$eval("#pointer-details", (details) => details.hidden), true);
});

test("a pointer listing imported: checked by tolmsg-insert, in place of the one found, kept across a reload; a bad one refused with tolmsg-insert's errors, keeping nothing", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page, "moving.z64");
  await pointersShown(page, "found");
  const messages = messagesOf(script["moving.z64"]);
  // Every pointer but those to #6, which is pinned by it.
  const listing = fs.readFileSync(dir("sample", "moving.pointers.txt"), "utf8");
  fs.writeFileSync(dir("sample", "some.pointers.txt"), listing.split("\n").filter((line) => !/ #6 /.test(line)).join("\n"));
  assert.deepEqual(await importPointers(page, dir("sample", "some.pointers.txt")),
                   { status: "some.pointers.txt taken: 5 messages may move by it.", errors: [] });
  const imported = await pointersShown(page, "imported");
  assert.deepEqual([imported.found, imported.pinned, imported.pinnedMessages], [5, 1, [hexPlace(messages[5])]]);
  assert.equal(imported.text, "Pointers (the listing some.pointers.txt): 5 messages have pointers and may move, 1 is pinned (no pointer).");
  // A pinned message with none after it has its own room.
  const pinned = await openEditor(page, 6);
  assert.equal(pinned.room, messages[5].room);
  assert.equal(await page.$eval("#editor-room", (room) => room.dataset.roomFrom), "own");
  await page.keyboard.press("Escape");

  // A pointer that does not point at its message, and a line of no form:
  // tolmsg-insert's own errors, as the console gives them, and nothing kept.
  fs.writeFileSync(dir("sample", "wrong.pointers.txt"), listing.replace(/ #2 /, " #3 "));
  fs.writeFileSync(dir("sample", "garbled.pointers.txt"), listing + "0x00012345 word64 header #1 +0x0\n");
  for (const name of ["wrong.pointers.txt", "garbled.pointers.txt"]) {
    const native = runNativeProgram("tolmsg-insert", ["--check", "--pointers", name, "moving.z64", "none.json"], {
      files: { "moving.z64": fs.readFileSync(dir("sample", "moving.z64")), "tol.tbl": fs.readFileSync(dir("sample", "tol.tbl")),
               [name]: fs.readFileSync(dir("sample", name)), "none.json": "[]\n" },
    });
    assert.equal(native.status, 1, name);
    assert.deepEqual(await importPointers(page, dir("sample", name)), {
      status: `${name} was not taken: tolmsg-insert refuses it for this image. Nothing was kept.`,
      errors: native.stderr.toString().trimEnd().split("\n"),
    });
    const still = await pointersShown(page, "imported");
    assert.deepEqual([still.found, still.pinned, still.text], [imported.found, imported.pinned, imported.text], name);
  }

  await page.reload();
  await chooseForEditing(page, "moving.z64");
  const reloaded = await pointersShown(page, "imported");
  assert.deepEqual([reloaded.found, reloaded.pinned, reloaded.text], [imported.found, imported.pinned, imported.text]);
});

test("a message grown past its room: the room its stretch leaves it, marked as moving; the patch and the image are native tolmsg-insert --pointers's, byte for byte", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page, "moving.z64");
  await pointersShown(page, "found");
  const messages = messagesOf(script["moving.z64"]);
  const opened = await openEditor(page, 2);
  assert.deepEqual([opened.length, opened.fits], [messages[1].length, true]);
  assert.ok(opened.room > messages[1].room, "the stretch's room is more than its own");
  const grown = await writeInEditor(page, GROWN);
  assert.ok(grown.length > messages[1].room && grown.length <= grown.room && grown.fits, JSON.stringify(grown));
  assert.deepEqual(await page.$eval("#editor-room", (room) => [room.dataset.roomFrom, room.dataset.moving,
                                                                room.querySelector("p.moving").textContent]),
                   ["stretch", "true", `Room: what its stretch leaves it once the messages after it move (in place: ${messages[1].room} bytes). Moves: 4 messages move.`]);
  // The README's picture of it.
  await page.setViewport({ width: 860, height: 900 });
  const clip = await page.evaluate(() => {
    const top = document.getElementById("pointers").getBoundingClientRect().top + window.scrollY;
    const bottom = document.getElementById("editor-panel").getBoundingClientRect().bottom + window.scrollY;
    return { x: 0, y: top - 8, width: document.documentElement.clientWidth, height: bottom - top + 16 };
  });
  await page.screenshot({ path: dir("moving.png"), clip, captureBeyondViewport: true });
  await page.setViewport({ width: 860, height: 620 });
  await thenStored(page, () => page.click("#save-edit"));
  const kept = (await listShown(page)).find((message) => message.number === 2);
  assert.deepEqual([kept.changed, kept.unfit], [true, false]);

  // On the console: the listing tolmsg-pointers writes, and tolmsg-insert moving messages by it.
  const found = runNativeProgram("tolmsg-pointers", ["--listing", "found.txt", "moving.z64"], {
    files: { "moving.z64": fs.readFileSync(dir("sample", "moving.z64")) }, outputs: ["found.txt"],
  });
  assert.equal(found.status, 0, found.stderr.toString());
  fs.writeFileSync(dir("sample", "moving.found.txt"), found.outputs["found.txt"]);
  const native = nativeMovingInsert("moving.z64", "moving.found.txt", [{ number: 2, text: GROWN }]);
  assert.equal(native.status, 0, native.stderr.toString());
  assert.match(native.stdout.toString(), /4 messages moved/);
  // The bytes left are the region's free bytes, as tolmsg-insert counts them.
  assert.equal(await page.$eval("#changed-count", (line) => line.dataset.left),
               /(\d+) bytes free in the region/.exec(native.stdout.toString())[1]);
  const bps = await download(page, "download-bps");
  assert.ok(bps.bytes.equals(native.outputs["new.bps"]), "the patch");
  const made = await download(page, "download-image");
  assert.ok(made.bytes.equals(native.outputs["new.img"]), "the image");
  const nativeLines = native.stdout.toString().trimEnd().split("\n");
  const report = await downloadReport(page);
  assert.deepEqual(report.written.lines, nativeLines.filter((line) => line.startsWith("#")));
  assert.ok(report.status.includes("4 messages moved"), report.status);
});

test("the boot chip: asked for where tolmsg-insert cannot tell it, and the download made with the one chosen, as native --cic makes it", async () => {
  const page = await openPage();
  await freshStore(page);
  await chooseForEditing(page, "nochip.z64");
  await pointersShown(page);
  await importPointers(page, dir("sample", "nochip.pointers.txt"));
  await pointersShown(page, "imported");
  await editAndKeep(page, 2, GROWN);
  const unsure = nativeMovingInsert("nochip.z64", "nochip.pointers.txt", [{ number: 2, text: GROWN }]);
  assert.equal(unsure.status, 1);
  assert.match(unsure.stderr.toString(), /give --cic /);
  const asked = await refusedDownload(page, "download-bps");
  assert.equal(asked.outcome, "chip");
  assert.equal(await page.$eval("#cic-question", (question) => question.hidden), false);
  assert.deepEqual(await page.$$eval("#cic-choice option", (options) => options.map((option) => option.value)),
                   ["6101", "6102", "6103", "6105", "6106"]);
  await page.select("#cic-choice", "6102");
  const native = nativeMovingInsert("nochip.z64", "nochip.pointers.txt", [{ number: 2, text: GROWN }], ["--cic", "6102"]);
  assert.equal(native.status, 0, native.stderr.toString());
  const bps = await download(page, "cic-run");
  assert.ok(bps.bytes.equals(native.outputs["new.bps"]), "the patch made with the chip chosen");
  assert.equal(await page.$eval("#cic-question", (question) => question.hidden), true);
});

test("the pointers' controls by keyboard, with no violations axe-core finds, in English and Japanese, at a phone's width", async () => {
  for (const languages of [["en-US"], ["ja-JP", "ja"]]) {
    const what = languages[0];
    const page = await openPage({ languages, width: 375 });
    await freshStore(page);
    await chooseForEditing(page, "moving.z64");
    await pointersShown(page, "found");
    await page.evaluate(() => document.body.focus());
    await tabTo(page, "#pointer-details summary");
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval("#pointer-details", (details) => details.open), true, what);
    await tabTo(page, "#import-pointers");
    await openEditor(page, 2);
    await writeInEditor(page, GROWN);
    assert.equal(await page.$eval("#editor-room", (room) => room.dataset.moving), "true", what);
    await audit(page, `${what}: the pointers' details open, a message grown past its room`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0, what);
    await page.keyboard.press("Escape");
    await answerLeave(page, "drop");
  }
});

test("no page logged an error, threw, or asked for anything off disk", () => {
  assert.deepEqual(pages.flatMap(({ problems }) => problems), []);
});
