// Downloads: the links that save what the programs wrote, as the bytes they
// wrote, each file named after the image.
"use strict";
(function (page) {

const links = {
  text: document.getElementById("download-text"), raw: document.getElementById("download-raw"),
  csv: document.getElementById("download-csv"), json: document.getElementById("download-json"),
  po: document.getElementById("download-po"),
};

function setDownload(link, bytes, type, name) {
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
}

// One of the page's links (`kind`: text, raw, csv, json or po) saves `bytes`.
function offerDownload(kind, bytes, type, name) {
  setDownload(links[kind], bytes, type, name);
}

function clearDownloads() {
  for (const link of Object.values(links)) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.removeAttribute("href");
    link.removeAttribute("download");
  }
}

function baseName(name) {
  return name.replace(/\.[^.]*$/, "") || name;
}

Object.assign(page, { setDownload, offerDownload, clearDownloads, baseName });
})(window.tolmsgPage = window.tolmsgPage || {});
