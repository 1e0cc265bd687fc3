// The game's window, a setting of the page's: how many glyphs a line may
// hold and how many lines a box, set once and kept in the browser's store
// beside the edits (edit_store.js), the same for every image. tolmsg-insert's
// session warns of a line or a box past them in its answer about each text
// (edit_session.js), which the editor shows (edit_panel.js).
"use strict";
(function (page) {

const widthInput = document.getElementById("max-width");
const linesInput = document.getElementById("max-lines");
const status = document.getElementById("window-status");
const fieldset = document.getElementById("window-setting");

const NONE = { maxWidth: 0, maxLines: 0 };
let chosen = NONE;
let phrase = null; // what the status says: [key, ...args] or null

// A field's limit: a whole number from 1, or 0 for an empty field (no
// limit); null for anything else.
function limitOf(input) {
  const text = input.value.trim();
  if (input.validity.badInput) return null; // typed, but no number
  if (text === "") return 0;
  return /^[0-9]+$/.test(text) && Number(text) >= 1 ? Number(text) : null;
}

function showChosen() {
  widthInput.value = chosen.maxWidth ? String(chosen.maxWidth) : "";
  linesInput.value = chosen.maxLines ? String(chosen.maxLines) : "";
}

function showStatus(next) {
  phrase = next;
  status.textContent = phrase ? page.t(...phrase) : "";
  status.classList.toggle("failed", Boolean(phrase && phrase[0] === "windowNotKept"));
}

// The setting the store keeps, read once as the page starts: every session
// waits for it (an unreadable store leaves no limits, and says why).
const loaded = (async () => {
  const kept = await page.loadSetting("window");
  if (kept.failure) {
    showStatus(["windowNotKept", kept.failure]);
  } else if (kept.value) {
    chosen = { maxWidth: Number(kept.value.maxWidth) || 0, maxLines: Number(kept.value.maxLines) || 0 };
  }
  showChosen();
  await page.setSessionChecks(chosen);
})().catch(page.reportUnexpected);

const windowLoaded = () => loaded;

// A field changed: a limit that is no whole number from 1 (nor empty) is
// put back as it was; else the session takes it, the editor asks again,
// and the store keeps it.
async function changeWindow() {
  await loaded;
  const maxWidth = limitOf(widthInput), maxLines = limitOf(linesInput);
  if (maxWidth === null || maxLines === null) {
    showChosen();
    showStatus(["windowInvalid"]);
    return;
  }
  if (maxWidth === chosen.maxWidth && maxLines === chosen.maxLines) return;
  chosen = { maxWidth, maxLines };
  await page.setSessionChecks(chosen);
  page.recheckEditor();
  const saved = await page.saveSetting("window", chosen);
  showStatus(saved.failure ? ["windowNotKept", saved.failure] : null);
  fieldset.dataset.saves = String(Number(fieldset.dataset.saves || 0) + 1); // scripts that drive the page wait on it
}

for (const input of [widthInput, linesInput]) {
  input.addEventListener("change", () => changeWindow().catch(page.reportUnexpected));
}

const renderWindowWords = () => showStatus(phrase);

Object.assign(page, { windowLoaded, renderWindowWords });
})(window.tolmsgPage = window.tolmsgPage || {});
