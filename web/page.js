// The tolmsg page: runs the tool, compiled to WebAssembly, on the image and
// the char table the user chooses, and shows what it writes. The files never
// leave the browser. TOLMSG_PROGRAM (from tolmsg-program.js) is the source
// text of the compiled tool, a factory `createTolmsg` for fresh instances.
"use strict";

const TABLE_SIZE = 512;
const N64_MAGICS = ["80371240", "37804012", "40123780"]; // big-endian, byte-swapped, little-endian
const SMALL_FILE = 64 * 1024; // a dropped file this small is taken for the table
const LARGEST_LISTING = 1024 * 1024; // 256 lines of a few dozen bytes, with room for comments

// ---------------------------------------------------------------------------
// Running the tool. The three functions below are also the source of the
// worker, so they use nothing but their parameters.

// Makes a fresh instance of the tool, as a fresh process would start, with
// standard output and error captured as bytes.
async function startProgram(createTolmsg) {
  const sinks = { out: [], err: [] };
  const collect = (sink) => (byte) => { if (byte !== null && byte !== undefined) sink.push(byte); };
  const settings = {
    preRun: [(module) => module.FS.init(null, collect(sinks.out), collect(sinks.err))],
    print: () => {}, printErr: () => {},
  };
  return { tool: await createTolmsg(settings), sinks };
}

// Runs the instance once: the table as tol.tbl in the working directory, the
// image under its own name, given to the tool as its argument.
function runProgram({ tool, sinks }, job) {
  const fs = tool.FS;
  fs.mkdir("/work");
  fs.chdir("/work");
  fs.writeFile("tol.tbl", job.table);
  let imagePath = job.imageName || "image.z64";
  if (imagePath === "tol.tbl") { // would be the table
    fs.mkdir("image");
    imagePath = "image/tol.tbl";
  }
  fs.writeFile(imagePath, new Uint8Array(job.image), { canOwn: true });
  const result = { stdout: null, stderr: null, status: null };
  try {
    result.status = tool.callMain([imagePath]);
  } catch (error) {
    result.failure = String(error && error.message || error);
  }
  result.stdout = Uint8Array.from(sinks.out);
  result.stderr = Uint8Array.from(sinks.err);
  return result;
}

// A worker starts its instance at once and runs it on the one job it is sent.
function workerMain() {
  const started = startProgram(createTolmsg);
  started.catch(() => {}); // reported when the job comes
  self.onmessage = async (event) => {
    try {
      const result = runProgram(await started, event.data);
      self.postMessage(result, [result.stdout.buffer, result.stderr.buffer]);
    } catch (error) {
      self.postMessage({ failure: String(error && error.message || error) });
    }
  };
}

let workerUrl = null;
function makeWorker() {
  if (!workerUrl) {
    const source = [TOLMSG_PROGRAM, startProgram, runProgram, "(" + workerMain + ")();"].join("\n");
    workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  }
  return new Worker(workerUrl);
}

// A worker waits ready, its instance started, for the next dump; each dump
// uses it once and ends it.
let spareWorker = null;
function prepareWorker() {
  try {
    if (!spareWorker) spareWorker = makeWorker();
  } catch (error) {
    spareWorker = null; // runTool runs the tool on the page instead
  }
}

let runningWorker = null;
function stopRunningDump() {
  if (runningWorker) runningWorker.terminate();
  runningWorker = null;
}

// Runs the dump in a worker, so that a large image does not hold up the page;
// where a worker cannot be made, on the page itself.
async function runTool(job) {
  stopRunningDump();
  prepareWorker();
  const worker = spareWorker;
  spareWorker = null;
  if (!worker) {
    const createTolmsg = new Function(TOLMSG_PROGRAM + "\nreturn createTolmsg;")();
    return runProgram(await startProgram(createTolmsg), job);
  }
  runningWorker = worker;
  const result = await new Promise((resolve) => {
    worker.onmessage = (event) => resolve(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      resolve({ failure: event.message || "the worker stopped" });
    };
    worker.postMessage(job, [job.image]);
  });
  worker.terminate();
  if (runningWorker === worker) runningWorker = null;
  prepareWorker();
  return result;
}

// ---------------------------------------------------------------------------
// Table listings: "XX=character" lines, converted to the 512-byte table with
// the browser's own Shift-JIS (CP932) decoder.

