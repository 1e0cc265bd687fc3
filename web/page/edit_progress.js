// How far the translation has come: the progress line (the messages
// translated, of how many, and the bytes left in the region), the list
// filtered by the edits (untranslated, changed, over their room), and the
// next untranslated message for the editor to go on to.
"use strict";
(function (page) {

const progressLine = document.getElementById("changed-count");
const filterChoices = [...document.querySelectorAll('input[name="show"]')];

let notice = null; // a phrase said after the line until the edits change

// A message's room, and what it will hold once the patch is written: its
// edit where the edit can be written (tolmsg-insert's length and room for
// it), else its own text (tolmsg-script's).
function roomAndUse(message) {
  const edit = page.editOf(message.number);
  return edit && !page.fitProblem(edit.fit) ? { room: edit.fit.room, used: edit.fit.length }
                                            : { room: message.room, used: message.length };
}

// With pointers a message's room is its stretch's, shared with the messages
// beside it: the bytes left are the region's bytes that no record takes.
function bytesLeft() {
  if (page.pointerListing() && page.freeBytes() !== null) return page.freeBytes();
  let left = 0;
  for (const message of page.scriptMessageList()) {
    const { room, used } = roomAndUse(message);
    left += Math.max(room - used, 0);
  }
  return left;
}

function renderProgress() {
  const edits = page.keptEdits();
  const total = page.scriptMessageList().length;
  const unfit = edits.filter((edit) => page.fitProblem(edit.fit)).length;
  const left = bytesLeft();
  progressLine.textContent = [page.t("translatedCount", edits.length, total) + (unfit ? page.t("unfitCount", unfit) : ""),
                              page.t("bytesLeft", left), notice ? page.t(notice) : ""].filter(Boolean).join(page.t("gap"));
  Object.assign(progressLine.dataset, { count: edits.length, total, unfit, left });
}

// Says `phrase` after the line (null: nothing), and shows the line anew.
function noteProgress(phrase) {
  notice = phrase;
  renderProgress();
}

// ---------------------------------------------------------------------------
// The filter.

const chosenFilter = () => filterChoices.find((choice) => choice.checked).value;

// Whether the filter lets message `number` show; the one open in the editor always does.
function shownByEdits(number) {
  const edit = page.editOf(number);
  switch (chosenFilter()) {
  case "untranslated": return !edit || page.editorNumber() === number;
  case "changed": return Boolean(edit) || page.editorNumber() === number;
  case "unfit": return Boolean(edit && page.fitProblem(edit.fit)) || page.editorNumber() === number;
  default: return true;
  }
}

function resetFilter() {
  filterChoices[0].checked = true;
}

for (const choice of filterChoices) choice.addEventListener("change", () => page.applySearch());

// The first message after `number` (from the top again past the last)
// that has no edit and that the search and the filter show; or null.
function nextUntranslated(number) {
  const list = page.scriptMessageList();
  const at = list.findIndex((message) => message.number === number);
  for (let step = 1; step < list.length; step++) {
    const message = list[(at + step) % list.length];
    if (!page.editOf(message.number) && !message.item.hidden) return message.number;
  }
  return null;
}

Object.assign(page, { renderProgress, noteProgress, shownByEdits, resetFilter, nextUntranslated });
})(window.tolmsgPage = window.tolmsgPage || {});
