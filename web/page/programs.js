// Running the programs tolmsg, tolmsg-script, tolmsg-table, tolmsg-insert and tolmsg-pointers,
// compiled to WebAssembly, each run a fresh instance in a worker of its own, and reading
// what they write. TOLMSG_PROGRAMS (from NAME-program.js) holds each compiled
// program: the source text of its factory for fresh instances, and its
// WebAssembly in base64.
"use strict";
(function (page) {

const FACTORIES = { "tolmsg": "createTolmsg", "tolmsg-script": "createTolmsgScript", "tolmsg-table": "createTolmsgTable",
                    "tolmsg-insert": "createTolmsgInsert", "tolmsg-pointers": "createTolmsgPointers" };
const SHOWN_NOTES = 12; // lines of a program's messages shown in the status

// The three functions below are also the source of the workers, so they use
// nothing but their parameters.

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
    // mkdirTree takes every path from the root.
    if (path.includes("/") && parent(path)) fs.mkdirTree(path.startsWith("/") ? parent(path) : `/work/${parent(path)}`);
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

// A worker for `program` whose main function is `main` (workerMain, or
// another that the page's other files give, using the functions above),
// called with the program's factory's name.
const workerUrls = {};
function makeWorker(program, main = workerMain, ...helpers) {
  const key = `${program} ${main.name}`;
  if (!workerUrls[key]) {
    const source = [TOLMSG_PROGRAMS[program].source, startProgram, runProgram, ...helpers,
                    `(${main})(${JSON.stringify(FACTORIES[program])});`].join("\n");
    workerUrls[key] = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  }
  return new Worker(workerUrls[key]);
}

// A program's factory on the page itself, where no worker can be made.
function programFactory(program) {
  return new Function(`${TOLMSG_PROGRAMS[program].source}\nreturn ${FACTORIES[program]};`)();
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
    return runProgram(await startProgram(programFactory(program), compiled), { ...job, files });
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

// Whether every program the page runs is there, each from its NAME-program.js.
function programsPresent() {
  return typeof TOLMSG_PROGRAMS === "object" && Object.keys(FACTORIES).every((name) => typeof TOLMSG_PROGRAMS[name] === "object");
}

// Starts a worker for each program that a dump runs, ready for its first
// run; tolmsg-insert's waits until the editor wants it, after the dump.
function prepareWorkers() {
  for (const program of ["tolmsg", "tolmsg-script", "tolmsg-table"]) prepareWorker(program);
}

// A run that ended with an exit status: neither stopped nor failed.
const finished = (run) => run.status !== undefined && run.status !== null;

// ---------------------------------------------------------------------------
// What the programs write.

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

Object.assign(page, { runTool, runGroup, stopGroup, finished, utf8Text, messageLines, programsPresent, prepareWorkers,
                      compiledProgram, makeWorker, programFactory, startProgram });
// Scripts that drive the page (its browser tests) run a program with runTool.
window.runTool = runTool;
})(window.tolmsgPage = window.tolmsgPage || {});