// Every character the decoder gives for one or two bytes, mapped to those
// bytes. Where two byte sequences give the same character, the first wins,
// except that the duplicate block ED40-EEFC is never chosen: the browser's
// own Shift-JIS encoder does the same.
let shiftJisBytes = null;
function shiftJisEncoding() {
  if (shiftJisBytes) return shiftJisBytes;
  const decoder = new TextDecoder("shift_jis");
  shiftJisBytes = new Map();
  const add = (bytes) => {
    const text = decoder.decode(bytes);
    if (text.length > 0 && !text.includes("\uFFFD") && [...text].length === 1 && !shiftJisBytes.has(text)) {
      shiftJisBytes.set(text, bytes);
    }
  };
  for (let byte = 0x00; byte <= 0x7F; byte++) add(Uint8Array.of(byte));
  for (let byte = 0xA1; byte <= 0xDF; byte++) add(Uint8Array.of(byte));
  for (let lead = 0x81; lead <= 0xFC; lead++) {
    if ((lead >= 0xA0 && lead <= 0xDF) || lead === 0xED || lead === 0xEE) continue;
    for (let trail = 0x40; trail <= 0xFC; trail++) {
      if (trail !== 0x7F) add(Uint8Array.of(lead, trail));
    }
  }
  return shiftJisBytes;
}

// Codes the tool never looks up in the table (control codes, placeholders and
// the record end): a label of several characters there is a note, not an entry.
function isUnusedCode(code) {
  return code <= 0x0D || (code >= 0x11 && code <= 0x19) || code === 0xFF;
}

function hex2(value) {
  return value.toString(16).toUpperCase().padStart(2, "0");
}

// Reads a listing. Returns the table it gives (null if any line is bad), the
// errors and the warnings, each "NAME:LINE: message".
function parseListing(bytes, name) {
  const encoding = shiftJisEncoding();
  const utf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  const table = new Uint8Array(TABLE_SIZE);
  const errors = [], warnings = [];
  const lineOfCode = new Map();
  let entries = 0;
  let start = bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF ? 3 : 0;
  for (let number = 1; start < bytes.length; number++) {
    let end = bytes.indexOf(0x0A, start);
    if (end < 0) end = bytes.length;
    const next = end + 1;
    if (end > start && bytes[end - 1] === 0x0D) end--;
    const raw = bytes.subarray(start, end);
    start = next;
    const where = `${name}:${number}: `;
    let line;
    try {
      line = utf8.decode(raw);
    } catch (error) {
      errors.push(where + "invalid UTF-8");
      continue;
    }
    if (/^[ \t]*$/.test(line) || line.startsWith("#")) continue;
    if ("*/\\".includes(line[0])) {
      warnings.push(where + `warning: "${line}" skipped: the table has no entry for it`);
      continue;
    }
    const equals = line.indexOf("=");
    if (equals < 0) { errors.push(where + "missing '=' (expected XX=character)"); continue; }
    const key = line.slice(0, equals), value = line.slice(equals + 1);
    if (!/^[0-9A-Fa-f]+$/.test(key)) { errors.push(where + `"${key}" is not a code in hex`); continue; }
    if (key.length > 2) { errors.push(where + `code "${key}" has more than two hex digits`); continue; }
    if (key.length < 2) { errors.push(where + `code "${key}" must have two hex digits`); continue; }
    const code = parseInt(key, 16);
    let entry;
    if (value === "") {
      entry = [0, 0];
    } else if (value.startsWith("\\x")) {
      if (!/^(\\x[0-9A-Fa-f]{2}){1,2}$/.test(value)) {
        errors.push(where + `malformed raw bytes "${value}" (expected \\xHH or \\xHH\\xHH)`);
        continue;
      }
      entry = [parseInt(value.slice(2, 4), 16), value.length === 8 ? parseInt(value.slice(6, 8), 16) : 0];
    } else {
      const characters = [...value];
      if (characters.length > 1) {
        if (isUnusedCode(code)) {
          warnings.push(where + `warning: label "${value}" on code ${hex2(code)} skipped: the tool never looks it up`);
        } else {
          errors.push(where + `"${value}" is more than one character`);
        }
        continue;
      }
      const encoded = encoding.get(value);
      if (!encoded) {
        const point = value.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
        errors.push(where + `"${value}" (U+${point}) has no Shift-JIS (CP932) code`);
        continue;
      }
      entry = [encoded[0], encoded.length > 1 ? encoded[1] : 0];
    }
    if (lineOfCode.has(code)) {
      errors.push(where + `code ${hex2(code)} given twice, on lines ${lineOfCode.get(code)} and ${number}`);
      continue;
    }
    lineOfCode.set(code, number);
    table[2 * code] = entry[0];
    table[2 * code + 1] = entry[1];
    entries++;
  }
  return { table: errors.length ? null : table, entries, errors, warnings };
}

