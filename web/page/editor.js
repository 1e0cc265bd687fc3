// The editor: a message's new text written in place of its own, its room
// checked as the user types by tolmsg-insert (edit_session.js), and the
// edits kept: marked in the list, counted, kept in the browser
// (edit_store.js) as soon as each is kept, and offered back when the same
// image and table are opened again.
"use strict";
(function (page) {

const section = document.getElementById("edits");
const panel = document.getElementById("editor-panel");
const home = document.getElementById("editor-home");
const heading = document.getElementById("editor-heading");
const original = document.getElementById("editor-original");
const textarea = document.getElementById("editor");
const room = document.getElementById("editor-room");
const changedCount = document.getElementById("changed-count");
const changedOnly = document.getElementById("changed-only");
const offer = document.getElementById("restore-offer");
const offerText = document.getElementById("restore-text");
const storageStatus = document.getElementById("storage-status");
const messageList = document.getElementById("messages");

// What is being edited: the image and table, their identity in the store,
// the kept edits (number -> {number, offset, original, text, fit}), the
// edits offered back from the store, the message open in the editor.
let work = null;
const edits = new Map();

function startEditing({ romFile, table }) {
  stopEditing();
  const state = { romFile, table, key: null, offered: null, opened: null, storage: null };
  work = state;
  section.hidden = false;
  renderCount();
  // After the dump is on screen: tolmsg-insert's session, and the store.
  state.opened = page.openEditSession(romFile, table);
  (async () => {
    const key = `${await page.fileIdentity(romFile)}:${page.bytesIdentity(table)}`;
    if (work !== state) return;
    state.key = key;
    const kept = await page.loadEdits(key);
    if (work !== state) return;
    if (kept.failure) {
      showStorage(["storageFailed", kept.failure]);
    } else if (kept.value && kept.value.edits.length) {
      state.offered = kept.value;
      renderOffer();
    }
    if (edits.size) await persist(); // kept before the store answered
    // Scripts that drive the page (its tests) wait on this.
    if (work === state) section.dataset.identity = key;
  })().catch(page.reportUnexpected);
}

function stopEditing() {
  closeEditor();
  page.closeEditSession();
  edits.clear();
  work = null;
  section.hidden = true;
  offer.hidden = true;
  storageStatus.textContent = "";
  delete section.dataset.identity;
  changedOnly.checked = false;
}

// ---------------------------------------------------------------------------
// The editor, opened in the message's entry.

let open = null; // {number, item, asked: text, answer: {text, fit}}

function openEditor(number) {
  if (!work) return;
  if (open && open.number === number) return;
  if (open && textarea.value !== open.startText) keepOpen().catch(page.reportUnexpected); // moving on keeps what was written
  closeEditor();
  const message = page.scriptMessage(number);
  const edit = edits.get(number);
  open = { number, item: message.item, startText: edit ? edit.text : message.text, answer: null, asking: false };
  heading.textContent = page.t("editorHeading", number);
  panel.lang = document.documentElement.lang; // the page's words, in the list's Japanese
  page.fillMessageText(original, message.text);
  textarea.value = open.startText;
  room.textContent = "";
  room.dataset.current = "false";
  message.item.append(panel);
  panel.hidden = false;
  textarea.focus();
  askFit();
}

function closeEditor() {
  if (!open) return;
  panel.hidden = true;
  home.append(panel);
  open = null;
}

// tolmsg-insert is asked about one text at a time: the latest, once the
// answer about the one before has come.
function askFit() {
  if (!open || open.asking) return;
  const asked = open;
  const text = textarea.value;
  asked.asking = true;
  fitOf(asked.number, text).then((fit) => {
    asked.asking = false;
    if (open !== asked) return;
    asked.answer = { text, fit };
    renderRoom(fit);
    // Whether the room shown is the text's as it is now (scripts that drive the page wait on it).
    room.dataset.current = String(textarea.value === text);
    if (textarea.value !== text) askFit();
  }).catch(page.reportUnexpected);
}

async function fitOf(number, text) {
  if (!work) return { failure: "closed" };
  await work.opened;
  const run = await page.fitTexts([[number, text]]);
  return run.failure ? { failure: run.failure } : run.answer[0];
}

function renderRoom(fit) {
  room.textContent = "";
  const line = document.createElement("p");
  if (fit.failure) {
    line.textContent = page.t("stopped", "tolmsg-insert", fit.failure);
  } else if (fit.length > 0) {
    line.textContent = page.t("roomUsed", fit.length, fit.room) +
      (fit.length > fit.room ? page.t("overBy", fit.length - fit.room) : fit.unchanged ? page.t("asOriginal") : "");
  } else {
    line.textContent = page.t("roomOnly", fit.room);
  }
  room.append(line);
  Object.assign(room.dataset, { length: fit.length || 0, room: fit.room || 0, fits: String(Boolean(fit.fits)) });
  if (fit.errors && fit.errors.length) {
    const list = document.createElement("ul");
    for (const error of fit.errors) {
      const item = document.createElement("li");
      item.lang = "en"; // tolmsg-insert's own words
      item.textContent = error;
      list.append(item);
    }
    room.append(list);
  }
}

// Keeps what the editor holds as the message's edit; its own text removes the edit.
async function keepOpen() {
  const kept = open;
  const text = textarea.value;
  const focused = panel.contains(document.activeElement);
  closeEditor();
  if (focused) kept.item.focus();
  const fit = kept.answer && kept.answer.text === text ? kept.answer.fit : await fitOf(kept.number, text);
  await setEdits([{ number: kept.number, text, fit }]);
}

function cancelOpen() {
  const item = open.item;
  closeEditor();
  item.focus();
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
  renderCount();
  page.applySearch();
  await persist();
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

function renderCount() {
  const unfit = [...edits.values()].filter((edit) => fitProblem(edit.fit)).length;
  changedCount.textContent = page.t("changedCount", edits.size) + (unfit ? page.t("unfitCount", unfit) : "");
  changedCount.dataset.count = String(edits.size);
}

// Whether the filter lets message `number` show.
function shownByEdits(number) {
  return !changedOnly.checked || edits.has(number);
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
  const saved = await page.saveEdits(state.key, page.chosenFiles().romFile.name, list);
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
  closeEditor();
  const numbers = [...edits.keys()];
  edits.clear();
  work.offered = null;
  renderOffer();
  for (const number of numbers) renderMessage(number);
  renderCount();
  page.applySearch();
  const removed = work.key ? await page.removeEdits(work.key) : { value: true };
  showStorage(removed.failure ? ["storageFailed", removed.failure] : ["discarded", count]);
}

// ---------------------------------------------------------------------------

messageList.addEventListener("click", (event) => {
  const button = event.target.closest("button.edit");
  if (button) openEditor(Number(button.dataset.number));
});
messageList.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && event.target.matches("#messages > li")) {
    event.preventDefault();
    openEditor(Number(event.target.dataset.number));
  }
});
textarea.addEventListener("input", () => {
  room.dataset.current = "false";
  askFit();
});
panel.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    keepOpen().catch(page.reportUnexpected);
  } else if (event.key === "Escape") {
    event.preventDefault();
    cancelOpen();
  }
});
document.getElementById("save-edit").addEventListener("click", () => keepOpen().catch(page.reportUnexpected));
document.getElementById("cancel-edit").addEventListener("click", cancelOpen);
document.getElementById("restore-edits").addEventListener("click", () => restoreEdits().catch(page.reportUnexpected));
document.getElementById("discard-edits").addEventListener("click", () => discardEdits().catch(page.reportUnexpected));
changedOnly.addEventListener("change", () => page.applySearch());

// The words of what the editor shows, anew in the chosen language.
function renderEditorWords() {
  if (!work) return;
  renderCount();
  renderOffer();
  showStorage(work.storage);
  for (const number of edits.keys()) renderMessage(number);
  if (open) {
    heading.textContent = page.t("editorHeading", open.number);
    if (open.answer) renderRoom(open.answer.fit);
  }
}

// The kept edits, and the table they are written with, for the downloads and the import.
const keptEdits = () => [...edits.values()];
const editedTable = () => work && work.table;
const editing = () => Boolean(work);

Object.assign(page, { startEditing, stopEditing, shownByEdits, renderEditorWords, keptEdits, editedTable, editing, applyEdits,
                      fitProblem });
})(window.tolmsgPage = window.tolmsgPage || {});
