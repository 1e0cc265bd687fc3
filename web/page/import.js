// Importing a translation: a PO, CSV or JSON file (chosen, or dropped)
// read by tolmsg-insert's own readers and matched with the messages
// (edit_session.js); its new texts become edits, its errors are listed
// with their lines, and edits already kept are replaced only after the user
// says so.
"use strict";
(function (page) {

const importInput = document.getElementById("import-translation");
const importStatus = document.getElementById("import-status");
const importErrors = document.getElementById("import-errors");

let importNumber = 0;
let shown = null; // what the last import said: {phrase, errors}

async function importTranslation(file) {
  const number = ++importNumber;
  importStatus.dataset.started = String(number);
  const finish = (phrase, errors = []) => {
    shown = { phrase, errors };
    renderImport();
    importStatus.dataset.finished = String(number);
  };
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    finish(["unreadable", file.name, error.message]);
    return;
  }
  const run = await page.readTranslation(file.name, bytes);
  if (number !== importNumber) return;
  if (run.failure) {
    finish(["stopped", "tolmsg-insert", run.failure]);
    return;
  }
  const { entries = [], errors = [] } = run.answer;
  const listed = errors.map((error) => ({ file: file.name, line: error.line, message: error.message }))
    .sort((a, b) => a.line - b.line);
  const kept = new Map(page.keptEdits().map((edit) => [edit.number, edit]));
  const wanted = entries.filter((entry) => !entry.unchanged);
  const replaced = wanted.filter((entry) => kept.has(entry.number) && kept.get(entry.number).text !== entry.text);
  if (replaced.length && !window.confirm(page.t("importReplaces", file.name, replaced.length))) {
    finish(["importCancelled", file.name], listed);
    return;
  }
  await page.applyEdits(wanted.map(({ number, text }) => ({ number, text })));
  if (number !== importNumber) return;
  finish(["imported", file.name, wanted.length, listed.length], listed);
}

function renderImport() {
  importErrors.textContent = "";
  if (!shown) {
    importStatus.textContent = "";
    return;
  }
  importStatus.textContent = page.t(...shown.phrase);
  for (const error of shown.errors) {
    const item = document.createElement("li");
    const where = document.createElement("span");
    where.textContent = error.line ? page.t("atLine", error.file, error.line) : error.file;
    const what = document.createElement("span");
    what.lang = "en"; // tolmsg-insert's own words
    what.textContent = error.message;
    item.append(where, ": ", what);
    importErrors.append(item);
  }
}

function clearImport() {
  ++importNumber;
  shown = null;
  renderImport();
  importInput.value = "";
}

// The file is taken and the field emptied, so that the same file chosen
// again (saved since) is imported again; the status names it.
importInput.addEventListener("change", () => {
  const file = importInput.files[0];
  importInput.value = "";
  if (file) importTranslation(file).catch(page.reportUnexpected);
});

Object.assign(page, { importTranslation, renderImport, clearImport });
})(window.tolmsgPage = window.tolmsgPage || {});