// A file that reads as a valid listing is a listing; any other is taken as a
// binary table if it has a table's size.
function readTableFile(bytes, name) {
  if (bytes.length > LARGEST_LISTING) {
    return { problem: `${name} is ${bytes.length} bytes: far too large for a char table (${TABLE_SIZE} bytes) or a listing. Is it the image?` };
  }
  const listing = parseListing(bytes, name);
  if (listing.table) {
    const notes = [...listing.warnings, `${name}: a listing of ${listing.entries} entries, converted to the table.`];
    if (listing.entries === 0) notes.push(`${name}: with no entries, every code prints nothing.`);
    return { table: listing.table, notes };
  }
  if (bytes.length === TABLE_SIZE) return { table: bytes, notes: [] };
  const shown = listing.errors.slice(0, 10);
  if (listing.errors.length > shown.length) shown.push(`... and ${listing.errors.length - shown.length} more`);
  return {
    problem: [`${name} is ${bytes.length} bytes, not the ${TABLE_SIZE} of a char table, and not a valid listing either:`,
              ...shown].join("\n"),
  };
}

// ---------------------------------------------------------------------------
// The page.

const romInput = document.getElementById("rom");
const tableInput = document.getElementById("table");
const statusBox = document.getElementById("status");
const progressBar = document.getElementById("progress");
const textBox = document.getElementById("text");
const textLink = document.getElementById("download-text");
const rawLink = document.getElementById("download-raw");
const timing = document.getElementById("timing");

// Each dump has a number, left in data-started when it starts and in
// data-finished when it ends (with its text, a problem, or a request for the
// file still missing): scripts that drive the page wait on these.
let dumpNumber = 0;
function beginDump() {
  stopRunningDump();
  clearResult();
  statusBox.dataset.started = String(++dumpNumber);
  return dumpNumber;
}

function showStatus(message, state) {
  statusBox.textContent = message;
  statusBox.className = state || "";
  if (state) statusBox.dataset.finished = String(dumpNumber);
}

function clearResult() {
  textBox.textContent = "";
  timing.textContent = "";
  for (const key of Object.keys(timing.dataset)) delete timing.dataset[key];
  for (const link of [textLink, rawLink]) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.removeAttribute("href");
    link.removeAttribute("download");
  }
}

// Reads a file whole, showing how far it has got. (A FileReader reads a
// large file in one piece about twice as fast as a stream copied chunk by
// chunk, and still reports its progress.)
// A read for a dump since superseded stops, and shows nothing.
function readWithProgress(file, label, current) {
  progressBar.hidden = false;
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onprogress = (event) => {
      if (!current()) {
        reader.abort();
        return;
      }
      progressBar.value = event.total ? event.loaded / event.total : 1;
      showStatus(`${label} ${Math.floor(100 * progressBar.value)} %`);
    };
    reader.onload = () => resolve(new Uint8Array(reader.result));
    reader.onerror = () => reject(reader.error || new Error("read failed"));
    reader.readAsArrayBuffer(file);
  });
}

function baseName(name) {
  return name.replace(/\.[^.]*$/, "") || name;
}

// Dumps the chosen image with the chosen table; a later choice supersedes a
// dump still under way.
async function startDump(startTime) {
  const number = beginDump();
  const current = () => number === dumpNumber;
  progressBar.hidden = true;
  const romFile = romInput.files[0], tableFile = tableInput.files[0];
  if (!romFile || !tableFile) {
    showStatus(!romFile && !tableFile ? "Choose the image and the char table."
               : !romFile ? "Now choose the image (.z64)." : "Now choose the char table (tol.tbl, or a listing).",
               "waiting");
    return;
  }
  const notes = [];
  let table, image;
  try {
    const tableBytes = await readWithProgress(tableFile, `Reading ${tableFile.name}`, current);
    if (!current()) return;
    const tableRead = readTableFile(tableBytes, tableFile.name);
    if (tableRead.problem) {
      progressBar.hidden = true;
      showStatus(tableRead.problem, "failed");
      return;
    }
    table = tableRead.table;
    notes.push(...tableRead.notes);
  } catch (error) {
    if (!current()) return;
    progressBar.hidden = true;
    showStatus(`${tableFile.name} could not be read (is it a folder?): ${error.message}`, "failed");
    return;
  }
  try {
    image = await readWithProgress(romFile, `Reading ${romFile.name}`, current);
  } catch (error) {
    if (!current()) return;
    progressBar.hidden = true;
    showStatus(`${romFile.name} could not be read (is it a folder?): ${error.message}`, "failed");
    return;
  }
  if (!current()) return;
  const readTime = performance.now();
  if (image.length === 0) notes.push(`${romFile.name} is empty.`);
  showStatus(`Running tolmsg on ${romFile.name}...`);
  progressBar.removeAttribute("value"); // busy
  const result = await runTool({ image: image.buffer, imageName: romFile.name, table });
  if (!current()) return;
  const runTime = performance.now();
  progressBar.hidden = true;
  progressBar.value = 0;
  showResult(result, romFile.name, notes);
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  if (current()) {
    // From the choice to the text on screen, and the reading and running in it.
    const elapsed = performance.now() - startTime;
    timing.textContent = `${(elapsed / 1000).toFixed(2)} s`;
    Object.assign(timing.dataset, { ms: elapsed.toFixed(1), readMs: (readTime - startTime).toFixed(1),
                                    runMs: (runTime - readTime).toFixed(1) });
  }
}

