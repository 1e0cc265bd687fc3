// Keeping the edits in the browser (IndexedDB), under the identity of the
// image and of the table they were made with, so that opening the same
// image again, after a reload, a crash or days later, offers them back. An
// image is known by its size and CRC-32, computed over slices of the file
// (never all of it in memory at once); a table by the CRC-32 of its 512
// bytes. The page's settings (the game's window) are kept beside them. Every
// failure is reported to the caller, which says it on the page.
"use strict";
(function (page) {

const DATABASE = "tolmsg-edits";
const STORE = "edits";
const SLICE = 4 * 1024 * 1024;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32Update(crc, bytes) {
  let c = ~crc;
  for (let k = 0; k < bytes.length; k++) c = CRC_TABLE[(c ^ bytes[k]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

const hex8 = (value) => value.toString(16).toUpperCase().padStart(8, "0");

// "SIZE-CRC32" of a File, read a slice at a time.
async function fileIdentity(file) {
  let crc = 0;
  for (let at = 0; at < file.size; at += SLICE) {
    crc = crc32Update(crc, new Uint8Array(await file.slice(at, at + SLICE).arrayBuffer()));
  }
  return `${file.size}-${hex8(crc)}`;
}

function bytesIdentity(bytes) {
  return `${bytes.length}-${hex8(crc32Update(0, bytes))}`;
}

// What a failed request says, as short as it can.
function failureText(error) {
  if (!error) return "unknown failure";
  return error.name && error.message ? `${error.name}: ${error.message}` : String(error.message || error);
}

let opened = null;
function database() {
  if (!opened) {
    opened = new Promise((resolve, reject) => {
      if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("this browser has no IndexedDB");
      const request = indexedDB.open(DATABASE, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: "key" });
      request.onsuccess = () => {
        const db = request.result;
        // Another tab's newer version, or the database deleted: let it go.
        db.onversionchange = () => {
          db.close();
          opened = null;
        };
        resolve(db);
      };
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error("the database is blocked by another tab"));
    });
    opened.catch(() => { opened = null; });
  }
  return opened;
}

// Runs `work` on the store in a transaction, resolving once it is done.
async function withStore(mode, work) {
  const db = await database();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(STORE, mode);
    const request = work(transaction.objectStore(STORE));
    transaction.oncomplete = () => resolve(request ? request.result : undefined);
    transaction.onerror = () => reject(transaction.error || request.error);
    transaction.onabort = () => reject(transaction.error || new Error("the transaction was aborted"));
  });
}

// Each resolves to {value} or {failure: text}.
async function attempt(work) {
  try {
    return { value: await work() };
  } catch (error) {
    return { failure: failureText(error) };
  }
}

// The record kept for `key`: {key, image, saved, edits: [{number, offset, original, text}], pointers},
// `pointers` the pointer listing imported for the image ({name, bytes}), or null.
const loadEdits = (key) => attempt(() => withStore("readonly", (store) => store.get(key)));
const saveEdits = (key, image, edits, pointers = null) => attempt(() => withStore("readwrite", (store) =>
  edits.length || pointers ? store.put({ key, image, saved: Date.now(), edits, pointers }) : store.delete(key)));
const removeEdits = (key) => attempt(() => withStore("readwrite", (store) => store.delete(key)));

// A setting of the page's, the same for every image (its key is no
// image's identity): {key, value}; loadSetting resolves to {value} with the
// value kept, or undefined.
const loadSetting = (name) => attempt(async () => {
  const record = await withStore("readonly", (store) => store.get(`setting:${name}`));
  return record ? record.value : undefined;
});
const saveSetting = (name, value) => attempt(() => withStore("readwrite", (store) => store.put({ key: `setting:${name}`, value })));

Object.assign(page, { fileIdentity, bytesIdentity, loadEdits, saveEdits, removeEdits, loadSetting, saveSetting });
})(window.tolmsgPage = window.tolmsgPage || {});
