// The dump: the chosen image through tolmsg-script and tolmsg with the chosen
// table, as soon as both are chosen; what they wrote shown in the two views,
// and the programs' messages and exit statuses in the status above them.
"use strict";
(function (page) {

const statusBox = document.getElementById("status");
const progressBar = document.getElementById("progress");
const textBox = document.getElementById("text");
const timing = document.getElementById("timing");

// The status is kept as its lines, each a phrase ([key, ...args]) or a
// program's own text, so that a change of language shows it anew.
let statusLines = [["chooseBoth"]];
let statusState = "";
function renderStatus() {
  statusBox.textContent = statusLines.map((line) => Array.isArray(line) ? page.t(...line) : line).join("\n");
  statusBox.className = statusState;
}

// Each dump has a number, left in data-started when it starts and in
// data-finished when it ends (with its text, a problem, or a request for the
// file still missing): scripts that drive the page wait on these.
function showStatus(lines, state) {
  statusLines = lines;
  statusState = state || "";
  renderStatus();
  if (state) statusBox.dataset.finished = String(dumpNumber);
}

let dumpNumber = 0;
let dumpGroup = null;
function beginDump() {
  page.stopGroup(dumpGroup);
  dumpGroup = page.runGroup();
  clearResult();
  statusBox.dataset.started = String(++dumpNumber);
  return dumpNumber;
}

function clearResult() {
  textBox.textContent = "";
  page.stopEditing();
  page.clearImport();
  page.clearEditDownloads();
  page.clearScript();
  timing.textContent = "";
  for (const key of Object.keys(timing.dataset)) delete timing.dataset[key];
  page.clearDownloads();
}

// tolmsg-script on the chosen files, writing `format`.
function runScript(format, romFile, tableFile, tableBytes, group) {
  const image = page.imagePath(romFile, tableFile);
  return page.runTool("tolmsg-script", {
    args: ["--format", format, "--table", tableFile.name, image],
    files: [{ path: image, blob: romFile }, { path: tableFile.name, bytes: tableBytes }],
  }, group);
}

// Dumps the chosen image with the chosen table; a later choice supersedes a
// dump still under way.
async function startDump(startTime) {
  const number = beginDump();
  const group = dumpGroup;
  const current = () => number === dumpNumber;
  progressBar.hidden = true;
  const { romFile, tableFile } = page.chosenFiles();
  if (!romFile || !tableFile) {
    showStatus([!romFile && !tableFile ? ["chooseBoth"] : !romFile ? ["chooseImage"] : ["chooseTable"]], "waiting");
    return;
  }
  if (tableFile.size > page.LARGEST_LISTING) {
    showStatus([["tooLarge", tableFile.name, tableFile.size]], "failed");
    return;
  }
  const notes = [];
  let tableBytes;
  for (const [file, read] of [[tableFile, () => tableFile.arrayBuffer()], [romFile, () => romFile.slice(0, 4).arrayBuffer()]]) {
    try {
      const bytes = new Uint8Array(await read());
      if (file === tableFile) tableBytes = bytes;
    } catch (error) {
      if (current()) showStatus([["unreadable", file.name, error.message]], "failed");
      return;
    }
    if (!current()) return;
  }
  if (romFile.size === 0) notes.push(["emptyImage", romFile.name]);
  showStatus([["running", romFile.name]]);
  progressBar.hidden = false;

  const script = runScript("json", romFile, tableFile, tableBytes, group);
  const table = await page.tableOf(tableFile, tableBytes);
  if (!current()) return;
  if (table.problem) {
    page.stopGroup(group); // the script's run, no longer wanted
    progressBar.hidden = true;
    showStatus(table.problem, "failed");
    return;
  }
  notes.unshift(...table.notes);
  const image = page.imagePath(romFile, null);
  const plain = await page.runTool("tolmsg", {
    args: [image], files: [{ path: "tol.tbl", bytes: table.table }, { path: image, blob: romFile }],
  }, group);
  const scriptRun = await script;
  if (!current()) return;
  const runTime = performance.now();
  progressBar.hidden = true;
  showResult(scriptRun, plain, romFile.name, notes);
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  if (!current()) return;
  // From the choice to the text on screen, and the programs' part of it.
  const elapsed = performance.now() - startTime;
  timing.textContent = `${(elapsed / 1000).toFixed(2)} s`;
  Object.assign(timing.dataset, { ms: elapsed.toFixed(1), runMs: (runTime - startTime).toFixed(1) });

  // The editor, once the messages are on screen.
  if (document.getElementById("messages").childElementCount > 0) page.startEditing({ romFile, table: table.table });

  // The other two formats of the script, for their downloads.
  const base = page.baseName(romFile.name);
  for (const [format, type] of [["csv", "text/csv"], ["po", "text/x-gettext-translation"]]) {
    const run = await runScript(format, romFile, tableFile, tableBytes, group);
    if (!current()) return;
    if (page.finished(run)) page.offerDownload(format, run.stdout, `${type};charset=utf-8`, `${base}.${format}`);
  }
}

function showResult(scriptRun, plain, romName, notes) {
  const lines = [...notes];
  let failed = false;
  let messages = [];
  if (page.finished(scriptRun)) {
    try {
      messages = JSON.parse(page.utf8Text(scriptRun.stdout)).messages;
    } catch (error) {
      messages = []; // nothing written: its reason is on standard error
    }
    lines.push(["scriptSummary", messages.length, scriptRun.status], ...page.messageLines(scriptRun.stderr));
    failed ||= scriptRun.status !== 0;
    page.showScript(messages);
  } else {
    lines.push(["stopped", "tolmsg-script", scriptRun.failure || "unknown failure"]);
    failed = true;
  }
  if (page.finished(plain)) {
    const text = new TextDecoder("shift_jis").decode(plain.stdout);
    textBox.textContent = text;
    if (plain.status === 0) {
      lines.push(["plainSummary", plain.stdout.length, plain.status]);
    } else {
      // The tool's message about the failure is the last line it wrote.
      const written = text.replace(/\n$/, "");
      lines.push(["plainFailed", plain.status], written.slice(written.lastIndexOf("\n") + 1));
    }
    lines.push(...page.messageLines(plain.stderr));
    if (plain.status !== 0 && page.finished(scriptRun) && scriptRun.status === 0) {
      lines.push(["readByScript"]);
    } else {
      failed ||= plain.status !== 0;
    }
    const base = page.baseName(romName);
    page.offerDownload("text", new TextEncoder().encode(text), "text/plain;charset=utf-8", `${base}.txt`);
    page.offerDownload("raw", plain.stdout, "text/plain;charset=shift_jis", `${base}.sjis.txt`);
  } else {
    lines.push(["stopped", "tolmsg", plain.failure || "unknown failure"]);
    failed = true;
  }
  if (page.finished(scriptRun)) {
    page.offerDownload("json", scriptRun.stdout, "application/json;charset=utf-8", `${page.baseName(romName)}.json`);
  }
  showStatus(lines, failed ? "failed" : "done");
}

// A fault of the page's own, not a program's: the dump stopped, and the fault
// in the status.
function reportUnexpected(error) {
  page.stopGroup(dumpGroup);
  progressBar.hidden = true;
  showStatus([["pageFailure", String(error && error.message || error)]], "failed");
}

Object.assign(page, { renderStatus, showStatus, beginDump, startDump, reportUnexpected });
})(window.tolmsgPage = window.tolmsgPage || {});
