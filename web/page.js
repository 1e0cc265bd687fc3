// The tolmsg page: runs the project's programs tolmsg, tolmsg-script and
// tolmsg-table, compiled to WebAssembly, on the image and the char table the
// user chooses, and shows what they write: the script as a list of messages
// to search and export, and tolmsg's plain text. The files never leave the
// browser. TOLMSG_PROGRAMS (from NAME-program.js) holds each compiled
// program: the source text of its factory for fresh instances, and its
// WebAssembly in base64.
"use strict";

const TABLE_SIZE = 512;
const N64_MAGICS = ["80371240", "37804012", "40123780"]; // big-endian, byte-swapped, little-endian
const SMALL_FILE = 64 * 1024; // a dropped file this small is taken for the table
const LARGEST_LISTING = 1024 * 1024; // 256 lines of a few dozen bytes, with room for comments
const SHOWN_NOTES = 12; // lines of a program's messages shown in the status
const FACTORIES = { "tolmsg": "createTolmsg", "tolmsg-script": "createTolmsgScript", "tolmsg-table": "createTolmsgTable" };

// ---------------------------------------------------------------------------
// The page's words, in English and Japanese. What the programs write is
// shown as they write it, never translated.

const WORDS = {
  en: {
    title: "tolmsg: Tolvane's messages as text",
    language: "Language",
    intro: "Choose (or drop here) your own image of the game and its char table. The tools run inside this page, compiled to WebAssembly: nothing is uploaded, and the page works offline.",
    imageLabel: "Image (.z64; byte-swapped and little-endian images for the script view)",
    tableLabel: "Char table (tol.tbl, or a table listing)",
    findSummary: "No table yet? Find it from words seen in the game",
    findIntro: "Choose the image above, then type a few words in kana that the game shows, separated by spaces. tolmsg-table find looks for the places where they are written and shows the table they imply.",
    wordsLabel: "Words seen in the game",
    findButton: "Find the table",
    downloadText: "Download text (UTF-8)",
    downloadRaw: "Download raw Shift-JIS",
    downloadCsv: "Script as CSV",
    downloadJson: "Script as JSON",
    downloadPo: "Script as PO",
    viewLegend: "View",
    viewScript: "Messages (script)",
    viewPlain: "Plain text (tolmsg)",
    searchLabel: "Search",
    searchHelp: "Text in any width or case; #214 or 0xFB6000 goes to that message (Enter moves the focus there).",
    messagesLabel: "Messages",
    plainLabel: "Plain text",
    working: "Working",
    chooseBoth: "Choose the image and the char table.",
    chooseImage: "Now choose the image (.z64).",
    chooseTable: "Now choose the char table (tol.tbl, or a listing). No table yet? See “Find it from words seen in the game”.",
    tooLarge: (name, size) => `${name} is ${size} bytes: far too large for a char table (${TABLE_SIZE} bytes) or a listing. Is it the image?`,
    unreadable: (name, why) => `${name} could not be read (is it a folder?): ${why}`,
    isFolder: (name) => `${name} is a folder: drop the image file and the table file themselves.`,
    dropCount: "Drop one or two files: the image and the char table.",
    emptyImage: (name) => `${name} is empty.`,
    running: (name) => `Running tolmsg-script and tolmsg on ${name}…`,
    notTable: (name, size) => `${name} is ${size} bytes, not the ${TABLE_SIZE} of a char table, and not a listing that tolmsg-table can build either:`,
    listingBuilt: (name) => `${name}: a listing, built into the table by tolmsg-table.`,
    scriptSummary: (count, status) => `Script view (tolmsg-script): ${count} messages, exit status ${status}.`,
    plainSummary: (bytes, status) => `Plain view (tolmsg): ${bytes} bytes of text, exit status ${status}.`,
    plainFailed: (status) => `Plain view (tolmsg): exit status ${status}, after this message:`,
    readByScript: "tolmsg takes only big-endian images and refused this one; tolmsg-script has read it, and the script view shows its messages.",
    stopped: (program, why) => `${program} stopped: ${why}`,
    moreLines: (count) => `… and ${count} more lines`,
    pageFailure: (why) => `Something went wrong in the page: ${why}`,
    missingPrograms: "tolmsg-program.js, tolmsg-script-program.js or tolmsg-table-program.js is missing beside this page: build the page with web/build.sh.",
    matchCount: (shown, total) => `${shown} of ${total} messages`,
    jumpFound: (number, offset) => `Message #${number} at 0x${offset}`,
    jumpMissing: (query) => `No message ${query}`,
    findNeedImage: "Choose the image first.",
    findNeedWords: "Type one or more words seen in the game.",
    findRunning: (name) => `Running tolmsg-table find on ${name}…`,
    findSummaryLine: (status) => `tolmsg-table find: exit status ${status}.`,
    findListing: "The table the matches imply, as a listing:",
    useFoundTable: "Use this table",
    downloadListing: "Download the listing",
  },
  ja: {
    title: "tolmsg：トルヴェインのメッセージをテキストに",
    language: "言語",
    intro: "ゲームのイメージと文字テーブルを選ぶか、ここにドロップしてください。ツールは WebAssembly としてこのページの中で動きます。ファイルはどこにも送られず、オフラインでも使えます。",
    imageLabel: "イメージ（.z64。バイトスワップ・リトルエンディアンはスクリプト表示のみ）",
    tableLabel: "文字テーブル（tol.tbl、またはテーブルのリスト）",
    findSummary: "テーブルがまだない場合：ゲームで見た言葉から探す",
    findIntro: "上でイメージを選び、ゲームに出てくるかなの言葉をいくつか空白で区切って入力してください。tolmsg-table find がその書かれている場所を探し、そこから分かるテーブルを示します。",
    wordsLabel: "ゲームで見た言葉",
    findButton: "テーブルを探す",
    downloadText: "テキストを保存（UTF-8）",
    downloadRaw: "Shift-JIS のまま保存",
    downloadCsv: "スクリプト（CSV）",
    downloadJson: "スクリプト（JSON）",
    downloadPo: "スクリプト（PO）",
    viewLegend: "表示",
    viewScript: "メッセージ（スクリプト）",
    viewPlain: "プレーンテキスト（tolmsg）",
    searchLabel: "検索",
    searchHelp: "全角・半角、大文字・小文字を区別しません。#214 や 0xFB6000 でそのメッセージへ移動します（Enter でフォーカスも移動）。",
    messagesLabel: "メッセージ",
    plainLabel: "プレーンテキスト",
    working: "処理中",
    chooseBoth: "イメージと文字テーブルを選んでください。",
    chooseImage: "次にイメージ（.z64）を選んでください。",
    chooseTable: "次に文字テーブル（tol.tbl またはリスト）を選んでください。テーブルがない場合は「ゲームで見た言葉から探す」へ。",
    tooLarge: (name, size) => `${name} は ${size} バイトで、文字テーブル（${TABLE_SIZE} バイト）やリストにしては大きすぎます。イメージではありませんか？`,
    unreadable: (name, why) => `${name} を読めませんでした（フォルダーではありませんか？）：${why}`,
    isFolder: (name) => `${name} はフォルダーです。イメージとテーブルのファイルそのものをドロップしてください。`,
    dropCount: "ドロップするのは 1 つか 2 つのファイル（イメージと文字テーブル）です。",
    emptyImage: (name) => `${name} は空です。`,
    running: (name) => `${name} に tolmsg-script と tolmsg を実行中…`,
    notTable: (name, size) => `${name} は ${size} バイトで、文字テーブルの ${TABLE_SIZE} バイトではなく、tolmsg-table が読めるリストでもありません：`,
    listingBuilt: (name) => `${name}：リストから tolmsg-table がテーブルを作りました。`,
    scriptSummary: (count, status) => `スクリプト表示（tolmsg-script）：メッセージ ${count} 件、終了ステータス ${status}。`,
    plainSummary: (bytes, status) => `プレーン表示（tolmsg）：テキスト ${bytes} バイト、終了ステータス ${status}。`,
    plainFailed: (status) => `プレーン表示（tolmsg）：終了ステータス ${status}、メッセージ：`,
    readByScript: "tolmsg はビッグエンディアンのイメージしか扱わず、このイメージを拒否しました。tolmsg-script は読めたので、スクリプト表示にメッセージがあります。",
    stopped: (program, why) => `${program} が止まりました：${why}`,
    moreLines: (count) => `…ほか ${count} 行`,
    pageFailure: (why) => `ページで問題が起きました：${why}`,
    missingPrograms: "tolmsg-program.js、tolmsg-script-program.js または tolmsg-table-program.js がこのページの横にありません。web/build.sh でページを作ってください。",
    matchCount: (shown, total) => `${total} 件中 ${shown} 件`,
    jumpFound: (number, offset) => `メッセージ #${number}（0x${offset}）`,
    jumpMissing: (query) => `メッセージ ${query} はありません`,
    findNeedImage: "先にイメージを選んでください。",
    findNeedWords: "ゲームで見た言葉を 1 つ以上入力してください。",
    findRunning: (name) => `${name} に tolmsg-table find を実行中…`,
    findSummaryLine: (status) => `tolmsg-table find：終了ステータス ${status}。`,
    findListing: "見つかった対応から分かるテーブル（リスト）：",
    useFoundTable: "このテーブルを使う",
    downloadListing: "リストを保存",
  },
};

