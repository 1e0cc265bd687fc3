// The page's two languages, English and Japanese: its words in each, the
// language it starts in, and the change from one to the other. What the
// programs write is shown as they write it, never translated.
"use strict";
(function (page) {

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
    tooLarge: (name, size) => `${name} is ${size} bytes: far too large for a char table (${page.TABLE_SIZE} bytes) or a listing. Is it the image?`,
    unreadable: (name, why) => `${name} could not be read (is it a folder?): ${why}`,
    isFolder: (name) => `${name} is a folder: drop the image file and the table file themselves.`,
    dropCount: "Drop one or two files: the image and the char table.",
    emptyImage: (name) => `${name} is empty.`,
    running: (name) => `Running tolmsg-script and tolmsg on ${name}…`,
    notTable: (name, size) => `${name} is ${size} bytes, not the ${page.TABLE_SIZE} of a char table, and not a listing that tolmsg-table can build either:`,
    listingBuilt: (name) => `${name}: a listing, built into the table by tolmsg-table.`,
    scriptSummary: (count, status) => `Script view (tolmsg-script): ${count} messages, exit status ${status}.`,
    plainSummary: (bytes, status) => `Plain view (tolmsg): ${bytes} bytes of text, exit status ${status}.`,
    plainFailed: (status) => `Plain view (tolmsg): exit status ${status}, after this message:`,
    readByScript: "tolmsg takes only big-endian images and refused this one; tolmsg-script has read it, and the script view shows its messages.",
    stopped: (program, why) => `${program} stopped: ${why}`,
    moreLines: (count) => `… and ${count} more lines`,
    pageFailure: (why) => `Something went wrong in the page: ${why}`,
    missingPrograms: "tolmsg-program.js, tolmsg-script-program.js, tolmsg-table-program.js or tolmsg-insert-program.js is missing beside this page: build the page with web/build.sh.",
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
    editsHeading: "Translating",
    editsIntro: "Write a message's translation with its Edit button (or Enter on the message). Each edit is kept in this browser as soon as you keep it; the patch and the image are made by tolmsg-insert.",
    restoreButton: "Restore them",
    filterLegend: "Show",
    filterAll: "All messages",
    filterUntranslated: "Untranslated",
    filterChanged: "Changed",
    filterUnfit: "Over their room or unwritable",
    discardButton: "Discard all edits…",
    importLabel: "Import a translation (PO, CSV or JSON; or drop it here)",
    downloadBps: "Download the BPS patch",
    downloadImage: "Download the patched image",
    downloadTranslationPo: "Translation as PO",
    downloadTranslationCsv: "Translation as CSV",
    downloadTranslationJson: "Translation as JSON",
    originalText: "Original text",
    newText: "New text",
    editorKeys: "Ctrl+Enter keeps the edit; Ctrl+Shift+Enter keeps it and opens the next untranslated message; Escape closes the editor, asking first about text not kept.",
    saveEdit: "Keep",
    saveNextEdit: "Keep and next",
    closeEdit: "Close",
    leaveQuestion: (number) => `Message #${number} has text that is not kept. Keep it, drop it, or go on editing?`,
    leaveKeep: "Keep it",
    leaveDrop: "Drop it",
    leaveStay: "Go on editing",
    editButton: (number) => `Edit #${number}`,
    editorHeading: (number) => `Editing message #${number}`,
    roomUsed: (length, room) => `${length} / ${room} bytes`,
    overBy: (count) => ` — over its room by ${count} ${count === 1 ? "byte" : "bytes"}`,
    asOriginal: " (the original text)",
    roomOnly: (room) => `? / ${room} bytes: the table cannot write the text as it is`,
    editChanged: "changed",
    editOver: (length, room) => `over its room (${length} / ${room} bytes), left out of the patch`,
    editUnwritable: () => "the table cannot write it, left out of the patch",
    editUnchecked: () => "not checked by tolmsg-insert, left out of the patch",
    originalLabel: "Original:",
    translatedCount: (count, total) => `${count} of ${total} ${total === 1 ? "message" : "messages"} translated.`,
    bytesLeft: (bytes) => `${bytes} ${bytes === 1 ? "byte" : "bytes"} left in the region.`,
    noneUntranslated: "Every message shown is translated.",
    gap: " ", // between sentences
    unfitCount: (count) => ` ${count} of them ${count === 1 ? "does" : "do"} not fit or cannot be written.`,
    storageFailed: (why) => `Edits cannot be kept in this browser (${why}). Download the translation as PO to keep your work.`,
    storageSaved: (count) => `${count} ${count === 1 ? "edit" : "edits"} kept in this browser.`,
    restoreOffer: (count, date) => `${count} ${count === 1 ? "edit" : "edits"} of this image and table, kept in this browser on ${date}.`,
    locale: "en",
    restored: (count) => `${count} ${count === 1 ? "edit" : "edits"} restored.`,
    discardConfirm: (count) => `Discard all ${count} ${count === 1 ? "edit" : "edits"} of this image? They cannot be brought back.`,
    discarded: (count) => `${count} ${count === 1 ? "edit" : "edits"} discarded.`,
    importReplaces: (name, count) => `${name} replaces ${count} of your edits. Import it?`,
    importCancelled: (name) => `${name}: not imported; your edits are as they were.`,
    imported: (name, count, errors) => `${name}: ${count} ${count === 1 ? "message" : "messages"} taken as edits` + (errors ? `; ${errors} ${errors === 1 ? "error" : "errors"}, below.` : "."),
    atLine: (file, line) => `${file}, line ${line}`,
    makingDownload: "Writing…",
    programStatus: (program, status) => `${program}: exit status ${status}.`,
    downloadMade: (name) => `${name} saved.`,
    leftOut: (count) => `${count} ${count === 1 ? "edit" : "edits"} left out:`,
    writtenHeading: (count) => `${count} ${count === 1 ? "message" : "messages"} written:`,
    restoreFirst: (count) => `${count} ${count === 1 ? "edit" : "edits"} kept in this browser ${count === 1 ? "is" : "are"} not restored yet: choose “Restore them” (or discard them) first. Nothing was downloaded.`,
    nothingToWrite: "No message is changed: there is nothing to write, and nothing was downloaded.",
    noneFits: (count) => `None of the ${count} ${count === 1 ? "edit" : "edits"} can be written (see below): nothing was downloaded.`,
    windowLegend: "The game's window",
    windowWidth: "Glyphs a line",
    windowLines: "Lines a box",
    windowNote: "The editor warns of a line or a box past these (empty: no limit). Kept in this browser for every image; the longest line of the Japanese text is a safe width.",
    windowNotKept: (why) => `The window's size cannot be kept in this browser (${why}); it holds for this page only.`,
    windowInvalid: "A line's glyphs and a box's lines are whole numbers from 1 (or empty, for no limit): the one typed is put back as it was.",
    warningCodes: "Codes:",
    warningWindow: "Window:",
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
    tooLarge: (name, size) => `${name} は ${size} バイトで、文字テーブル（${page.TABLE_SIZE} バイト）やリストにしては大きすぎます。イメージではありませんか？`,
    unreadable: (name, why) => `${name} を読めませんでした（フォルダーではありませんか？）：${why}`,
    isFolder: (name) => `${name} はフォルダーです。イメージとテーブルのファイルそのものをドロップしてください。`,
    dropCount: "ドロップするのは 1 つか 2 つのファイル（イメージと文字テーブル）です。",
    emptyImage: (name) => `${name} は空です。`,
    running: (name) => `${name} に tolmsg-script と tolmsg を実行中…`,
    notTable: (name, size) => `${name} は ${size} バイトで、文字テーブルの ${page.TABLE_SIZE} バイトではなく、tolmsg-table が読めるリストでもありません：`,
    listingBuilt: (name) => `${name}：リストから tolmsg-table がテーブルを作りました。`,
    scriptSummary: (count, status) => `スクリプト表示（tolmsg-script）：メッセージ ${count} 件、終了ステータス ${status}。`,
    plainSummary: (bytes, status) => `プレーン表示（tolmsg）：テキスト ${bytes} バイト、終了ステータス ${status}。`,
    plainFailed: (status) => `プレーン表示（tolmsg）：終了ステータス ${status}、メッセージ：`,
    readByScript: "tolmsg はビッグエンディアンのイメージしか扱わず、このイメージを拒否しました。tolmsg-script は読めたので、スクリプト表示にメッセージがあります。",
    stopped: (program, why) => `${program} が止まりました：${why}`,
    moreLines: (count) => `…ほか ${count} 行`,
    pageFailure: (why) => `ページで問題が起きました：${why}`,
    missingPrograms: "tolmsg-program.js、tolmsg-script-program.js、tolmsg-table-program.js または tolmsg-insert-program.js がこのページの横にありません。web/build.sh でページを作ってください。",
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
    editsHeading: "翻訳",
    editsIntro: "メッセージの「編集」ボタン（またはメッセージ上で Enter）で訳を書きます。確定した編集はすぐにこのブラウザーに保存されます。パッチとイメージは tolmsg-insert が作ります。",
    restoreButton: "復元する",
    filterLegend: "表示",
    filterAll: "すべてのメッセージ",
    filterUntranslated: "未翻訳",
    filterChanged: "変更あり",
    filterUnfit: "容量超過・書けない",
    discardButton: "すべての編集を破棄…",
    importLabel: "翻訳を読み込む（PO・CSV・JSON。ここにドロップも可）",
    downloadBps: "BPS パッチを保存",
    downloadImage: "パッチを当てたイメージを保存",
    downloadTranslationPo: "翻訳（PO）",
    downloadTranslationCsv: "翻訳（CSV）",
    downloadTranslationJson: "翻訳（JSON）",
    originalText: "元のテキスト",
    newText: "新しいテキスト",
    editorKeys: "Ctrl+Enter で確定、Ctrl+Shift+Enter で確定して次の未翻訳メッセージへ。Escape でエディターを閉じます（確定していないテキストがあれば先に確認します）。",
    saveEdit: "確定",
    saveNextEdit: "確定して次へ",
    closeEdit: "閉じる",
    leaveQuestion: (number) => `メッセージ #${number} に確定していないテキストがあります。確定しますか、破棄しますか、それとも編集を続けますか？`,
    leaveKeep: "確定する",
    leaveDrop: "破棄する",
    leaveStay: "編集を続ける",
    editButton: (number) => `#${number} を編集`,
    editorHeading: (number) => `メッセージ #${number} を編集中`,
    roomUsed: (length, room) => `${length} / ${room} バイト`,
    overBy: (count) => `：容量を ${count} バイト超えています`,
    asOriginal: "（元のテキスト）",
    roomOnly: (room) => `? / ${room} バイト：このままではテーブルで書けません`,
    editChanged: "変更あり",
    editOver: (length, room) => `容量超過（${length} / ${room} バイト）、パッチには入りません`,
    editUnwritable: () => "テーブルで書けない文字があり、パッチには入りません",
    editUnchecked: () => "tolmsg-insert で確認できず、パッチには入りません",
    originalLabel: "元：",
    translatedCount: (count, total) => `翻訳済み：${total} 件中 ${count} 件。`,
    bytesLeft: (bytes) => `領域の残り：${bytes} バイト。`,
    noneUntranslated: "表示中のメッセージはすべて翻訳済みです。",
    gap: "",
    unfitCount: (count) => `うち ${count} 件は収まらないか書けません。`,
    storageFailed: (why) => `このブラウザーに編集を保存できません（${why}）。作業を残すには翻訳を PO で保存してください。`,
    storageSaved: (count) => `編集 ${count} 件をこのブラウザーに保存しました。`,
    restoreOffer: (count, date) => `このイメージとテーブルの編集 ${count} 件が ${date} にこのブラウザーに保存されています。`,
    locale: "ja",
    restored: (count) => `編集 ${count} 件を復元しました。`,
    discardConfirm: (count) => `このイメージの編集 ${count} 件をすべて破棄しますか？元に戻せません。`,
    discarded: (count) => `編集 ${count} 件を破棄しました。`,
    importReplaces: (name, count) => `${name} はあなたの編集 ${count} 件を置き換えます。読み込みますか？`,
    importCancelled: (name) => `${name}：読み込みませんでした。編集はそのままです。`,
    imported: (name, count, errors) => `${name}：${count} 件のメッセージを編集として取り込みました` + (errors ? `。エラー ${errors} 件（下記）。` : "。"),
    atLine: (file, line) => `${file} の ${line} 行目`,
    makingDownload: "作成中…",
    programStatus: (program, status) => `${program}：終了ステータス ${status}。`,
    downloadMade: (name) => `${name} を保存しました。`,
    leftOut: (count) => `入らなかった編集 ${count} 件：`,
    writtenHeading: (count) => `書き込んだメッセージ ${count} 件：`,
    restoreFirst: (count) => `このブラウザーに保存された編集 ${count} 件がまだ復元されていません。先に「復元する」を選んでください（または破棄してください）。何も保存していません。`,
    nothingToWrite: "変更したメッセージがないので、書き込むものはありません。何も保存していません。",
    noneFits: (count) => `編集 ${count} 件はどれも書き込めません（下記）。何も保存していません。`,
    windowLegend: "ゲームのウィンドウ",
    windowWidth: "1 行の文字数",
    windowLines: "1 枠の行数",
    windowNote: "これを超える行や枠があるとエディターが警告します（空欄は制限なし）。どのイメージでも共通で、このブラウザーに保存されます。日本語テキストのいちばん長い行の文字数なら安全です。",
    windowNotKept: (why) => `ウィンドウの大きさをこのブラウザーに保存できません（${why}）。このページを開いている間だけ有効です。`,
    windowInvalid: "1 行の文字数と 1 枠の行数は 1 以上の整数です（空欄は制限なし）。入力した値は元に戻しました。",
    warningCodes: "コード：",
    warningWindow: "ウィンドウ：",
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

const languageChoice = document.getElementById("language");

// Puts the page's words in `chosen`, and shows anew what holds a phrase.
function applyLanguage(chosen) {
  language = chosen;
  languageChoice.value = chosen;
  document.documentElement.lang = chosen;
  document.title = t("title");
  for (const node of document.querySelectorAll("[data-i18n]")) node.textContent = t(node.dataset.i18n);
  document.getElementById("progress").setAttribute("aria-label", t("working"));
  document.getElementById("messages").setAttribute("aria-label", t("messagesLabel"));
  document.getElementById("text").setAttribute("aria-label", t("plainLabel"));
  page.renderStatus();
  page.applySearch();
  page.renderFindResults();
  page.relabelEditButtons();
  page.renderEditorWords();
  page.renderWindowWords();
  page.renderImport();
  page.renderDownloads();
}

languageChoice.addEventListener("change", () => {
  try {
    sessionStorage.setItem("tolmsg-language", languageChoice.value);
  } catch (error) {
    // kept for this page only
  }
  applyLanguage(languageChoice.value);
});

Object.assign(page, { t, initialLanguage, applyLanguage });
})(window.tolmsgPage = window.tolmsgPage || {});
