// No table yet: tolmsg-table find on the image and the words the user saw in
// the game, its report, and the table it implies as a listing, to use at
// once or to save.
"use strict";
(function (page) {

const findForm = document.getElementById("find-form");
const wordsInput = document.getElementById("words");
const findResults = document.getElementById("find-results");
const findStatus = document.getElementById("find-status");

let findNumber = 0;
let findGroup = null;
let findState = null; // what the last search found, shown in #find-results

// One run on the words: the places where they were found under each fit on
// standard output, and the most supported fit as a listing (--listing) in a
// file of the run's own, read back when it ends.
const FOUND_LISTING = "found.tbl.txt";

async function runFind() {
  page.stopGroup(findGroup);
  findGroup = page.runGroup();
  const group = findGroup;
  const number = ++findNumber;
  findResults.dataset.started = String(number);
  const romFile = page.chosenFiles().romFile;
  const words = wordsInput.value.trim().split(/\s+/).filter(Boolean);
  if (!romFile || words.length === 0) {
    findState = { number, problem: romFile ? "findNeedWords" : "findNeedImage" };
    renderFindResults();
    return;
  }
  findState = { number, running: romFile.name };
  renderFindResults();
  const image = page.imagePath(romFile, null);
  const run = await page.runTool("tolmsg-table", {
    args: ["find", "--listing", FOUND_LISTING, "--", image, ...words],
    files: [{ path: image, blob: romFile }], outputs: [FOUND_LISTING],
  }, group);
  if (number !== findNumber) return;
  const listing = page.finished(run) && run.status === 0 ? run.outputs[FOUND_LISTING] : null;
  findState = { number, romName: romFile.name, run, listing };
  renderFindResults();
}

function renderFindResults() {
  if (!findState) return;
  const state = findState;
  const listingLink = document.getElementById("download-listing");
  if (listingLink && listingLink.href) URL.revokeObjectURL(listingLink.href);
  findResults.textContent = "";
  // The summary goes to the live #find-status, the details below it.
  const summary = [];
  const say = (text) => summary.push(text);
  const paragraph = (text) => {
    const node = document.createElement("p");
    node.textContent = text;
    findResults.append(node);
  };
  const block = (text) => {
    const node = document.createElement("pre");
    node.lang = "ja";
    node.tabIndex = 0; // a scrolled block is scrolled by keyboard too
    node.textContent = text;
    findResults.append(node);
  };
  if (state.problem) say(page.t(state.problem));
  if (state.running) say(page.t("findRunning", state.running));
  const run = state.run;
  if (run && !page.finished(run)) say(page.t("stopped", "tolmsg-table", run.failure || "unknown failure"));
  if (run && page.finished(run)) {
    say(page.t("findSummaryLine", run.status));
    if (run.stdout.length) block(page.utf8Text(run.stdout));
    if (run.stderr.length) block(page.utf8Text(run.stderr));
    const listing = state.listing;
    if (listing && listing.length) {
      paragraph(page.t("findListing"));
      block(page.utf8Text(listing));
      const actions = document.createElement("p");
      actions.className = "actions";
      const use = document.createElement("button");
      use.type = "button";
      use.id = "use-found-table";
      use.textContent = page.t("useFoundTable");
      const name = `${page.baseName(state.romName)}.tbl.txt`;
      use.addEventListener("click", async () => {
        if (!await page.leaveForOtherFiles()) return;
        page.chooseTable(new File([listing], name, { type: "text/plain" }));
        page.dumpChosen(performance.now()).catch(page.reportUnexpected);
      });
      const link = document.createElement("a");
      link.id = "download-listing";
      link.textContent = page.t("downloadListing");
      page.setDownload(link, listing, "text/plain;charset=utf-8", name);
      actions.append(use, link);
      findResults.append(actions);
    }
  }
  findStatus.textContent = summary.join("\n");
  if (!state.running) findResults.dataset.finished = String(state.number);
}

findForm.addEventListener("submit", (event) => {
  event.preventDefault();
  runFind().catch(page.reportUnexpected);
});

Object.assign(page, { renderFindResults });
})(window.tolmsgPage = window.tolmsgPage || {});