let language = "en";

// A phrase in the chosen language; `key` names it, `args` fill it in.
function t(key, ...args) {
  const phrase = WORDS[language][key];
  return typeof phrase === "function" ? phrase(...args) : phrase;
}

function initialLanguage() {
  try {
    const kept = sessionStorage.getItem("tolmsg-language");
    if (kept in WORDS) return kept;
  } catch (error) {
    // no storage: the browser's language decides
  }
  const preferred = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
  return preferred.toLowerCase().startsWith("ja") ? "ja" : "en";
}

// ---------------------------------------------------------------------------
// Running a program. The three functions below are also the source of the
// workers, so they use nothing but their parameters.

// Makes a fresh instance of a program from its compiled WebAssembly, as a
// fresh process would start, with standard output and error captured as bytes.
async function startProgram(createProgram, compiled) {
  const sinks = { out: [], err: [] };
  const collect = (sink) => (byte) => { if (byte !== null && byte !== undefined) sink.push(byte); };
  const settings = {
    preRun: [(module) => module.FS.init(null, collect(sinks.out), collect(sinks.err))],
    print: () => {}, printErr: () => {},
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  };
  return { tool: await createProgram(settings), sinks };
}

// Runs the instance once, in /work, with `job.args` as its arguments. Each of
// `job.files` is placed at its path under /work: given as bytes, or as a
// Blob (the chosen File), which the program then reads a slice at a time as
// it asks for bytes (Emscripten's WORKERFS, in a worker only), however large
// the file. The files at `job.outputs` are read back after the run.
function runProgram({ tool, sinks }, job) {
  const fs = tool.FS;
  fs.mkdir("/work");
  fs.chdir("/work");
  const parent = (path) => path.slice(0, path.lastIndexOf("/"));
  for (const path of [...job.files.map((file) => file.path), ...(job.outputs || [])]) {
    if (path.includes("/") && parent(path)) fs.mkdirTree(parent(path));
  }
  job.files.forEach((file, index) => {
    if (file.blob) {
      const mount = `/file${index}`;
      fs.mkdir(mount);
      fs.mount(fs.filesystems.WORKERFS, { blobs: [{ name: "file", data: file.blob }] }, mount);
      fs.symlink(`${mount}/file`, file.path);
    } else {
      fs.writeFile(file.path, file.bytes);
    }
  });
  const result = { stdout: null, stderr: null, status: null, outputs: {} };
  try {
    result.status = tool.callMain(job.args);
  } catch (error) {
    result.failure = String(error && error.message || error);
  }
  result.stdout = Uint8Array.from(sinks.out);
  result.stderr = Uint8Array.from(sinks.err);
  for (const path of job.outputs || []) {
    try {
      result.outputs[path] = fs.readFile(path);
    } catch (error) {
      result.outputs[path] = null;
    }
  }
  return result;
}

