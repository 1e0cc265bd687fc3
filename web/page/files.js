// Choosing and reading files: the image and the char table, chosen in their
// fields or dropped onto the page; where each goes in a program's working
// folder; and the 512-byte table made of the chosen table file.
"use strict";
(function (page) {

const TABLE_SIZE = 512;
const N64_MAGICS = ["80371240", "37804012", "40123780"]; // big-endian, byte-swapped, little-endian
const SMALL_FILE = 64 * 1024; // a dropped file this small is taken for the table
const LARGEST_LISTING = 1024 * 1024; // 256 lines of a few dozen bytes, with room for comments

const romInput = document.getElementById("rom");
const tableInput = document.getElementById("table");

// The files chosen now: either may be missing.
function chosenFiles() {
  return { romFile: romInput.files[0], tableFile: tableInput.files[0] };
}

function setInputFile(input, file) {
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
}

function chooseTable(file) {
  setInputFile(tableInput, file);
}

function hex2(value) {
  return value.toString(16).toUpperCase().padStart(2, "0");
}

async function startsWithN64Magic(file) {
  try {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    return N64_MAGICS.includes(Array.from(head, hex2).join(""));
  } catch (error) {
    return false;
  }
}

// Drops: onto one of the three fields, a file goes there; a translation
// (.po, .pot, .csv, .json) dropped anywhere while messages are being edited
// is imported; elsewhere, of two
// files the smaller is the table, and a single file is the image if it starts
// like an N64 image or is larger than any table or listing.
async function dropFiles(event) {
  const files = [];
  for (const item of event.dataTransfer.items) {
    if (item.kind !== "file") continue;
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      page.beginDump();
      page.showStatus([["isFolder", entry.name]], "failed");
      return;
    }
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  if (files.length === 0) return;
  if (files.length > 2) {
    page.beginDump();
    page.showStatus([["dropCount"]], "failed");
    return;
  }
  const field = event.target instanceof Element ? event.target.closest("[data-drop]") : null;
  // A translation, onto its field or anywhere while messages are being edited.
  const translation = files.length === 1 && (field ? field.dataset.drop === "translation"
    : page.editing() && /\.(po|pot|csv|json)$/i.test(files[0].name));
  if (translation) {
    if (page.editing()) await page.importTranslation(files[0]);
    return;
  }
  if (!await page.leaveForOtherFiles()) return;
  const startTime = performance.now();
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
  await dumpChosen(startTime);
}

// The files the dump was last started with, which a field gets back when
// its new file is not taken.
const dumped = new Map();
function dumpChosen(startTime) {
  for (const input of [romInput, tableInput]) dumped.set(input, input.files[0] || null);
  return page.startDump(startTime);
}

// A file chosen while the editor holds text not kept: the editor is left
// first, asking as it always does; going on editing gives the field its file back.
async function chosen(input) {
  const startTime = performance.now();
  if (!await page.leaveForOtherFiles()) {
    const before = dumped.get(input);
    if (before) {
      setInputFile(input, before);
    } else {
      input.value = "";
    }
    return;
  }
  await dumpChosen(startTime);
}

for (const input of [romInput, tableInput]) {
  // Choosing the same file again (a listing edited since) must dump again, but
  // an input only reports a change: it is emptied while its picker is open,
  // and given its file back if the picker is cancelled.
  let kept = null;
  input.addEventListener("change", () => chosen(input).catch(page.reportUnexpected));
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
  dropFiles(event).catch(page.reportUnexpected);
});

// Where each file goes in a program's working folder: under its own name,
// unless that name would be taken for something else (the table tolmsg
// reads, standard input, the other file).
function imagePath(romFile, tableFile) {
  const name = romFile.name;
  return name === "tol.tbl" || name === "-" || (tableFile && name === tableFile.name) ? `image/${name}` : name;
}

// The chosen table file, made into the 512-byte table by tolmsg-table build
// when it is a listing; taken as it is when it is not a listing but has a
// table's size; refused otherwise, with tolmsg-table's reasons. Kept for as
// long as the same File is chosen.
const BUILT_TABLE = "/out/tol.tbl";
const tablesOfFiles = new WeakMap();
function tableOf(file, bytes) {
  if (!tablesOfFiles.has(file)) {
    tablesOfFiles.set(file, (async () => {
      const run = await page.runTool("tolmsg-table", {
        args: ["build", file.name, BUILT_TABLE], files: [{ path: file.name, bytes }], outputs: [BUILT_TABLE],
      });
      if (run.status === undefined || run.status === null) {
        tablesOfFiles.delete(file);
        return { problem: [["stopped", "tolmsg-table", run.failure || "unknown failure"]] };
      }
      if (run.status === 0) return { table: run.outputs[BUILT_TABLE], notes: [...page.messageLines(run.stderr), ["listingBuilt", file.name]] };
      if (bytes.length === TABLE_SIZE) return { table: bytes, notes: [] };
      return { problem: [["notTable", file.name, bytes.length], ...page.messageLines(run.stderr)] };
    })());
  }
  return tablesOfFiles.get(file);
}

Object.assign(page, { TABLE_SIZE, LARGEST_LISTING, chosenFiles, chooseTable, imagePath, tableOf, dumpChosen });
})(window.tolmsgPage = window.tolmsgPage || {});
