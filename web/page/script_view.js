// The script view: tolmsg-script's messages as a list, each with its number,
// its offset and its text (codes that print no character as tags), searched
// as the user types; and the choice between it and the plain view.
"use strict";
(function (page) {

const messageList = document.getElementById("messages");
const searchInput = document.getElementById("search");
const matchCount = document.getElementById("match-count");
const scriptRadio = document.getElementById("view-script");
const plainRadio = document.getElementById("view-plain");
const scriptView = document.getElementById("script-view");
const textBox = document.getElementById("text");

// tolmsg-script's text of a message as pieces: plain text, and the tags of
// the codes that print no character ({05}), with a doubled brace read as one.
function textPieces(text) {
  const pieces = [];
  let plain = "";
  const pattern = /\{\{|\}\}|\{([0-9A-F]{2})\}/g;
  let last = 0;
  for (let match; (match = pattern.exec(text));) {
    plain += text.slice(last, match.index);
    last = pattern.lastIndex;
    if (match[1] === undefined) {
      plain += match[0][0];
      continue;
    }
    if (plain) pieces.push(plain);
    plain = "";
    pieces.push({ tag: match[1] });
  }
  plain += text.slice(last);
  if (plain) pieces.push(plain);
  return pieces;
}

// Text as the search compares it: NFKC (full- and half-width forms alike),
// then case folded.
function searchKey(text) {
  return text.normalize("NFKC").toUpperCase().toLowerCase().normalize("NFKC");
}

// Puts a message's text into `node` as its pieces: text, and tags set
// apart. Returns the text as the search sees it (a brace once).
function fillMessageText(node, text) {
  node.textContent = "";
  let shown = "";
  for (const piece of textPieces(text)) {
    if (typeof piece === "string") {
      node.append(piece);
      shown += piece;
    } else {
      const tag = document.createElement("span");
      tag.className = "tag";
      tag.textContent = piece.tag;
      node.append(tag);
      shown += `{${piece.tag}}`;
    }
  }
  return shown;
}

// { item, number, offset, length, room, text, key, editKey }: room is the
// message's as tolmsg-script tells it; editKey, the search key of the
// message's edit, is the editor's to set.
let scriptMessages = [];
let messagesByNumber = new Map();

function showScript(messages) {
  const fragment = document.createDocumentFragment();
  scriptMessages = messages.map((message) => {
    const item = document.createElement("li");
    item.dataset.number = String(message.number);
    item.dataset.offset = String(message.offset);
    item.tabIndex = -1;
    // The editor's button: its name is the message's number.
    const edit = document.createElement("button");
    edit.type = "button";
    edit.className = "edit";
    edit.dataset.number = String(message.number);
    edit.textContent = page.t("editButton", message.number);
    const place = document.createElement("span");
    place.className = "place";
    place.lang = "en";
    place.textContent = `#${message.number} @0x${message.offset.toString(16).toUpperCase()}` +
                        (message.complete ? "" : " …");
    const text = document.createElement("span");
    text.className = "message-text";
    const shown = fillMessageText(text, message.text);
    item.append(edit, place, text);
    fragment.append(item);
    return { item, number: message.number, offset: message.offset, length: message.length, room: message.room,
             text: message.text, key: searchKey(shown), editKey: null };
  });
  messagesByNumber = new Map(scriptMessages.map((message) => [message.number, message]));
  messageList.append(fragment);
  applySearch();
}

const scriptMessage = (number) => messagesByNumber.get(number);
const scriptMessageList = () => scriptMessages; // in the list's order

// The edit buttons' words, anew in the chosen language.
function relabelEditButtons() {
  for (const message of scriptMessages) message.item.querySelector("button.edit").textContent = page.t("editButton", message.number);
}

let jumpTarget = null;

// Shows the messages whose text holds the query; "#NUMBER" and "0xOFFSET" go
// to the message with that number, or the one holding that offset.
function applySearch() {
  if (jumpTarget) {
    jumpTarget.item.classList.remove("target");
    jumpTarget.item.removeAttribute("aria-current");
    jumpTarget = null;
  }
  if (scriptMessages.length === 0) {
    matchCount.textContent = "";
    return;
  }
  const query = searchInput.value.trim();
  const number = /^#(\d+)$/.exec(query), offset = /^0x([0-9a-f]+)$/i.exec(query);
  if (number || offset) {
    const wanted = number ? Number(number[1]) : parseInt(offset[1], 16);
    const found = scriptMessages.find((message) => number ? message.number === wanted
      : message.offset <= wanted && wanted < message.offset + Math.max(message.length, 1));
    for (const message of scriptMessages) message.item.hidden = false;
    if (!found) {
      matchCount.textContent = page.t("jumpMissing", query);
      return;
    }
    jumpTarget = found;
    found.item.classList.add("target");
    found.item.setAttribute("aria-current", "true");
    found.item.scrollIntoView({ block: "nearest" });
    matchCount.textContent = page.t("jumpFound", found.number, found.offset.toString(16).toUpperCase());
    return;
  }
  const key = searchKey(query);
  let shown = 0;
  for (const message of scriptMessages) {
    const match = (message.key.includes(key) || (message.editKey !== null && message.editKey.includes(key))) &&
                  page.shownByEdits(message.number);
    message.item.hidden = !match;
    if (match) shown++;
  }
  matchCount.textContent = page.t("matchCount", shown, scriptMessages.length);
}

function showView() {
  const plain = plainRadio.checked;
  scriptView.hidden = plain;
  textBox.hidden = !plain;
}

function clearScript() {
  messageList.textContent = "";
  scriptMessages = [];
  messagesByNumber = new Map();
  matchCount.textContent = "";
}

searchInput.addEventListener("input", applySearch);
// Enter goes to the message searched for: the one #NUMBER or 0xOFFSET
// names, or the first that the search and the filter show.
searchInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  const found = jumpTarget || scriptMessages.find((message) => !message.item.hidden);
  if (!found) return;
  event.preventDefault();
  found.item.scrollIntoView({ block: "nearest" });
  found.item.focus();
});
for (const radio of [scriptRadio, plainRadio]) radio.addEventListener("change", showView);

Object.assign(page, { showScript, applySearch, showView, clearScript, scriptMessage, scriptMessageList, fillMessageText,
                      searchKey, relabelEditButtons });
})(window.tolmsgPage = window.tolmsgPage || {});