// A worker starts its instance as soon as it has the program's compiled
// WebAssembly (sent with every message), and runs it on the one job it is sent.
function workerMain(factory) {
  let started = null;
  self.onmessage = async (event) => {
    if (!started) {
      started = startProgram(self[factory], event.data.compiled);
      started.catch(() => {}); // reported when the job comes
    }
    if (!event.data.job) return;
    try {
      const result = runProgram(await started, event.data.job);
      const buffers = [result.stdout.buffer, result.stderr.buffer,
                       ...Object.values(result.outputs).filter(Boolean).map((bytes) => bytes.buffer)];
      self.postMessage(result, buffers);
    } catch (error) {
      self.postMessage({ failure: String(error && error.message || error) });
    }
  };
}

// Each program's WebAssembly, compiled once for all its instances.
const compiledPrograms = {};
function compiledProgram(program) {
  if (!compiledPrograms[program]) {
    const binary = atob(TOLMSG_PROGRAMS[program].wasm);
    const bytes = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; k++) bytes[k] = binary.charCodeAt(k);
    compiledPrograms[program] = WebAssembly.compile(bytes);
  }
  return compiledPrograms[program];
}

const workerUrls = {};
function makeWorker(program) {
  if (!workerUrls[program]) {
    const source = [TOLMSG_PROGRAMS[program].source, startProgram, runProgram,
                    `(${workerMain})(${JSON.stringify(FACTORIES[program])});`].join("\n");
    workerUrls[program] = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  }
  return new Worker(workerUrls[program]);
}