function showResult(result, romName, notes) {
  if (result.status === undefined || result.status === null) {
    showStatus([...notes, `tolmsg stopped: ${result.failure || "unknown failure"}`].join("\n"), "failed");
    return;
  }
  const stdout = result.stdout;
  textBox.textContent = new TextDecoder("shift_jis").decode(stdout);
  const lines = [...notes];
  if (result.status === 0) lines.push(`${romName}: ${stdout.length} bytes of text.`);
  if (result.status !== 0) {
    // The tool's message about the failure is the last line it wrote.
    const text = new TextDecoder("shift_jis").decode(stdout).replace(/\n$/, "");
    lines.push(text.slice(text.lastIndexOf("\n") + 1));
  }
  if (result.stderr.length) lines.push(new TextDecoder("shift_jis").decode(result.stderr).replace(/\n$/, ""));
  lines.push(`exit status ${result.status}`);
  showStatus(lines.join("\n"), result.status === 0 ? "done" : "failed");
  const base = baseName(romName);
  setDownload(textLink, new Blob([new TextEncoder().encode(textBox.textContent)], { type: "text/plain;charset=utf-8" }),
              `${base}.txt`);
  setDownload(rawLink, new Blob([stdout], { type: "text/plain;charset=shift_jis" }), `${base}.sjis.txt`);
}

function setDownload(link, blob, name) {
  link.href = URL.createObjectURL(blob);
  link.download = name;
}

function setInputFile(input, file) {
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
}

async function startsWithN64Magic(file) {
  try {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    return N64_MAGICS.includes(Array.from(head, hex2).join(""));
  } catch (error) {
    return false;
  }
}

// Drops: onto one of the two fields, a file goes there; elsewhere, of two
// files the smaller is the table, and a single file is the image if it starts
// like an N64 image or is larger than any table or listing.
async function dropFiles(event) {
  const files = [];
  for (const item of event.dataTransfer.items) {
    if (item.kind !== "file") continue;
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      beginDump();
      showStatus(`${entry.name} is a folder: drop the image file and the table file themselves.`, "failed");
      return;
    }
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  if (files.length === 0) return;
  if (files.length > 2) {
    beginDump();
    showStatus("Drop one or two files: the image and the char table.", "failed");
    return;
  }
  const startTime = performance.now();
  const field = event.target instanceof Element ? event.target.closest("[data-drop]") : null;
  if (files.length === 1 && field) {
    setInputFile(field.dataset.drop === "rom" ? romInput : tableInput, files[0]);
  } else if (files.length === 2) {
    const [small, large] = files[0].size <= files[1].size ? files : [files[1], files[0]];
    setInputFile(tableInput, small);
    setInputFile(romInput, large);
  } else if (files[0].size > SMALL_FILE || await startsWithN64Magic(files[0])) {
    setInputFile(romInput, files[0]);
  } else {
    setInputFile(tableInput, files[0]);
  }
  await startDump(startTime);
}

function reportUnexpected(error) {
  stopRunningDump();
  showStatus(`Something went wrong in the page: ${error && error.message || error}`, "failed");
}

for (const input of [romInput, tableInput]) {
  input.addEventListener("change", () => startDump(performance.now()).catch(reportUnexpected));
  // Choosing the same file again (a listing edited since) must dump again, but
  // an input only reports a change: it is emptied while its picker is open,
  // and given its file back if the picker is cancelled.
  let kept = null;
  input.addEventListener("click", () => {
    kept = input.files[0] || null;
    input.value = "";
  });
  input.addEventListener("cancel", () => { if (kept && !input.files.length) setInputFile(input, kept); });
}
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", (event) => {
  if (!event.relatedTarget) document.body.classList.remove("dragging");
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  dropFiles(event).catch(reportUnexpected);
});
window.addEventListener("unhandledrejection", (event) => { event.preventDefault(); reportUnexpected(event.reason); });
if (typeof TOLMSG_PROGRAM !== "string") {
  showStatus("tolmsg-program.js is missing beside this page: build the page with web/build.sh.", "failed");
} else {
  shiftJisEncoding();
  prepareWorker();
}
