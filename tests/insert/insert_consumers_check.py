#!/usr/bin/env python3
"""Translations made the way teams make them, put back with tolmsg-insert:
a PO made by gettext's msginit and edited by msgfilter (checked by msgfmt
--check), a CSV written by Python's csv module and a JSON by its json module,
on the sample image the demo makes, in all three byte orders. Each inserted
unchanged gives the same image; each translated one reads back through
tolmsg-script as the translation; the BPS patch's CRC-32s are zlib's.
A translation written beside the script by tolmsg-script --translation, as
PO, CSV and JSON, is accepted by msgfmt --check, read by msgattrib and
Python's csv and json, and inserts as the translation it was made from.

  insert_consumers_check.py TOLMSG_SCRIPT TOLMSG_INSERT TOLMSG_TABLE MAKE_SAMPLE_ROM EXAMPLES_DIR SCRATCH_DIR

Exits 77 (skipped) when gettext's tools are missing, unless CI is set.
"""
import csv
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

SKIPPED = 77


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True)
    if done.returncode != 0:
        fail("%s: status %d\n%s" % (" ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout


def in_order(image, order):
    """The big-endian image's bytes in another byte order."""
    group = {"z64": 1, "v64": 2, "n64": 4}[order]
    reordered = bytearray(image)
    for k in range(group):
        reordered[k::group] = image[group - 1 - k::group]
    return bytes(reordered)


def main():
    tolmsg_script, tolmsg_insert, tolmsg_table, make_sample_rom, examples, scratch = sys.argv[1:7]
    missing = [tool for tool in ("msginit", "msgfilter", "msgfmt", "msgattrib") if shutil.which(tool) is None]
    if missing:
        print("missing: " + ", ".join(missing))
        sys.exit(1 if os.environ.get("CI") else SKIPPED)

    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run(tolmsg_table, "build", os.path.join(examples, "tol.tbl.txt"), os.path.join(scratch, "tol.tbl"))
    run(make_sample_rom, os.path.join(scratch, "tol.tbl"), os.path.join(examples, "script.txt"), scratch)
    with open(os.path.join(scratch, "sample.z64"), "rb") as file:
        big_endian = file.read()

    def script_json(image):
        return json.loads(run(tolmsg_script, "--format", "json", image, cwd=scratch))["messages"]

    def insert(image, translation, expected_texts):
        """Inserts, checks the image and the patch, and returns the new image."""
        for name in ("new.img", "new.bps"):
            if os.path.exists(os.path.join(scratch, name)):
                os.remove(os.path.join(scratch, name))
        run(tolmsg_insert, "--output", "new.img", "--patch", "new.bps", image, translation, cwd=scratch)
        with open(os.path.join(scratch, image), "rb") as file:
            original = file.read()
        with open(os.path.join(scratch, "new.img"), "rb") as file:
            made = file.read()
        with open(os.path.join(scratch, "new.bps"), "rb") as file:
            patch = file.read()
        source_crc, target_crc, patch_crc = struct.unpack("<III", patch[-12:])
        if (patch[:4] != b"BPS1" or source_crc != zlib.crc32(original) or target_crc != zlib.crc32(made)
                or patch_crc != zlib.crc32(patch[:-4])):
            fail("%s: the patch's CRC-32s are not zlib's" % translation)
        texts = [message["text"] for message in script_json("new.img")]
        if texts != expected_texts:
            fail("%s into %s reads back as %r, not %r" % (translation, image, texts, expected_texts))
        if made[:4] != original[:4]:
            fail("%s: the new image is not in the input's byte order" % translation)
        return made, original

    for order in ("z64", "v64", "n64"):
        image = "sample." + order
        with open(os.path.join(scratch, image), "wb") as file:
            file.write(in_order(big_endian, order))
        messages = script_json(image)
        texts = [message["text"] for message in messages]

        # PO: the template, msginit for English (every msgstr its msgid),
        # then msgfilter's sed translating two messages.
        with open(os.path.join(scratch, "tolvane.pot"), "wb") as file:
            file.write(run(tolmsg_script, "--format", "po", image, cwd=scratch))
        run("msginit", "--no-translator", "--locale=en_US.UTF-8", "-i", "tolvane.pot", "-o", "en.po", cwd=scratch)
        made, original = insert(image, "en.po", texts)
        if made != original:
            fail("en.po, unchanged, gives another image")
        run("msgfilter", "-i", "en.po", "-o", "translated.po", "sed", "-e", "s/ようこそ/やあ/",
            "-e", "s/光の村/ひかりむら/", cwd=scratch)
        run("msgfmt", "--check", "-o", os.devnull, "translated.po", cwd=scratch)
        translated = [text.replace("ようこそ", "やあ").replace("光の村", "ひかりむら") for text in texts]
        if translated == texts:
            fail("the sed expressions change no message")
        insert(image, "translated.po", translated)

        # CSV: Python's csv module adds a translation column, as a team's
        # script would; with CR LF and the byte order mark, and without.
        with open(os.path.join(scratch, "script.csv"), "wb") as file:
            file.write(run(tolmsg_script, "--format", "csv", image, cwd=scratch))
        with open(os.path.join(scratch, "script.csv"), encoding="utf-8-sig", newline="") as file:
            rows = list(csv.reader(file))
        header, body = rows[0], rows[1:]
        edited = [text.replace("王", "おう") if number % 2 else "" for number, text in enumerate(texts, start=1)]
        for encoding, ending in (("utf-8-sig", "\r\n"), ("utf-8", "\n")):
            with open(os.path.join(scratch, "team.csv"), "w", encoding=encoding, newline="") as file:
                writer = csv.writer(file, lineterminator=ending)
                writer.writerow(header + ["translation", "notes"])
                for row, new in zip(body, edited):
                    writer.writerow(row + [new, "checked, \"twice\""])
            insert(image, "team.csv", [new or old for new, old in zip(edited, texts)])

        # JSON: the json module, every character escaped as \\uXXXX.
        document = json.loads(run(tolmsg_script, "--format", "json", image, cwd=scratch))
        for message in document["messages"][:3]:
            message["translation"] = message["text"] + "\n{05}"
        with open(os.path.join(scratch, "team.json"), "w", encoding="ascii") as file:
            json.dump(document, file, ensure_ascii=True)
        insert(image, "team.json", [m.get("translation", m["text"]) for m in document["messages"]])

    # tolmsg-script --translation: the edits (as the browser page keeps them:
    # a list of messages with their original and new texts) written beside
    # the script in each format, each of which inserts as the edits do.
    messages = script_json("sample.z64")
    edits = [{"number": m["number"], "offset": m["offset"], "text": m["text"], "translation": new}
             for m, new in ((messages[0], "{05}WELCOME {11}！\nよい「たび」を。"),
                            (messages[2], messages[2]["text"].replace("パン", "ほん")),
                            (messages[4], "{05}LV 3\nHP 20"))]
    edits.append({"number": messages[1]["number"], "offset": messages[1]["offset"], "translation": ""})
    with open(os.path.join(scratch, "edits.json"), "w", encoding="utf-8") as file:
        json.dump(edits, file, ensure_ascii=False)
    want = {edit["number"]: edit["translation"] for edit in edits if edit["translation"]}
    from_edits, _ = insert("sample.z64", "edits.json", [want.get(m["number"], m["text"]) for m in messages])
    for form in ("po", "csv", "json"):
        written = run(tolmsg_script, "--format", form, "--translation", "edits.json", "sample.z64", cwd=scratch)
        with open(os.path.join(scratch, "beside." + form), "wb") as file:
            file.write(written)
        if form == "po":
            run("msgfmt", "--check", "-o", os.devnull, "beside.po", cwd=scratch)
            untranslated = run("msgattrib", "--untranslated", "--no-wrap", "beside.po", cwd=scratch).decode()
            if untranslated.count("msgctxt") != len(messages) - len(want):
                fail("beside.po: untranslated entries are not the messages left as they were")
        elif form == "csv":
            with open(os.path.join(scratch, "beside.csv"), encoding="utf-8-sig", newline="") as file:
                rows = list(csv.DictReader(file))
            if [row["translation"] for row in rows] != [want.get(m["number"], "") for m in messages]:
                fail("beside.csv: the translation column is not the edits")
        else:
            document = json.loads(written)
            if [m["translation"] for m in document["messages"]] != [want.get(m["number"], "") for m in messages]:
                fail("beside.json: the translation members are not the edits")
        made, _ = insert("sample.z64", "beside." + form, [want.get(m["number"], m["text"]) for m in messages])
        if made != from_edits:
            fail("beside.%s inserts as another image than the edits it was written from" % form)

    print("msginit, msgfilter, msgfmt --check, csv and json translations insert and read back in all three byte orders; "
          "tolmsg-script --translation's PO, CSV and JSON insert as their edits")


if __name__ == "__main__":
    main()
