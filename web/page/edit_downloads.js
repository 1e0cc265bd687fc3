// What the edits make: the BPS patch and the patched image, written by
// tolmsg-insert itself from the image as chosen, with the edits that fit
// given as JSON (those that do not are listed and left out); and the
// script as a translation (PO, CSV, JSON) written by tolmsg-script
// --translation with every kept edit, the way out that always works.
"use strict";
(function (page) {

const downloadStatus = document.getElementById("download-status");
const leftOut = document.getElementById("left-out");
const EDITS = "edits.json";

let shown = null; // {phrases, notes, left}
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

async function makeDownload(kind) {
  const { romFile } = page.chosenFiles();
  const table = page.editedTable();
  if (!romFile || !table) return;
  const number = ++runNumber;
  downloadStatus.dataset.started = String(number);
  const edits = page.keptEdits();
  const image = page.imagePath(romFile, null);
  const base = page.baseName(romFile.name);
  const files = [{ path: image, blob: romFile }, { path: "tol.tbl", bytes: table }];
  let run, output, type, name, left = [];
  shown = { phrases: [["makingDownload"]], notes: [], left };
  renderDownloads();
  if (kind === "bps" || kind === "image") {
    const fitting = edits.filter((edit) => !page.fitProblem(edit.fit));
    left = edits.filter((edit) => page.fitProblem(edit.fit));
    output = kind === "bps" ? "out/patch.bps" : "out/image";
    const option = kind === "bps" ? "--patch" : "--output";
    run = await page.runTool("tolmsg-insert", {
      args: [option, output, image, EDITS], files: [...files, { path: EDITS, bytes: editsJson(fitting) }], outputs: [output],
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
  const program = kind === "bps" || kind === "image" ? "tolmsg-insert" : "tolmsg-script";
  const bytes = page.finished(run) && run.status === 0 ? (output ? run.outputs[output] : run.stdout) : null;
  const phrases = [page.finished(run) ? ["programStatus", program, run.status] : ["stopped", program, run.failure || "unknown failure"]];
  if (bytes) phrases.push(["downloadMade", name]);
  const notes = page.finished(run) ? [...page.messageLines(run.stdout), ...page.messageLines(run.stderr)] : [];
  shown = { phrases, notes, left };
  renderDownloads();
  downloadStatus.dataset.finished = String(number);
  if (bytes) save(bytes, type, name);
}

function renderDownloads() {
  leftOut.textContent = "";
  if (!shown) {
    downloadStatus.textContent = "";
    return;
  }
  const lines = shown.phrases.map((phrase) => page.t(...phrase));
  if (shown.left.length) lines.push(page.t("leftOut", shown.left.length));
  downloadStatus.textContent = [...lines, ...shown.notes.map((note) => Array.isArray(note) ? page.t(...note) : note)].join("\n");
  for (const edit of shown.left) {
    const item = document.createElement("li");
    item.textContent = `#${edit.number}: ${page.t(page.fitProblem(edit.fit), edit.fit.length, edit.fit.room)}`;
    leftOut.append(item);
  }
}

function clearEditDownloads() {
  ++runNumber;
  shown = null;
  renderDownloads();
}

for (const kind of ["bps", "image", "translation-po", "translation-csv", "translation-json"]) {
  document.getElementById(`download-${kind}`).addEventListener("click", () =>
    makeDownload(kind.replace("translation-", "")).catch(page.reportUnexpected));
}

Object.assign(page, { renderDownloads, clearEditDownloads });
})(window.tolmsgPage = window.tolmsgPage || {});