// For each program a worker waits ready, its instance started; each run
// uses one and ends it.
const spareWorkers = {};
function prepareWorker(program) {
  try {
    if (spareWorkers[program]) return;
    const worker = makeWorker(program);
    spareWorkers[program] = worker;
    compiledProgram(program).then((compiled) => worker.postMessage({ compiled }), () => {});
  } catch (error) {
    spareWorkers[program] = null; // runTool runs the program on the page instead
  }
}

// The runs started for one purpose (a dump, a search for the table), so
// that they can be stopped together when they are no longer wanted.
function runGroup() {
  return { workers: new Map(), stopped: false };
}

function stopGroup(group) {
  if (!group) return;
  group.stopped = true;
  for (const [worker, resolve] of group.workers) {
    worker.terminate();
    resolve({ stopped: true });
  }
  group.workers.clear();
}

// Runs a program on a job in a worker, so that a large image does not hold up
// the page; where a worker cannot be made, on the page itself (reading any
// Blob whole first).
async function runTool(program, job, group = runGroup()) {
  const compiled = await compiledProgram(program);
  if (group.stopped) return { stopped: true };
  prepareWorker(program);
  const worker = spareWorkers[program];
  spareWorkers[program] = null;
  if (!worker) {
    const files = [];
    for (const file of job.files) {
      files.push(file.blob ? { path: file.path, bytes: new Uint8Array(await file.blob.arrayBuffer()) } : file);
    }
    if (group.stopped) return { stopped: true };
    const createProgram = new Function(`${TOLMSG_PROGRAMS[program].source}\nreturn ${FACTORIES[program]};`)();
    return runProgram(await startProgram(createProgram, compiled), { ...job, files });
  }
  const result = await new Promise((resolve) => {
    group.workers.set(worker, resolve);
    worker.onmessage = (event) => resolve(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      resolve({ failure: event.message || "the worker stopped" });
    };
    worker.postMessage({ compiled, job });
  });
  worker.terminate();
  group.workers.delete(worker);
  prepareWorker(program);
  return result;
}

// ---------------------------------------------------------------------------
// What the programs write.

function hex2(value) {
  return value.toString(16).toUpperCase().padStart(2, "0");
}

function utf8Text(bytes) {
  return new TextDecoder("utf-8").decode(bytes);
}

// A program's standard error, as the lines of the status it goes into (the
// last, past `limit`, saying how many more there are).
function messageLines(bytes, limit = SHOWN_NOTES) {
  const lines = utf8Text(bytes).replace(/\n$/, "").split("\n").filter((line) => line !== "");
  if (lines.length > limit) lines.splice(limit - 1, lines.length, ["moreLines", lines.length - limit + 1]);
  return lines;
}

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

// ---------------------------------------------------------------------------
// The page.

const element = (id) => document.getElementById(id);
const romInput = element("rom");
const tableInput = element("table");
const statusBox = element("status");
const progressBar = element("progress");
const textBox = element("text");
const messageList = element("messages");
const searchInput = element("search");
const matchCount = element("match-count");
const timing = element("timing");
const languageChoice = element("language");
const scriptRadio = element("view-script");
const plainRadio = element("view-plain");
const scriptView = element("script-view");
const findForm = element("find-form");
const wordsInput = element("words");
const findResults = element("find-results");
const findStatus = element("find-status");
const links = {
  text: element("download-text"), raw: element("download-raw"),
  csv: element("download-csv"), json: element("download-json"), po: element("download-po"),
};

