#!/usr/bin/env python3
"""Reads tolmsg-script's formats with the programs that users read them with:
Python's json and csv modules, gettext's msgfmt --check, and LibreOffice,
on the sample image the demo makes from examples/script.txt.

  script_consumers_check.py TOLMSG_SCRIPT TOLMSG_TABLE MAKE_SAMPLE_ROM EXAMPLES_DIR SCRATCH_DIR

Exits 77 (skipped) when msgfmt or LibreOffice is missing, unless CI is set.
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def check_refreshed_translations(tolmsg_script, scratch, expected):
    """A translation refreshed from the image keeps what the translator gave
    it: a PO exactly as msgmerge keeps it (the header, translator comments,
    flags and msgstr, fuzzy or not), a CSV its other columns, a JSON its
    other members."""
    def refreshed(format_name, old):
        with open(os.path.join(scratch, "refreshed." + format_name), "wb") as out:
            subprocess.run([tolmsg_script, "--format", format_name, "--translation", old, "sample.z64"],
                           cwd=scratch, stdout=out, check=True)
        return os.path.join(scratch, "refreshed." + format_name)

    run("msginit", "--no-translator", "--locale=fr_FR.UTF-8", "-i", "script.po", "-o", "old.po", cwd=scratch)
    with open(os.path.join(scratch, "old.po"), encoding="utf-8") as file:
        entries = file.read().split("\n\n")
    entries[0] = entries[0].replace("Last-Translator: Automatically generated", "Last-Translator: Ann <ann@example.org>")
    entries[1] = "# Ann: the hero's name\n" + entries[1].replace("\nmsgctxt", "\n#, fuzzy\nmsgctxt").replace(
        'msgstr ""', 'msgstr ""\n"Welcome, {11}!\\n"\n"This is the village."')
    entries[2] = "# Ann: to check\n#\n" + entries[2].replace('msgstr ""', 'msgstr "The king waits."')
    with open(os.path.join(scratch, "old.po"), "w", encoding="utf-8") as file:
        file.write("\n\n".join(entries))
    ours = refreshed("po", "old.po")
    run("msgmerge", "--quiet", "-o", "merged.po", "old.po", "script.po", cwd=scratch)
    with open(ours, encoding="utf-8") as file, open(os.path.join(scratch, "merged.po"), encoding="utf-8") as merged:
        if file.read() != merged.read():
            fail("the refreshed PO is not what msgmerge makes of it: diff %s %s" % (ours, os.path.join(scratch, "merged.po")))
    checked = subprocess.run(["msgfmt", "--check", "-o", os.devnull, ours], capture_output=True, text=True)
    if checked.returncode != 0:
        fail("msgfmt --check of the refreshed PO: status %d\n%s" % (checked.returncode, checked.stderr))

    with open(os.path.join(scratch, "old.csv"), "w", encoding="utf-8", newline="") as file:
        writer = csv.writer(file)
        writer.writerow(["note"] + expected[0] + ["translation", "who"])
        for k, row in enumerate(expected[1:]):
            writer.writerow(["n%d" % k] + row + (["Hello", "Ann, \"B\""] if k == 0 else ["", ""]))
    with open(refreshed("csv", "old.csv"), encoding="utf-8-sig", newline="") as file:
        rows = list(csv.reader(file))
    wanted = [expected[0] + ["translation", "note", "who"]] + \
        [row + (["Hello", "n0", "Ann, \"B\""] if k == 0 else ["", "n%d" % k, ""]) for k, row in enumerate(expected[1:])]
    if rows != wanted:
        fail("refreshed csv: %r" % rows)

    with open(os.path.join(scratch, "script.json"), encoding="utf-8") as file:
        document = json.load(file)
    document["team"] = {"name": "fr", "members": ["Ann"]}
    for message in document["messages"]:
        message["translation"] = ""
    document["messages"][0]["translation"] = "Hello"
    document["messages"][0]["status"] = "done"
    document["messages"][1]["notes"] = ["a", 1, None]
    with open(os.path.join(scratch, "old.json"), "w", encoding="utf-8") as file:
        json.dump(document, file, ensure_ascii=False)
    with open(refreshed("json", "old.json"), encoding="utf-8") as file:
        again = json.load(file)
    if again != document:
        fail("refreshed json: %r" % again)


def main():
    tolmsg_script, tolmsg_table, make_sample_rom, examples, scratch = sys.argv[1:6]
    missing = [tool for tool in ("msgfmt", "soffice") if shutil.which(tool) is None]
    if missing:
        print("missing: " + ", ".join(missing))
        sys.exit(1 if os.environ.get("CI") else SKIPPED)

    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run(tolmsg_table, "build", os.path.join(examples, "tol.tbl.txt"), os.path.join(scratch, "tol.tbl"))
    run(make_sample_rom, os.path.join(scratch, "tol.tbl"), os.path.join(examples, "script.txt"), scratch)
    for format_name in ("json", "csv", "po"):
        with open(os.path.join(scratch, "script." + format_name), "wb") as out:
            subprocess.run([tolmsg_script, "--format", format_name, "sample.z64"], cwd=scratch, stdout=out, check=True)

    # The messages of the sample script, as the script shows them: each
    # begins with a control code, the hero's name is a placeholder, and the
    # space (code AC) shows as its tag, as a listing shows it as its bytes.
    with open(os.path.join(examples, "script.txt"), encoding="utf-8") as script:
        written = script.read().rstrip("\n").split("\n\n")

    with open(os.path.join(scratch, "script.json"), encoding="utf-8") as file:
        document = json.load(file)
    messages = document["messages"]
    if document["complete"] is not True or len(messages) != len(written):
        fail("json: %d messages, complete %s" % (len(messages), document["complete"]))
    for number, (message, text) in enumerate(zip(messages, written), start=1):
        record = bytes.fromhex(message["bytes"])
        header = 2 if record[0] == 1 else 1
        if message["number"] != number or message["length"] != len(record) - header or not message["complete"] \
                or not message["length"] <= message["room"] <= 511:
            fail("json: message %d is %r" % (number, {k: v for k, v in message.items() if k != "text"}))
        shown = message["text"].replace("{05}", "").replace("{11}", "？？").replace("{AC}", " ")
        if shown != text:
            fail("json: message %d reads %r, not %r" % (number, shown, text))

    def rows_of(messages):
        return [[str(m["number"]), "0x%06X" % m["offset"], str(m["length"]), "true", m["text"], str(m["room"])]
                for m in messages]

    expected = [["number", "offset", "length", "complete", "text", "room"]] + rows_of(messages)
    with open(os.path.join(scratch, "script.csv"), encoding="utf-8-sig", newline="") as file:
        rows = list(csv.reader(file))
    if rows != expected:
        fail("csv: %r" % rows)

    checked = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, "script.po"],
                             cwd=scratch, capture_output=True, text=True)
    if checked.returncode != 0 or "0 translated messages, %d untranslated messages" % len(messages) not in checked.stderr:
        fail("msgfmt --check: status %d\n%s" % (checked.returncode, checked.stderr))

    check_refreshed_translations(tolmsg_script, scratch, expected)

    # LibreOffice, told the file is UTF-8 as the README says (its import
    # dialog preselects UTF-8 from the byte order mark; converting headless,
    # there is no dialog), writes the sheet back out as UTF-8 CSV.
    profile = "file://" + os.path.join(scratch, "libreoffice-profile")
    run("soffice", "-env:UserInstallation=" + profile, "--headless",
        "--infilter=CSV:44,34,76,1", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
        "--outdir", os.path.join(scratch, "calc"), os.path.join(scratch, "script.csv"))
    with open(os.path.join(scratch, "calc", "script.csv"), encoding="utf-8", newline="") as file:
        sheet = list(csv.reader(file))
    if [row[:3] + row[4:] for row in sheet] != [row[:3] + row[4:] for row in expected]:
        fail("LibreOffice read %r" % sheet)
    print("json, csv, msgfmt --check and LibreOffice read all %d messages" % len(messages))


if __name__ == "__main__":
    main()
