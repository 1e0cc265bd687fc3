// The editor: a message's text opened in its entry in the list, in a box
// that grows with it, its room checked by tolmsg-insert (edit_session.js)
// as the user types, with its warnings (the game's codes the text drops,
// adds or reorders, and lines past the game's window, edit_window.js); kept as the message's edit (editor.js), kept and on to
// the next untranslated message, or dropped. Leaving it with text not kept
// asks first (keep, drop, or stay), whichever way it is left.
"use strict";
(function (page) {

const panel = document.getElementById("editor-panel");
const home = document.getElementById("editor-home");
const heading = document.getElementById("editor-heading");
const original = document.getElementById("editor-original");
const textarea = document.getElementById("editor");
const room = document.getElementById("editor-room");
const leaveDialog = document.getElementById("leave-dialog");
const leaveText = document.getElementById("leave-text");
const messageList = document.getElementById("messages");

let open = null; // {number, item, startText, answer: {text, fit}, asking}
let leaving = null; // the number of the message the leave dialog asks about
let lastKeep = Promise.resolve(); // the last edit kept, until it is stored

// Opens message `number` in the editor, once the one open is left.
async function openEditor(number) {
  if (!page.editing()) return;
  if (open && open.number === number) {
    textarea.focus();
    return;
  }
  if (!await leaveEditor() || !page.editing()) return;
  showEditor(number);
}

function showEditor(number) {
  const message = page.scriptMessage(number);
  const edit = page.editOf(number);
  open = { number, item: message.item, startText: edit ? edit.text : message.text, answer: null, asking: false };
  heading.textContent = page.t("editorHeading", number);
  panel.lang = document.documentElement.lang; // the page's words, in the list's Japanese
  page.fillMessageText(original, message.text);
  textarea.value = open.startText;
  room.textContent = "";
  room.dataset.current = "false";
  message.item.classList.add("editing"); // its texts give way to the editor's
  message.item.append(panel);
  panel.hidden = false;
  textarea.focus();
  growEditor();
  askFit();
}

function closeEditor() {
  if (leaveDialog.open) leaveDialog.close("stay");
  if (!open) return;
  const { number, item } = open;
  item.classList.remove("editing");
  panel.hidden = true;
  home.append(panel);
  open = null;
  if (!item.hidden && !page.shownByEdits(number)) page.applySearch(); // shown only while it was open
}

// The box as tall as its text, so that no line is scrolled out of sight.
function growEditor() {
  if (!open) return;
  const style = getComputedStyle(textarea);
  textarea.style.height = "auto";
  textarea.style.height = `${textarea.scrollHeight + parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth)}px`;
}

// Leaves the editor: at once where it holds the text it was opened with,
// else after asking whether to keep the text, drop it, or stay. Resolves
// to whether the editor was left.
async function leaveEditor() {
  if (!open) return true;
  const asked = open;
  if (textarea.value === asked.startText) {
    closeEditor();
    return true;
  }
  const choice = await askLeave(asked.number);
  if (open !== asked) return open === null;
  if (choice === "keep") {
    lastKeep = keepOpen().catch(page.reportUnexpected);
  } else if (choice === "drop") {
    closeEditor();
  } else {
    textarea.focus();
    return false;
  }
  return true;
}

// Before other files are dumped (which ends the editing): the editor left as
// any other way, the text kept (and stored) or dropped; false when the user
// goes on editing.
async function leaveForOtherFiles() {
  if (!await leaveEditor()) return false;
  await lastKeep;
  return true;
}

// The message open has a new edit, restored or imported: the editor shows
// it where it still holds the text it was opened with (else the text typed
// stays, and leaving asks about it), and asks about its room again.
function refreshOpenEditor() {
  if (!open) return;
  const edit = page.editOf(open.number);
  const text = edit ? edit.text : page.scriptMessage(open.number).text;
  if (textarea.value === open.startText && textarea.value !== text) {
    textarea.value = text;
    growEditor();
  }
  open.startText = text;
  recheckEditor();
}

// The dialog's answer: "keep", "drop" or "stay" (its buttons' values;
// Escape stays).
function askLeave(number) {
  leaving = number;
  leaveText.textContent = page.t("leaveQuestion", number);
  leaveDialog.returnValue = "";
  leaveDialog.showModal();
  return new Promise((resolve) => leaveDialog.addEventListener("close", () => {
    leaving = null;
    resolve(leaveDialog.returnValue || "stay");
  }, { once: true }));
}

// Escape and Close: the editor left as any other way, the focus back on its message.
async function closeFromEditor() {
  const item = open.item;
  if (await leaveEditor()) item.focus();
}

// tolmsg-insert is asked about one text at a time: the latest, once the
// answer about the one before has come (and again where the checks changed
// while it was asked).
function askFit() {
  if (!open || open.asking) return;
  const asked = open;
  const text = textarea.value;
  asked.asking = true;
  asked.recheck = false;
  fitOf(asked.number, text).then((fit) => {
    asked.asking = false;
    if (open !== asked) return;
    asked.answer = { text, fit };
    renderRoom(fit);
    if (textarea.value === text && !asked.recheck) {
      room.dataset.current = "true"; // scripts that drive the page wait on it
    } else {
      askFit();
    }
  }).catch(page.reportUnexpected);
}

async function fitOf(number, text) {
  const session = page.editSession();
  if (!session) return { failure: "closed" };
  await session;
  const run = await page.fitTexts([[number, text]]);
  return run.failure ? { failure: run.failure } : run.answer[0];
}

// Asks again about the text the editor holds (the checks have changed).
function recheckEditor() {
  if (!open) return;
  open.recheck = true; // an answer on its way may be under the checks before
  room.dataset.current = "false";
  askFit();
}

// A list of tolmsg-insert's own words (English), each after a label in the
// page's words where `label` gives one.
function programLines(className, lines, label = () => null) {
  const list = document.createElement("ul");
  list.className = className;
  for (const line of lines) {
    const item = document.createElement("li");
    const words = document.createElement("span");
    words.lang = "en";
    words.textContent = typeof line === "string" ? line : line.text;
    const named = label(line);
    if (named) {
      const kind = document.createElement("span");
      kind.className = "kind";
      kind.textContent = named;
      item.append(kind, " ");
    }
    item.append(words);
    list.append(item);
  }
  return list;
}

// The room the message has, as tolmsg-insert tells it for the text typed,
// and what is wrong with the text (errors) or may be (warnings).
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
  Object.assign(room.dataset, { length: fit.length || 0, room: fit.room || 0, fits: String(Boolean(fit.fits)),
                                roomFrom: fit.movable === undefined ? "own" : "stretch", moving: String(Boolean(fit.moved)) });
  if (fit.movable !== undefined && !fit.failure) {
    // Its room is what its stretch leaves it once the messages after it move.
    const moving = document.createElement("p");
    moving.className = fit.moved ? "moving" : "";
    moving.textContent = page.t("stretchRoom", fit.own_room) + (fit.moved ? page.t("movingMark", fit.moved, fit.moves ? fit.new_offset : null) : "");
    room.append(moving);
  }
  if (fit.errors && fit.errors.length) room.append(programLines("errors", fit.errors));
  const warnings = fit.warnings || [];
  room.dataset.warnings = String(warnings.length);
  if (warnings.length) {
    room.append(programLines("warnings", warnings, (warning) => page.t(warning.codes ? "warningCodes" : "warningWindow")));
  }
}

// Keeps what the editor holds as the message's edit; its own text removes
// the edit. The editor closes at once; the promise ends once the edit is stored.
async function keepOpen() {
  const kept = open;
  const text = textarea.value;
  const focused = panel.contains(document.activeElement);
  closeEditor();
  if (focused) kept.item.focus();
  const fit = kept.answer && kept.answer.text === text ? kept.answer.fit : await fitOf(kept.number, text);
  await page.setEdits([{ number: kept.number, text, fit }]);
  // Kept out of the filter's sight: the focus goes to the list, not lost.
  if (kept.item.hidden && (document.activeElement === kept.item || document.activeElement === document.body)) messageList.focus();
}

// Keeps the edit and opens the next untranslated message that the list
// shows; where there is none, says so.
function keepAndNext() {
  const next = page.nextUntranslated(open.number);
  const kept = keepOpen();
  if (next === null) {
    kept.then(() => page.noteProgress("noneUntranslated")).catch(page.reportUnexpected);
    return;
  }
  kept.catch(page.reportUnexpected);
  showEditor(next);
  page.scriptMessage(next).item.scrollIntoView({ block: "nearest" });
}

// The number of the message open in the editor, or null.
const editorNumber = () => (open ? open.number : null);

messageList.addEventListener("click", (event) => {
  const button = event.target.closest("button.edit");
  if (button) openEditor(Number(button.dataset.number)).catch(page.reportUnexpected);
});
messageList.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && event.target.matches("#messages > li")) {
    event.preventDefault();
    openEditor(Number(event.target.dataset.number)).catch(page.reportUnexpected);
  }
});
textarea.addEventListener("input", () => {
  room.dataset.current = "false";
  growEditor();
  askFit();
});
window.addEventListener("resize", growEditor);
// Ctrl+Enter keeps; Ctrl+Shift+Enter keeps and goes on to the next untranslated message.
panel.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    if (event.shiftKey) {
      keepAndNext();
    } else {
      keepOpen().catch(page.reportUnexpected);
    }
  } else if (event.key === "Escape") {
    event.preventDefault();
    closeFromEditor().catch(page.reportUnexpected);
  }
});
document.getElementById("save-edit").addEventListener("click", () => keepOpen().catch(page.reportUnexpected));
document.getElementById("save-next-edit").addEventListener("click", keepAndNext);
document.getElementById("cancel-edit").addEventListener("click", () => closeFromEditor().catch(page.reportUnexpected));

// The editor's words, anew in the chosen language.
function renderPanelWords() {
  if (leaving !== null) leaveText.textContent = page.t("leaveQuestion", leaving);
  if (!open) return;
  heading.textContent = page.t("editorHeading", open.number);
  panel.lang = document.documentElement.lang;
  if (open.answer) renderRoom(open.answer.fit);
}

Object.assign(page, { closeEditor, editorNumber, renderPanelWords, recheckEditor, leaveForOtherFiles, refreshOpenEditor });
})(window.tolmsgPage = window.tolmsgPage || {});
