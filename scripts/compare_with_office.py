#!/usr/bin/env python3
"""Compares what the engine reads from workbooks with a spreadsheet application's own text
export, cell by cell, and prints the share of cells that match.

    scripts/compare_with_office.py [--cli build/bin/tonalith-cli] [--show N] WORKBOOK...

The reference export comes from LibreOffice (soffice), run headless with each cell saved as
shown, every sheet to its own file. Development use only: the program never needs LibreOffice.
Padding differs between exporters (trailing empty cells), so rows are compared as cells, not
as lines. Sheets are paired by name.
"""

import argparse
import csv
import io
import os
import subprocess
import sys
import tempfile


def read_cells(text):
    """Rows of cells from tab-delimited text with double-quoted fields."""
    text = text.replace("\r\n", "\n")
    if text.endswith("\n"):
        text = text[:-1]
    if not text:
        return []
    return [row for row in csv.reader(io.StringIO(text), delimiter="\t", quotechar='"')]


def engine_sheets(cli, workbook):
    names = subprocess.run([cli, "sheets", workbook], capture_output=True, text=True, check=True).stdout
    sheets = {}
    for index, name in enumerate(names.splitlines()):
        result = subprocess.run([cli, "text", workbook, "--sheet", str(index)], capture_output=True, check=True)
        sheets[name] = read_cells(result.stdout.decode("utf-8", errors="replace"))
    return sheets


# LibreOffice's setting "recalculate on load: always", for Excel and OpenDocument files.
RECALCULATE = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


def office_sheets(workbook, folder, recalculate=False):
    office = "soffice"
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    if recalculate:
        user = os.path.join(folder, "profile", "user")
        os.makedirs(user, exist_ok=True)
        with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as handle:
            handle.write(RECALCULATE)
    # Tab, double quote, UTF-8, from line 1, en-US, cells as shown, every sheet to its own file.
    subprocess.run([office, "--headless", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                    "--convert-to", "txt:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false,true,false,false,-1",
                    "--outdir", out, workbook], capture_output=True, check=True)
    base = os.path.splitext(os.path.basename(workbook))[0]
    sheets = {}
    for name in os.listdir(out):
        if name.startswith(base + "-") and name.endswith(".txt"):
            with open(os.path.join(out, name), encoding="utf-8", errors="replace", newline="") as handle:
                sheets[name[len(base) + 1:-4]] = read_cells(handle.read())
    return sheets


def trim_leading(rows):
    """The rows without the empty rows and columns before the first value. The engine starts
    at the used range, as Excel's export does; LibreOffice's export starts at A1."""
    while rows and not any(rows[0]):
        rows = rows[1:]
    filled = [next(i for i, cell in enumerate(row) if cell) for row in rows if any(row)]
    first = min(filled) if filled else 0
    return [row[first:] for row in rows]


def compare(ours, theirs):
    """Cells where either side holds a value: (compared, matched, first differences)."""
    ours, theirs = trim_leading(ours), trim_leading(theirs)
    compared = matched = 0
    differences = []
    for row in range(max(len(ours), len(theirs))):
        a = ours[row] if row < len(ours) else []
        b = theirs[row] if row < len(theirs) else []
        for column in range(max(len(a), len(b))):
            x = a[column] if column < len(a) else ""
            y = b[column] if column < len(b) else ""
            if not x and not y:
                continue
            compared += 1
            if x == y:
                matched += 1
            else:
                differences.append((row + 1, column + 1, x, y))
    return compared, matched, differences


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/bin/tonalith-cli")
    parser.add_argument("--show", type=int, default=5, help="differences shown per sheet")
    parser.add_argument("--recalculate", action="store_true",
                        help="have LibreOffice calculate every formula anew, whatever result the file stores")
    parser.add_argument("--write-reference", metavar="FILE",
                        help="also write the reference cells, one line each: workbook, sheet, row, column, text")
    parser.add_argument("workbooks", nargs="+")
    options = parser.parse_args()
    reference = open(options.write_reference, "w", encoding="utf-8") if options.write_reference else None

    total_compared = total_matched = 0
    for workbook in options.workbooks:
        with tempfile.TemporaryDirectory() as folder:
            try:
                ours = engine_sheets(options.cli, workbook)
            except subprocess.CalledProcessError as error:
                print(f"{workbook}: the engine cannot read it: {error.stderr.strip()}")
                continue
            theirs = office_sheets(workbook, folder, options.recalculate)
        if reference:
            for name, rows in theirs.items():
                for r, row in enumerate(rows, start=1):
                    for c, text in enumerate(row, start=1):
                        if text:
                            reference.write(f"{os.path.basename(workbook)}\t{name}\t{r}\t{c}\t{text}\n")
        for name in ours:
            if name not in theirs:
                print(f"{workbook} [{name}]: no sheet of that name in the reference export")
                continue
            compared, matched, differences = compare(ours[name], theirs[name])
            total_compared += compared
            total_matched += matched
            share = 100.0 * matched / compared if compared else 100.0
            print(f"{workbook} [{name}]: {matched}/{compared} cells match ({share:.1f}%)")
            for row, column, x, y in differences[:options.show]:
                print(f"    R{row}C{column}: ours {x!r}, reference {y!r}")
    if total_compared:
        print(f"all: {total_matched}/{total_compared} cells match "
              f"({100.0 * total_matched / total_compared:.2f}%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