// The status is kept as its lines, each a phrase ([key, ...args]) or a
// program's own text, so that a change of language shows it anew.
let statusLines = [];
let statusState = "";
function renderStatus() {
  statusBox.textContent = statusLines.map((line) => Array.isArray(line) ? t(...line) : line).join("\n");
  statusBox.className = statusState;
}

// Each dump has a number, left in data-started when it starts and in
// data-finished when it ends (with its text, a problem, or a request for the
// file still missing): scripts that drive the page wait on these.
function showStatus(lines, state) {
  statusLines = lines;
  statusState = state || "";
  renderStatus();
  if (state) statusBox.dataset.finished = String(dumpNumber);
}

function applyLanguage(chosen) {
  language = chosen;
  languageChoice.value = chosen;
  document.documentElement.lang = chosen;
  document.title = t("title");
  for (const node of document.querySelectorAll("[data-i18n]")) node.textContent = t(node.dataset.i18n);
  progressBar.setAttribute("aria-label", t("working"));
  messageList.setAttribute("aria-label", t("messagesLabel"));
  textBox.setAttribute("aria-label", t("plainLabel"));
  renderStatus();
  applySearch();
  renderFindResults();
}

let dumpNumber = 0;
let dumpGroup = null;
function beginDump() {
  stopGroup(dumpGroup);
  dumpGroup = runGroup();
  clearResult();
  statusBox.dataset.started = String(++dumpNumber);
  return dumpNumber;
}

function clearResult() {
  textBox.textContent = "";
  messageList.textContent = "";
  scriptMessages = [];
  matchCount.textContent = "";
  timing.textContent = "";
  for (const key of Object.keys(timing.dataset)) delete timing.dataset[key];
  for (const link of Object.values(links)) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.removeAttribute("href");
    link.removeAttribute("download");
  }
}

function setDownload(link, bytes, type, name) {
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
}

function baseName(name) {
  return name.replace(/\.[^.]*$/, "") || name;
}

// Where each file goes in a program's working folder: under its own name,
// unless that name would be taken for something else (the table tolmsg
// reads, standard input, the other file).
function imagePath(romFile, tableFile) {
  const name = romFile.name;
  return name === "tol.tbl" || name === "-" || (tableFile && name === tableFile.name) ? `image/${name}` : name;
}

// The chosen table file, made into the 512-byte table by tolmsg-table build
// when it is a listing; taken as it is when it is not a listing but has a
// table's size; refused otherwise, with tolmsg-table's reasons. Kept for as
// long as the same File is chosen.
const BUILT_TABLE = "/out/tol.tbl";
const tablesOfFiles = new WeakMap();
function tableOf(file, bytes) {
  if (!tablesOfFiles.has(file)) {
    tablesOfFiles.set(file, (async () => {
      const run = await runTool("tolmsg-table", {
        args: ["build", file.name, BUILT_TABLE], files: [{ path: file.name, bytes }], outputs: [BUILT_TABLE],
      });
      if (run.status === undefined || run.status === null) {
        tablesOfFiles.delete(file);
        return { problem: [["stopped", "tolmsg-table", run.failure || "unknown failure"]] };
      }
      if (run.status === 0) return { table: run.outputs[BUILT_TABLE], notes: [...messageLines(run.stderr), ["listingBuilt", file.name]] };
      if (bytes.length === TABLE_SIZE) return { table: bytes, notes: [] };
      return { problem: [["notTable", file.name, bytes.length], ...messageLines(run.stderr)] };
    })());
  }
  return tablesOfFiles.get(file);
}

// tolmsg-script on the chosen files, writing `format`.
function runScript(format, romFile, tableFile, tableBytes, group) {
  const image = imagePath(romFile, tableFile);
  return runTool("tolmsg-script", {
    args: ["--format", format, "--table", tableFile.name, image],
    files: [{ path: image, blob: romFile }, { path: tableFile.name, bytes: tableBytes }],
  }, group);
}

const finished = (run) => run.status !== undefined && run.status !== null;

