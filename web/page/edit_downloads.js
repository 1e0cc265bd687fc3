// What the edits make: the BPS patch and the patched image, written by
// tolmsg-insert itself from the image as chosen, with the edits that fit
// given as JSON; and the script as a translation (PO, CSV, JSON) written by
// tolmsg-script --translation with every kept edit, the way out that always
// works. The report lists the messages written and the edits left out
// apart. Nothing is made while edits kept in the browser wait to be
// restored, nor a patch or an image that would change nothing. With a
// pointer listing (pointers.js) messages may move: tolmsg-insert is given it
// with --pointers, and where it cannot tell the boot chip whose checksum the
// header's words hold, the user is asked for it and it runs again with --cic.
"use strict";
(function (page) {

const downloadStatus = document.getElementById("download-status");
const reports = {
  written: { heading: document.getElementById("written-heading"), list: document.getElementById("written") },
  left: { heading: document.getElementById("left-out-heading"), list: document.getElementById("left-out") },
};
const EDITS = "edits.json";
const POINTERS = "pointers.txt";
const cicQuestion = document.getElementById("cic-question");
const cicText = document.getElementById("cic-text");
const cicChoice = document.getElementById("cic-choice");
let askedChip = null; // the download ("bps" or "image") waiting for the user's boot chip

let shown = null; // {phrases, notes, written: [tolmsg-insert's lines], left: [edits]}
let runNumber = 0;

// The edits as tolmsg-insert and tolmsg-script read them: each message's
// number and offset, its original text (checked against the image) and
// its new text.
function editsJson(edits) {
  const list = edits.map((edit) => ({ number: edit.number, offset: edit.offset, text: edit.original, translation: edit.text }));
  return new TextEncoder().encode(JSON.stringify(list, null, 1) + "\n");
}

function save(bytes, type, name) {
  const link = document.createElement("a");
  page.setDownload(link, bytes, type, name);
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function extensionOf(name) {
  const match = /(\.[^.]*)$/.exec(name);
  return match ? match[1] : "";
}

// Why nothing can be made now, as a phrase; or null.
function refusal(kind, fitting, left) {
  if (page.offeredCount()) return ["restoreFirst", page.offeredCount()];
  if ((kind === "bps" || kind === "image") && fitting.length === 0) return left.length ? ["noneFits", left.length] : ["nothingToWrite"];
  return null;
}

// Whether tolmsg-insert asked for the boot chip: the checksummed megabyte
// changes and neither its words nor the boot code tell the chip.
const asksForChip = (run) => page.finished(run) && run.status !== 0 && /give --cic /.test(page.utf8Text(run.stderr));

async function makeDownload(kind, cic = null) {
  askChip(null);
  const { romFile } = page.chosenFiles();
  const table = page.editedTable();
  if (!romFile || !table) return;
  const number = ++runNumber;
  downloadStatus.dataset.started = String(number);
  const finish = (outcome, report) => {
    shown = report;
    renderDownloads();
    Object.assign(downloadStatus.dataset, { finished: String(number), outcome });
  };
  shown = { phrases: [["makingDownload"]], notes: [], written: [], left: [] };
  renderDownloads();
  await page.editsSettled(); // the edits the browser keeps, offered back or not
  if (number !== runNumber) return;
  const edits = page.keptEdits();
  const insert = kind === "bps" || kind === "image";
  const fitting = edits.filter((edit) => !page.fitProblem(edit.fit));
  const left = insert ? edits.filter((edit) => page.fitProblem(edit.fit)) : [];
  const refused = refusal(kind, fitting, left);
  if (refused) {
    finish("refused", { phrases: [refused], notes: [], written: [], left: refused[0] === "restoreFirst" ? [] : left });
    return;
  }
  const image = page.imagePath(romFile, null);
  const base = page.baseName(romFile.name);
  const files = [{ path: image, blob: romFile }, { path: "tol.tbl", bytes: table }];
  let run, output, type, name;
  if (insert) {
    output = kind === "bps" ? "out/patch.bps" : "out/image";
    const option = kind === "bps" ? "--patch" : "--output";
    const listing = page.pointerListing();
    const moving = listing ? ["--pointers", POINTERS, ...(cic ? ["--cic", cic] : [])] : [];
    run = await page.runTool("tolmsg-insert", {
      args: [...moving, option, output, image, EDITS],
      files: [...files, { path: EDITS, bytes: editsJson(fitting) }, ...(listing ? [{ path: POINTERS, bytes: listing }] : [])],
      outputs: [output],
    });
    [type, name] = kind === "bps" ? ["application/octet-stream", `${base}.bps`]
                                  : ["application/octet-stream", `${base}.translated${extensionOf(romFile.name)}`];
  } else {
    run = await page.runTool("tolmsg-script", {
      args: ["--format", kind, "--translation", EDITS, image], files: [...files, { path: EDITS, bytes: editsJson(edits) }],
    });
    const types = { po: "text/x-gettext-translation", csv: "text/csv", json: "application/json" };
    [type, name] = [`${types[kind]};charset=utf-8`, `${base}.translation.${kind}`];
  }
  if (number !== runNumber) return;
  const program = insert ? "tolmsg-insert" : "tolmsg-script";
  const bytes = page.finished(run) && run.status === 0 ? (output ? run.outputs[output] : run.stdout) : null;
  const phrases = [page.finished(run) ? ["programStatus", program, run.status] : ["stopped", program, run.failure || "unknown failure"]];
  if (bytes) phrases.push(["downloadMade", name]);
  // tolmsg-insert writes a line for each message it wrote ("#1 @0x... L=22 -> 20 (room 24)"), then its count.
  const said = page.finished(run) && insert ? page.messageLines(run.stdout, Infinity) : [];
  const written = bytes ? said.filter((line) => line.startsWith("#")) : [];
  const notes = page.finished(run) ? [...said.filter((line) => !bytes || !line.startsWith("#")), ...page.messageLines(run.stderr)]
                                   : [];
  if (insert && !cic && asksForChip(run)) askChip(kind);
  finish(bytes ? "saved" : askedChip ? "chip" : "failed", { phrases, notes, written, left });
  if (bytes) save(bytes, type, name);
}

// The report: the status, then the messages written and the edits left
// out, each under its own heading.
function renderDownloads() {
  for (const { heading, list } of Object.values(reports)) {
    heading.hidden = true;
    list.textContent = "";
  }
  if (askedChip) cicText.textContent = page.t("cicQuestion");
  if (!shown) {
    downloadStatus.textContent = "";
    return;
  }
  const lines = shown.phrases.map((phrase) => page.t(...phrase));
  downloadStatus.textContent = [...lines, ...shown.notes.map((note) => Array.isArray(note) ? page.t(...note) : note)].join("\n");
  fillReport(reports.written, shown.written.length && page.t("writtenHeading", shown.written.length), shown.written.map((line) => {
    const item = document.createElement("li");
    item.lang = "en"; // tolmsg-insert's own words
    item.textContent = line;
    return item;
  }));
  fillReport(reports.left, shown.left.length && page.t("leftOut", shown.left.length), shown.left.map((edit) => {
    const item = document.createElement("li");
    item.textContent = `#${edit.number}: ${page.t(page.fitProblem(edit.fit), edit.fit.length, edit.fit.room)}`;
    return item;
  }));
}

function fillReport({ heading, list }, title, items) {
  heading.hidden = !title;
  heading.textContent = title || "";
  list.append(...items);
}

// Shows the question of the boot chip for download `kind`, or (null) hides it.
function askChip(kind) {
  askedChip = kind;
  cicQuestion.hidden = !kind;
  cicText.textContent = kind ? page.t("cicQuestion") : "";
}

function clearEditDownloads() {
  ++runNumber;
  askChip(null);
  shown = null;
  renderDownloads();
}

for (const kind of ["bps", "image", "translation-po", "translation-csv", "translation-json"]) {
  document.getElementById(`download-${kind}`).addEventListener("click", () =>
    makeDownload(kind.replace("translation-", "")).catch(page.reportUnexpected));
}

document.getElementById("cic-run").addEventListener("click", () => {
  if (askedChip) makeDownload(askedChip, cicChoice.value).catch(page.reportUnexpected);
});

Object.assign(page, { renderDownloads, clearEditDownloads });
})(window.tolmsgPage = window.tolmsgPage || {});
