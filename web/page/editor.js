// The edits: messages' new texts kept in place of their own (written in
// the editor, edit_panel.js, or imported, import.js), marked in the list,
// counted (edit_progress.js), kept in the browser (edit_store.js) as soon
// as each is kept, and offered back when the same image and table are
// opened again.
"use strict";
(function (page) {

const section = document.getElementById("edits");
const offer = document.getElementById("restore-offer");
const offerText = document.getElementById("restore-text");
const storageStatus = document.getElementById("storage-status");
const changedCount = document.getElementById("changed-count");

// What is being edited: the image and table, their identity in the store,
// the edits offered back from the store, tolmsg-insert's session
// (`opened`) and the store's first answer (`stored`), each a promise; and
// the kept edits (number -> {number, offset, original, text, fit}).
let work = null;
const edits = new Map();

function startEditing({ romFile, table }) {
  stopEditing();
  const state = { romFile, table, key: null, offered: null, opened: null, stored: null, storage: null, listing: null };
  work = state;
  section.hidden = false;
  page.renderProgress();
  // After the dump is on screen: tolmsg-insert's session, and the store.
  state.opened = page.openEditSession(romFile, table);
  state.stored = (async () => {
    const key = `${await page.fileIdentity(romFile)}:${page.bytesIdentity(table)}`;
    if (work !== state) return;
    state.key = key;
    const kept = await page.loadEdits(key);
    if (work !== state) return;
    if (kept.value && kept.value.pointers && !state.listing) state.listing = kept.value.pointers;
    if (kept.failure) {
      showStorage(["storageFailed", kept.failure]);
    } else if (kept.value && kept.value.edits.length) {
      state.offered = kept.value;
      renderOffer();
    }
    if (edits.size || state.listing) await persist(); // kept before the store answered
    // Scripts that drive the page (its tests) wait on this.
    if (work === state) section.dataset.identity = key;
  })().catch(page.reportUnexpected);
  page.startPointers(romFile, table);
}

function stopEditing() {
  page.stopPointers();
  page.closeEditor();
  page.closeEditSession();
  edits.clear();
  work = null;
  section.hidden = true;
  offer.hidden = true;
  storageStatus.textContent = "";
  delete section.dataset.identity;
  page.resetFilter();
}

// Sets each {number, text, fit}: an edit, or none where the text is the message's own.
async function setEdits(list) {
  for (const { number, text, fit } of list) {
    const message = page.scriptMessage(number);
    if (text === message.text) {
      edits.delete(number);
    } else {
      edits.set(number, { number, offset: message.offset, original: message.text, text, fit });
    }
    renderMessage(number);
  }
  if (list.some(({ number }) => number === page.editorNumber())) page.refreshOpenEditor();
  page.noteProgress(null);
  page.applySearch();
  await syncLengths();
  await persist();
}

// The lengths of the edits that can be written, which the rooms of
// messages that may move are laid out with.
async function syncLengths() {
  const lengths = [...edits.values()].filter((edit) => !fitProblem(edit.fit)).map((edit) => [edit.number, edit.fit.length]);
  const state = work;
  const set = await page.setSessionLengths(lengths);
  if (work !== state || !state) return;
  state.freeBytes = set.answer && set.answer.free_bytes !== undefined ? set.answer.free_bytes : null;
  page.renderProgress();
}

// Every kept edit fitted again (the listing that messages move by has changed).
async function refitEdits() {
  await syncLengths();
  await applyEdits([...edits.values()].map(({ number, text }) => ({ number, text })));
}

// Fits every {number, text} at once, and keeps them as edits.
async function applyEdits(list) {
  if (!work) return;
  await work.opened;
  const run = await page.fitTexts(list.map(({ number, text }) => [number, text]));
  const fits = run.failure ? list.map(() => ({ failure: run.failure })) : run.answer;
  await setEdits(list.map(({ number, text }, k) => ({ number, text, fit: fits[k] })));
}

// ---------------------------------------------------------------------------
// The list: each changed message marked, with its new and original texts.

function fitProblem(fit) {
  if (!fit || fit.failure) return "editUnchecked";
  if (fit.fits) return null;
  return fit.length > fit.room ? "editOver" : "editUnwritable";
}

function renderMessage(number) {
  const message = page.scriptMessage(number);
  const item = message.item;
  const edit = edits.get(number);
  item.classList.toggle("changed", Boolean(edit));
  item.classList.toggle("unfit", Boolean(edit && fitProblem(edit.fit)));
  for (const node of item.querySelectorAll(".edit-state, .original-text")) node.remove();
  const text = item.querySelector(".message-text");
  page.fillMessageText(text, edit ? edit.text : message.text);
  message.editKey = edit ? page.searchKey(edit.text) : null;
  if (!edit) return;
  const state = document.createElement("span");
  state.className = "edit-state";
  const problem = fitProblem(edit.fit);
  state.textContent = problem ? `${page.t("editChanged")}: ${page.t(problem, edit.fit.length, edit.fit.room)}` : page.t("editChanged");
  if (!problem && edit.fit.moved) {
    state.classList.add("moving");
    state.textContent += page.t("movingMark", edit.fit.moved, null);
  }
  item.querySelector(".place").after(state);
  const was = document.createElement("span");
  was.className = "original-text";
  const label = document.createElement("span");
  label.className = "original-label";
  label.textContent = page.t("originalLabel");
  const pieces = document.createElement("span");
  page.fillMessageText(pieces, message.text);
  was.append(label, " ", pieces);
  text.after(was);
}

// ---------------------------------------------------------------------------
// The store: every kept edit at once, and the edits offered back.

function storedForm(edit) {
  return { number: edit.number, offset: edit.offset, original: edit.original, text: edit.text };
}

async function persist() {
  const state = work;
  if (!state || !state.key) return; // stored once the identity is known
  const list = [...edits.values()].map(storedForm);
  // Edits offered and not yet taken stay in the store beside the new ones.
  if (state.offered) list.push(...state.offered.edits.filter((edit) => !edits.has(edit.number)));
  const saved = await page.saveEdits(state.key, page.chosenFiles().romFile.name, list, state.listing);
  if (work !== state) return;
  showStorage(saved.failure ? ["storageFailed", saved.failure] : list.length ? ["storageSaved", list.length] : null);
  section.dataset.saves = String(Number(section.dataset.saves || 0) + 1); // scripts that drive the page wait on it
}

function showStorage(phrase) {
  if (work) work.storage = phrase;
  storageStatus.textContent = phrase ? page.t(...phrase) : "";
  storageStatus.classList.toggle("failed", Boolean(phrase && phrase[0] === "storageFailed"));
}

function renderOffer() {
  const offered = work && work.offered;
  offer.hidden = !offered;
  if (offered) offerText.textContent = page.t("restoreOffer", offered.edits.length, new Date(offered.saved).toLocaleString(page.t("locale")));
}

async function restoreEdits() {
  const offered = work && work.offered;
  if (!offered) return;
  work.offered = null;
  renderOffer();
  const list = offered.edits.filter((edit) => !edits.has(edit.number) && page.scriptMessage(edit.number) &&
    page.scriptMessage(edit.number).offset === edit.offset && page.scriptMessage(edit.number).text === edit.original);
  await applyEdits(list);
  showStorage(["restored", list.length]);
  changedCount.focus();
}

async function discardEdits() {
  const count = edits.size + (work && work.offered ? work.offered.edits.length : 0);
  if (!work || count === 0 || !window.confirm(page.t("discardConfirm", count))) return;
  page.closeEditor();
  const numbers = [...edits.keys()];
  edits.clear();
  work.offered = null;
  renderOffer();
  for (const number of numbers) renderMessage(number);
  page.noteProgress(null);
  page.applySearch();
  // An imported pointer listing stays: it is no edit.
  const removed = !work.key ? { value: true }
    : work.listing ? await page.saveEdits(work.key, page.chosenFiles().romFile.name, [], work.listing)
    : await page.removeEdits(work.key);
  showStorage(removed.failure ? ["storageFailed", removed.failure] : ["discarded", count]);
}

document.getElementById("restore-edits").addEventListener("click", () => restoreEdits().catch(page.reportUnexpected));
document.getElementById("discard-edits").addEventListener("click", () => discardEdits().catch(page.reportUnexpected));

// The words of what the editor shows, anew in the chosen language.
function renderEditorWords() {
  if (!work) return;
  page.renderProgress();
  renderOffer();
  showStorage(work.storage);
  for (const number of edits.keys()) renderMessage(number);
  page.renderPanelWords();
}

// The kept edits, for the editor, the progress, the downloads and the import.
const keptEdits = () => [...edits.values()];
const editOf = (number) => edits.get(number);
const editedTable = () => work && work.table;
const editing = () => Boolean(work);
// tolmsg-insert's session, once open (null when nothing is being edited).
const editSession = () => work && work.opened;
// Resolves once the store has said which edits it keeps for this image.
const editsSettled = () => (work ? work.stored : Promise.resolve());
// The pointer listing imported for this image ({name, bytes}), as the store
// keeps it; or null.
const storedListing = () => (work ? work.listing : null);
async function keepListing(listing) {
  if (!work) return;
  work.listing = listing;
  await persist();
}
// The region's bytes that no record takes once the edits that can be
// written are, as tolmsg-insert counts them; null until it has said.
const freeBytes = () => (work && work.freeBytes !== undefined ? work.freeBytes : null);
// How many edits the store offers back that are not restored yet.
const offeredCount = () => (work && work.offered ? work.offered.edits.length : 0);

Object.assign(page, { startEditing, stopEditing, renderEditorWords, keptEdits, editOf, editedTable, editing, editSession,
                      editsSettled, offeredCount, setEdits, applyEdits, fitProblem, refitEdits, storedListing, keepListing,
                      freeBytes });
})(window.tolmsgPage = window.tolmsgPage || {});
