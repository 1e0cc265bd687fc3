// The game's pointers to its messages, by which messages may move: found by
// tolmsg-pointers in its worker as soon as an image is being edited, or a
// listing imported (checked against the image by tolmsg-insert, as the
// console checks it, and kept with the edits). An imported listing replaces
// the one found. The summary line (#pointers, with data-found and
// data-pinned once known), its details (each table as tolmsg-pointers
// reports it, and the messages with no pointer), and the listing that the
// editor's rooms (edit_session.js) and the downloads use.
"use strict";
(function (page) {

const summary = document.getElementById("pointers");
const details = document.getElementById("pointer-details");
const tablesHeading = document.getElementById("pointer-tables-heading");
const tablesList = document.getElementById("pointer-tables");
const pinnedHeading = document.getElementById("pinned-heading");
const pinnedList = document.getElementById("pinned-messages");
const importInput = document.getElementById("import-pointers");
const importStatus = document.getElementById("pointers-status");
const importErrors = document.getElementById("pointers-errors");
const LISTING = "out/pointers.txt";

// The pointers now: the image, the finder's run ({status, lines}), and the
// listing in use ({source: "found" | "imported", name, bytes, found, pinned}).
let state = null;
let shownImport = null; // {phrase, errors}
let importNumber = 0;

function startPointers(romFile, table) {
  stopPointers();
  const current = { romFile, table, group: page.runGroup(), finder: null, listing: null, settled: false };
  state = current;
  render();
  run(current).catch(page.reportUnexpected);
}

function stopPointers() {
  if (state) page.stopGroup(state.group);
  state = null;
  shownImport = null;
  ++importNumber;
  renderImport();
  render();
}

async function run(current) {
  const image = page.imagePath(current.romFile, null);
  const finding = page.runTool("tolmsg-pointers", {
    args: ["--listing", LISTING, image], files: [{ path: image, blob: current.romFile }], outputs: [LISTING],
  }, current.group);
  await page.editsSettled();
  if (state !== current) return;
  const kept = page.storedListing();
  if (kept) await useListing(current, { source: "imported", name: kept.name, bytes: kept.bytes });
  const found = await finding;
  if (state !== current || found.stopped) return;
  current.finder = page.finished(found)
    ? { status: found.status, lines: page.messageLines(found.stdout, Infinity), notes: page.messageLines(found.stderr) }
    : { failure: found.failure || "unknown failure" };
  const bytes = page.finished(found) && found.status === 0 ? found.outputs[LISTING] : null;
  if (!current.listing && bytes) await useListing(current, { source: "found", name: "tolmsg-pointers", bytes });
  current.settled = true;
  render();
}

// Gives the editor's session the listing; the kept edits are fitted again
// by it. Resolves to the session's errors, or null once it is in use.
async function useListing(current, listing) {
  await page.editSession();
  const set = await page.setSessionPointers(listing.bytes);
  if (state !== current) return null;
  const answer = set.failure ? { errors: [set.failure] } : set.answer;
  if (answer.errors) return answer.errors;
  current.listing = { ...listing, found: answer.found, pinned: answer.pinned };
  render();
  await page.refitEdits();
  page.recheckEditor();
  return null;
}

// The listing the downloads move messages by: its bytes, or null.
const pointerListing = () => (state && state.listing ? state.listing.bytes : null);

// ---------------------------------------------------------------------------
// Importing a listing: tolmsg-insert --check reads it and checks it against
// the image with no edit, as the console does; only a listing it takes is kept.

async function importListing(file) {
  const current = state;
  if (!current) return;
  const number = ++importNumber;
  importStatus.dataset.started = String(number);
  const finish = (phrase, errors = []) => {
    shownImport = { phrase, errors };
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
  const image = page.imagePath(current.romFile, null);
  // Under its own name, so that tolmsg-insert's errors name it as the console's do.
  const own = file.name.replace(/[\\/]/g, "_") || "pointers.txt";
  const listingPath = [image, "tol.tbl", "none.json", "-"].includes(own) || own.startsWith("-") ? `listing/${own}` : own;
  const run = await page.runTool("tolmsg-insert", {
    args: ["--check", "--table", "tol.tbl", "--pointers", listingPath, "--", image, "none.json"],
    files: [{ path: image, blob: current.romFile }, { path: "tol.tbl", bytes: current.table },
            { path: listingPath, bytes }, { path: "none.json", bytes: new TextEncoder().encode("[]\n") }],
  });
  if (state !== current || number !== importNumber) return;
  if (!page.finished(run)) {
    finish(["stopped", "tolmsg-insert", run.failure || "unknown failure"]);
    return;
  }
  if (run.status !== 0) {
    finish(["pointersRefused", file.name], page.messageLines(run.stderr, Infinity));
    return;
  }
  const errors = await useListing(current, { source: "imported", name: file.name, bytes });
  if (state !== current || number !== importNumber) return;
  if (errors) {
    finish(["pointersRefused", file.name], errors.map((error) => (typeof error === "string" ? error : error.message)));
    return;
  }
  await page.keepListing({ name: file.name, bytes });
  finish(["pointersImported", file.name, state.listing.found]);
}

// ---------------------------------------------------------------------------
// What is shown.

function render() {
  tablesList.textContent = "";
  pinnedList.textContent = "";
  delete summary.dataset.found;
  delete summary.dataset.pinned;
  details.hidden = true;
  if (!state) {
    summary.textContent = "";
    delete summary.dataset.source;
    return;
  }
  const { listing, finder } = state;
  const total = page.scriptMessageList().length;
  if (listing) {
    const tables = listing.source === "found" && finder && finder.lines ? finder.lines.filter((line) => line.startsWith("table ")) : [];
    summary.textContent = listing.source === "found"
      ? page.t("pointersFound", tables.length, listing.found, listing.pinned.length)
      : page.t("pointersImportedSummary", listing.name, listing.found, listing.pinned.length);
    Object.assign(summary.dataset, { found: listing.found, pinned: listing.pinned.length, source: listing.source });
    fillDetails(tables, listing.pinned);
  } else if (finder && state.settled) {
    summary.textContent = finder.failure ? page.t("stopped", "tolmsg-pointers", finder.failure)
                                         : page.t("pointersNone", [...finder.lines, ...finder.notes].slice(-1)[0] || "");
    Object.assign(summary.dataset, { found: 0, pinned: total, source: "none" });
  } else {
    summary.textContent = page.t("pointersFinding");
    delete summary.dataset.source;
  }
}

function fillDetails(tables, pinned) {
  details.hidden = false;
  tablesHeading.hidden = tables.length === 0;
  tablesHeading.textContent = page.t("pointerTables", tables.length);
  for (const line of tables) {
    const item = document.createElement("li");
    item.lang = "en"; // tolmsg-pointers' own words
    item.textContent = line;
    tablesList.append(item);
  }
  pinnedHeading.textContent = page.t("pinnedHeading", pinned.length);
  for (const number of pinned) {
    const item = document.createElement("li");
    const message = page.scriptMessage(number);
    item.textContent = message ? `#${number} @0x${message.offset.toString(16).toUpperCase()}` : `#${number}`;
    pinnedList.append(item);
  }
}

function renderImport() {
  importErrors.textContent = "";
  if (!shownImport) {
    importStatus.textContent = "";
    return;
  }
  importStatus.textContent = page.t(...shownImport.phrase);
  for (const error of shownImport.errors) {
    const item = document.createElement("li");
    item.lang = "en"; // tolmsg-insert's own words
    item.textContent = error;
    importErrors.append(item);
  }
}

function renderPointerWords() {
  render();
  renderImport();
}

importInput.addEventListener("change", () => {
  const file = importInput.files[0];
  importInput.value = "";
  if (file) importListing(file).catch(page.reportUnexpected);
});

Object.assign(page, { startPointers, stopPointers, pointerListing, renderPointerWords });
})(window.tolmsgPage = window.tolmsgPage || {});