// Dumps the chosen image with the chosen table; a later choice supersedes a
// dump still under way.
async function startDump(startTime) {
  const number = beginDump();
  const group = dumpGroup;
  const current = () => number === dumpNumber;
  progressBar.hidden = true;
  const romFile = romInput.files[0], tableFile = tableInput.files[0];
  if (!romFile || !tableFile) {
    showStatus([!romFile && !tableFile ? ["chooseBoth"] : !romFile ? ["chooseImage"] : ["chooseTable"]], "waiting");
    return;
  }
  if (tableFile.size > LARGEST_LISTING) {
    showStatus([["tooLarge", tableFile.name, tableFile.size]], "failed");
    return;
  }
  const notes = [];
  let tableBytes;
  for (const [file, read] of [[tableFile, () => tableFile.arrayBuffer()], [romFile, () => romFile.slice(0, 4).arrayBuffer()]]) {
    try {
      const bytes = new Uint8Array(await read());
      if (file === tableFile) tableBytes = bytes;
    } catch (error) {
      if (current()) showStatus([["unreadable", file.name, error.message]], "failed");
      return;
    }
    if (!current()) return;
  }
  if (romFile.size === 0) notes.push(["emptyImage", romFile.name]);
  showStatus([["running", romFile.name]]);
  progressBar.hidden = false;

  const script = runScript("json", romFile, tableFile, tableBytes, group);
  const table = await tableOf(tableFile, tableBytes);
  if (!current()) return;
  if (table.problem) {
    stopGroup(group); // the script's run, no longer wanted
    progressBar.hidden = true;
    showStatus(table.problem, "failed");
    return;
  }
  notes.unshift(...table.notes);
  const image = imagePath(romFile, null);
  const plain = await runTool("tolmsg", {
    args: [image], files: [{ path: "tol.tbl", bytes: table.table }, { path: image, blob: romFile }],
  }, group);
  const scriptRun = await script;
  if (!current()) return;
  const runTime = performance.now();
  progressBar.hidden = true;
  showResult(scriptRun, plain, romFile.name, notes);
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  if (!current()) return;
  // From the choice to the text on screen, and the programs' part of it.
  const elapsed = performance.now() - startTime;
  timing.textContent = `${(elapsed / 1000).toFixed(2)} s`;
  Object.assign(timing.dataset, { ms: elapsed.toFixed(1), runMs: (runTime - startTime).toFixed(1) });

  // The other two formats of the script, for their downloads.
  const base = baseName(romFile.name);
  for (const [format, type] of [["csv", "text/csv"], ["po", "text/x-gettext-translation"]]) {
    const run = await runScript(format, romFile, tableFile, tableBytes, group);
    if (!current()) return;
    if (finished(run)) setDownload(links[format], run.stdout, `${type};charset=utf-8`, `${base}.${format}`);
  }
}

function showResult(scriptRun, plain, romName, notes) {
  const lines = [...notes];
  let failed = false;
  let messages = [];
  if (finished(scriptRun)) {
    try {
      messages = JSON.parse(utf8Text(scriptRun.stdout)).messages;
    } catch (error) {
      messages = []; // nothing written: its reason is on standard error
    }
    lines.push(["scriptSummary", messages.length, scriptRun.status], ...messageLines(scriptRun.stderr));
    failed ||= scriptRun.status !== 0;
    showScript(messages);
  } else {
    lines.push(["stopped", "tolmsg-script", scriptRun.failure || "unknown failure"]);
    failed = true;
  }
  if (finished(plain)) {
    const text = new TextDecoder("shift_jis").decode(plain.stdout);
    textBox.textContent = text;
    if (plain.status === 0) {
      lines.push(["plainSummary", plain.stdout.length, plain.status]);
    } else {
      // The tool's message about the failure is the last line it wrote.
      const written = text.replace(/\n$/, "");
      lines.push(["plainFailed", plain.status], written.slice(written.lastIndexOf("\n") + 1));
    }
    lines.push(...messageLines(plain.stderr));
    if (plain.status !== 0 && finished(scriptRun) && scriptRun.status === 0) {
      lines.push(["readByScript"]);
    } else {
      failed ||= plain.status !== 0;
    }
    const base = baseName(romName);
    setDownload(links.text, new TextEncoder().encode(text), "text/plain;charset=utf-8", `${base}.txt`);
    setDownload(links.raw, plain.stdout, "text/plain;charset=shift_jis", `${base}.sjis.txt`);
  } else {
    lines.push(["stopped", "tolmsg", plain.failure || "unknown failure"]);
    failed = true;
  }
  if (finished(scriptRun)) {
    setDownload(links.json, scriptRun.stdout, "application/json;charset=utf-8", `${baseName(romName)}.json`);
  }
  showStatus(lines, failed ? "failed" : "done");
}

