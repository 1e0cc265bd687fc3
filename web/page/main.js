// The tolmsg page: runs the project's programs tolmsg, tolmsg-script and
// tolmsg-table, compiled to WebAssembly, on the image and the char table the
// user chooses, and shows what they write: the script as a list of messages
// to search and export, and tolmsg's plain text. The files never leave the
// browser.
//
// The page's code is in web/page/, a file for each concern, each a classic
// script (a page opened from disk can load no modules), deferred and run in
// the order index.html lists them. Each keeps its state to itself and adds
// the functions the others use to window.tolmsgPage (`page` in each file),
// where they are looked up when called, so that the files may come in any
// order before this one, which starts the page once they have all set up
// their part. A new concern gets a file of its own, listed before this one.
"use strict";
(function (page) {

window.addEventListener("unhandledrejection", (event) => { event.preventDefault(); page.reportUnexpected(event.reason); });

page.applyLanguage(page.initialLanguage());
page.showView();
if (!page.programsPresent()) {
  page.showStatus([["missingPrograms"]], "failed");
} else {
  page.prepareWorkers();
}
})(window.tolmsgPage = window.tolmsgPage || {});
