// tolmsg-insert kept alive while the user edits: one instance, in a worker
// of its own, that reads the image's message region and the table once
// (its entry for the page, src/insert/web_entry.cpp) and then answers, a
// message at a time, whether a new text fits its room, and reads
// translation files, with the native program's own code and words.
"use strict";
(function (page) {

// The three functions below are also the source of the session's worker,
// so they use nothing but their parameters and the functions of programs.js
// that makeWorker puts beside them; on the page itself (where no worker can
// be made) openSession finds programs.js's startProgram here.
const startProgram = (...args) => page.startProgram(...args);

// Answers one request to the instance (made by `open`).
function answerRequest(tool, request) {
  const call = (name, types, args) => JSON.parse(tool.ccall(name, "string", types, args));
  if (request.kind === "fit") {
    return request.texts.map(([number, text]) => call("tolmsg_editor_fit", ["number", "string"], [number, text]));
  }
  if (request.kind === "checks") {
    return call("tolmsg_editor_set_checks", ["number", "number"], [request.checks.maxWidth, request.checks.maxLines]);
  }
  if (request.kind === "lengths") return call("tolmsg_editor_set_lengths", ["string"], [JSON.stringify(request.lengths)]);
  if (request.kind === "pointers") {
    if (!request.bytes) return call("tolmsg_editor_set_pointers", ["string"], [""]);
    tool.FS.writeFile("/work/import/pointers.txt", request.bytes);
    try {
      return call("tolmsg_editor_set_pointers", ["string"], ["/work/import/pointers.txt"]);
    } finally {
      tool.FS.unlink("/work/import/pointers.txt");
    }
  }
  // A translation file, put in the instance's files while it is read.
  const path = `/work/import/${request.name.replace(/[\\/]/g, "_")}`;
  tool.FS.writeFile(path, request.bytes);
  try {
    return call("tolmsg_editor_read_translation", ["string"], [path]);
  } finally {
    tool.FS.unlink(path);
  }
}

// Starts the instance on the image (a Blob, read a slice at a time in a
// worker, or bytes) and the table's bytes, and opens them.
async function openSession(createProgram, compiled, request) {
  const { tool } = await startProgram(createProgram, compiled);
  const fs = tool.FS;
  fs.mkdirTree("/work/import");
  if (request.image.blob) {
    fs.mkdir("/image");
    fs.mount(fs.filesystems.WORKERFS, { blobs: [{ name: "image", data: request.image.blob }] }, "/image");
  } else {
    fs.mkdir("/image");
    fs.writeFile("/image/image", request.image.bytes);
  }
  fs.writeFile("/work/tol.tbl", request.table);
  const opened = JSON.parse(tool.ccall("tolmsg_editor_open", "string", ["string", "string"], ["/image/image", "/work/tol.tbl"]));
  if (!opened.errors.length) answerRequest(tool, { kind: "checks", checks: request.checks });
  return { tool, opened };
}

function sessionWorkerMain(factory) {
  let session = null;
  let queue = Promise.resolve(); // one request at a time, in the order they came
  const handle = async ({ id, compiled, request }) => {
    try {
      if (request.kind === "open") {
        session = await openSession(self[factory], compiled, request);
        self.postMessage({ id, answer: session.opened });
      } else {
        self.postMessage({ id, answer: answerRequest(session.tool, request) });
      }
    } catch (error) {
      self.postMessage({ id, failure: String(error && error.message || error) });
    }
  };
  self.onmessage = (event) => { queue = queue.then(() => handle(event.data)); };
}

// The checks of the texts (the game's window: {maxWidth, maxLines}, 0 for
// no limit), given to every session.
let checks = { maxWidth: 0, maxLines: 0 };

// The session now: its worker (or, where none can be made, its instance on
// the page), its requests waiting for answers, and what it was opened on.
let current = null;

function closeSession() {
  if (current && current.worker) current.worker.terminate();
  for (const resolve of current ? current.waiting.values() : []) resolve({ failure: "closed" });
  current = null;
}

// Opens a session on the image File and the 512-byte table: resolves to
// tolmsg-insert's answer ({messages, cut, errors}), or {failure}. The
// checks are the window's as the store keeps it, once it has answered.
async function openEditSession(romFile, table) {
  closeSession();
  const session = { worker: null, tool: null, waiting: new Map(), next: 0, ready: null };
  current = session;
  const compiled = await page.compiledProgram("tolmsg-insert");
  await page.windowLoaded();
  if (current !== session) return { failure: "closed" };
  try {
    session.worker = page.makeWorker("tolmsg-insert", sessionWorkerMain, answerRequest, openSession);
  } catch (error) {
    session.worker = null;
  }
  if (session.worker) {
    session.worker.onmessage = (event) => {
      const resolve = session.waiting.get(event.data.id);
      session.waiting.delete(event.data.id);
      if (resolve) resolve(event.data);
    };
    session.worker.onerror = (event) => {
      event.preventDefault();
      for (const resolve of session.waiting.values()) resolve({ failure: event.message || "the worker stopped" });
      session.waiting.clear();
    };
    session.compiled = compiled;
    return send(session, { kind: "open", image: { blob: romFile }, table, checks });
  }
  try {
    const bytes = new Uint8Array(await romFile.arrayBuffer());
    const opened = await openSession(page.programFactory("tolmsg-insert"), compiled, { image: { bytes }, table, checks });
    if (current !== session) return { failure: "closed" };
    session.tool = opened.tool;
    if (!opened.opened.errors.length) answerRequest(session.tool, { kind: "checks", checks }); // changed meanwhile
    return { answer: opened.opened };
  } catch (error) {
    return { failure: String(error && error.message || error) };
  }
}

function send(session, request) {
  if (!session.tool && !session.worker) return Promise.resolve({ failure: "tolmsg-insert could not be started" });
  if (session.tool) {
    try {
      return Promise.resolve({ answer: answerRequest(session.tool, request) });
    } catch (error) {
      return Promise.resolve({ failure: String(error && error.message || error) });
    }
  }
  return new Promise((resolve) => {
    const id = ++session.next;
    session.waiting.set(id, resolve);
    session.worker.postMessage({ id, compiled: request.kind === "open" ? session.compiled : null, request });
  });
}

// The checks of every text from now on; resolves once the session (if any)
// has taken them, so that what is asked after answers under them.
async function setSessionChecks(chosen) {
  checks = { maxWidth: chosen.maxWidth || 0, maxLines: chosen.maxLines || 0 };
  const session = current;
  if (!session || (!session.worker && !session.tool)) return; // taken when it opens
  await page.editSession();
  if (current === session) await send(session, { kind: "checks", checks });
}

// Whether each text fits its message: [[number, text], ...] in, tolmsg-insert's
// answers ({number, length, room, fits, unchanged, errors, warnings}) out, in
// order; or {failure}.
function fitTexts(texts) {
  if (!current) return Promise.resolve({ failure: "no image is open" });
  return send(current, { kind: "fit", texts });
}

// A translation file read and matched with the messages: {entries, errors}.
function readTranslation(name, bytes) {
  if (!current) return Promise.resolve({ failure: "no image is open" });
  return send(current, { kind: "translation", name, bytes });
}

// The pointer listing's bytes (null: none) that messages may move by from
// now on: {pointers, found, pinned} or {errors}.
function setSessionPointers(bytes) {
  if (!current) return Promise.resolve({ failure: "no image is open" });
  return send(current, { kind: "pointers", bytes });
}

// The lengths the kept edits give their messages, [[number, length], ...],
// which the rooms of messages that may move are laid out with.
function setSessionLengths(lengths) {
  if (!current) return Promise.resolve({ failure: "no image is open" });
  return send(current, { kind: "lengths", lengths });
}

Object.assign(page, { openEditSession, closeEditSession: closeSession, setSessionChecks, fitTexts, readTranslation,
                      setSessionPointers, setSessionLengths });
})(window.tolmsgPage = window.tolmsgPage || {});