// ---------------------------------------------------------------------------
// The script view: a list of the messages, searched as the user types.

let scriptMessages = []; // { item, number, offset, length, key }

function showScript(messages) {
  const fragment = document.createDocumentFragment();
  scriptMessages = messages.map((message) => {
    const item = document.createElement("li");
    item.dataset.number = String(message.number);
    item.dataset.offset = String(message.offset);
    item.tabIndex = -1;
    const place = document.createElement("span");
    place.className = "place";
    place.lang = "en";
    place.textContent = `#${message.number} @0x${message.offset.toString(16).toUpperCase()}` +
                        (message.complete ? "" : " …");
    const text = document.createElement("span");
    text.className = "message-text";
    let shown = "";
    for (const piece of textPieces(message.text)) {
      if (typeof piece === "string") {
        text.append(piece);
        shown += piece;
      } else {
        const tag = document.createElement("span");
        tag.className = "tag";
        tag.textContent = piece.tag;
        text.append(tag);
        shown += `{${piece.tag}}`;
      }
    }
    item.append(place, text);
    fragment.append(item);
    return { item, number: message.number, offset: message.offset, length: message.length, key: searchKey(shown) };
  });
  messageList.append(fragment);
  applySearch();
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
      matchCount.textContent = t("jumpMissing", query);
      return;
    }
    jumpTarget = found;
    found.item.classList.add("target");
    found.item.setAttribute("aria-current", "true");
    found.item.scrollIntoView({ block: "nearest" });
    matchCount.textContent = t("jumpFound", found.number, found.offset.toString(16).toUpperCase());
    return;
  }
  const key = searchKey(query);
  let shown = 0;
  for (const message of scriptMessages) {
    const match = message.key.includes(key);
    message.item.hidden = !match;
    if (match) shown++;
  }
  matchCount.textContent = t("matchCount", shown, scriptMessages.length);
}

function showView() {
  const plain = plainRadio.checked;
  scriptView.hidden = plain;
  textBox.hidden = !plain;
}

// ---------------------------------------------------------------------------
// No table yet: tolmsg-table find on the image and the words the user saw.

let findNumber = 0;
let findGroup = null;
let findState = null; // what the last search found, shown in #find-results

// One run on the words: the places where they were found under each fit on
// standard output, and the most supported fit as a listing (--listing) in a
// file of the run's own, read back when it ends.
const FOUND_LISTING = "found.tbl.txt";

async function runFind() {
  stopGroup(findGroup);
  findGroup = runGroup();
  const group = findGroup;
  const number = ++findNumber;
  findResults.dataset.started = String(number);
  const romFile = romInput.files[0];
  const words = wordsInput.value.trim().split(/\s+/).filter(Boolean);
  if (!romFile || words.length === 0) {
    findState = { number, problem: romFile ? "findNeedWords" : "findNeedImage" };
    renderFindResults();
    return;
  }
  findState = { number, running: romFile.name };
  renderFindResults();
  const image = imagePath(romFile, null);
  const run = await runTool("tolmsg-table", {
    args: ["find", "--listing", FOUND_LISTING, "--", image, ...words],
    files: [{ path: image, blob: romFile }], outputs: [FOUND_LISTING],
  }, group);
  if (number !== findNumber) return;
  const listing = finished(run) && run.status === 0 ? run.outputs[FOUND_LISTING] : null;
  findState = { number, romName: romFile.name, run, listing };
  renderFindResults();
}

function renderFindResults() {
  if (!findState) return;
  const state = findState;
  const listingLink = element("download-listing");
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
  if (state.problem) say(t(state.problem));
  if (state.running) say(t("findRunning", state.running));
  const run = state.run;
  if (run && !finished(run)) say(t("stopped", "tolmsg-table", run.failure || "unknown failure"));
  if (run && finished(run)) {
    say(t("findSummaryLine", run.status));
    if (run.stdout.length) block(utf8Text(run.stdout));
    if (run.stderr.length) block(utf8Text(run.stderr));
    const listing = state.listing;
    if (listing && listing.length) {
      paragraph(t("findListing"));
      block(utf8Text(listing));
      const actions = document.createElement("p");
      actions.className = "actions";
      const use = document.createElement("button");
      use.type = "button";
      use.id = "use-found-table";
      use.textContent = t("useFoundTable");
      const name = `${baseName(state.romName)}.tbl.txt`;
      use.addEventListener("click", () => {
        setInputFile(tableInput, new File([listing], name, { type: "text/plain" }));
        startDump(performance.now()).catch(reportUnexpected);
      });
      const link = document.createElement("a");
      link.id = "download-listing";
      link.textContent = t("downloadListing");
      setDownload(link, listing, "text/plain;charset=utf-8", name);
      actions.append(use, link);
      findResults.append(actions);
    }
  }
  findStatus.textContent = summary.join("\n");
  if (!state.running) findResults.dataset.finished = String(state.number);
}

// ---------------------------------------------------------------------------
// Choosing and dropping files.

function setInputFile(input, file) {
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
}

async function startsWithN64Magic(file) {
  try {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    return N64_MAGICS.includes(Array.from(head, hex2).join(""));
  } catch (error) {
    return false;
  }
}

// Drops: onto one of the two fields, a file goes there; elsewhere, of two
// files the smaller is the table, and a single file is the image if it starts
// like an N64 image or is larger than any table or listing.
async function dropFiles(event) {
  const files = [];
  for (const item of event.dataTransfer.items) {
    if (item.kind !== "file") continue;
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      beginDump();
      showStatus([["isFolder", entry.name]], "failed");
      return;
    }
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  if (files.length === 0) return;
  if (files.length > 2) {
    beginDump();
    showStatus([["dropCount"]], "failed");
    return;
  }
  const startTime = performance.now();
  const field = event.target instanceof Element ? event.target.closest("[data-drop]") : null;
  if (files.length === 1 && field) {
    setInputFile(field.dataset.drop === "rom" ? romInput : tableInput, files[0]);
  } else if (files.length === 2) {
    const [small, large] = files[0].size <= files[1].size ? files : [files[1], files[0]];
    setInputFile(tableInput, small);
    setInputFile(romInput, large);
  } else if (files[0].size > SMALL_FILE || await startsWithN64Magic(files[0])) {
    setInputFile(romInput, files[0]);
  } else {
    setInputFile(tableInput, files[0]);
  }
  await startDump(startTime);
}

function reportUnexpected(error) {
  stopGroup(dumpGroup);
  progressBar.hidden = true;
  showStatus([["pageFailure", String(error && error.message || error)]], "failed");
}

for (const input of [romInput, tableInput]) {
  input.addEventListener("change", () => startDump(performance.now()).catch(reportUnexpected));
  // Choosing the same file again (a listing edited since) must dump again, but
  // an input only reports a change: it is emptied while its picker is open,
  // and given its file back if the picker is cancelled.
  let kept = null;
  input.addEventListener("click", () => {
    kept = input.files[0] || null;
    input.value = "";
  });
  input.addEventListener("cancel", () => { if (kept && !input.files.length) setInputFile(input, kept); });
}
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", (event) => {
  if (!event.relatedTarget) document.body.classList.remove("dragging");
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  dropFiles(event).catch(reportUnexpected);
});
window.addEventListener("unhandledrejection", (event) => { event.preventDefault(); reportUnexpected(event.reason); });

searchInput.addEventListener("input", applySearch);
searchInput.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && jumpTarget) {
    event.preventDefault();
    jumpTarget.item.focus();
  }
});
for (const radio of [scriptRadio, plainRadio]) radio.addEventListener("change", showView);
findForm.addEventListener("submit", (event) => {
  event.preventDefault();
  runFind().catch(reportUnexpected);
});
languageChoice.addEventListener("change", () => {
  try {
    sessionStorage.setItem("tolmsg-language", languageChoice.value);
  } catch (error) {
    // kept for this page only
  }
  applyLanguage(languageChoice.value);
});

statusLines = [["chooseBoth"]];
applyLanguage(initialLanguage());
showView();
if (typeof TOLMSG_PROGRAMS !== "object" || Object.keys(FACTORIES).some((name) => typeof TOLMSG_PROGRAMS[name] !== "object")) {
  showStatus([["missingPrograms"]], "failed");
} else {
  for (const program of Object.keys(FACTORIES)) prepareWorker(program);
}
