#!/usr/bin/env python3
"""Calculates formulas with the engine and with LibreOffice and lists where they differ.

    scripts/compare_formulas_with_office.py [--cli build/bin/tonalith-cli] [--keep FOLDER]

Writes a workbook whose formulas have no stored results: one sheet with numbers, text, dates,
truth values, an error and blanks in A1:F8, and in H and I, for every function the engine
knows (read from its function tables in src/spreadsheet/formula), a few calls on those cells,
each formula's text beside it. LibreOffice (soffice, headless) recalculates it
and exports the values as they are, not as shown (LibreOffice gives the results of DATE or TIME
a date format of its own, which Excel does not); tonalith-cli reads the same file. Values are
compared cell by cell (numbers to 9 significant digits, since the two write General numbers
with different numbers of digits), and each difference is listed with its formula. LibreOffice is not
Excel: differences where LibreOffice is known to calculate otherwise than Excel are marked
as such and counted apart. Development use only, never part of the tests.
"""

import argparse
import datetime
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_office import RECALCULATE, read_cells  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A1:F8. Column A numbers, B text, C dates (serial numbers), D truth values and an error,
# E more numbers, F blanks among numbers.
DATA = [
    [10, "apple", 45306, True, 2.5, 1],
    [20, "Banana", 45337, False, -1.25, None],
    [30, "cherry", 45366.5, "#DIV/0!", 0, 3],
    [-4, "date", 40000, True, 7, None],
    [5.5, "  two  words ", 43000.25, False, 100, 5],
    [0, "Apple", 44000, True, 0.001, None],
    [1e6, "12", 36526, False, 3, 7],
    [0.1, "x-ray", 1, True, 8, 8],
]

# Calls for functions whose arguments a generic call would not fit: {name: [call, ...]}.
CASES = {
    "ABS": ["ABS(A4)", "ABS(-0)"],
    "AVERAGEIF": ["AVERAGEIF(A1:A8,\">5\")", "AVERAGEIF(B1:B8,\"a*\",A1:A8)"],
    "AVERAGEIFS": ["AVERAGEIFS(A1:A8,E1:E8,\">1\",D1:D8,TRUE)"],
    "CHOOSE": ["CHOOSE(2,A1,A2,A3)", "CHOOSE(4,1,2,3)"],
    "COLUMN": ["COLUMN(C5)", "COLUMN()"],
    "COLUMNS": ["COLUMNS(A1:F3)"],
    "CONCAT": ["CONCAT(B1:B3)", "CONCAT(A1,\"-\",D1)"],
    "CONCATENATE": ["CONCATENATE(B1,\" \",A1)"],
    "COUNTIF": ["COUNTIF(A1:A8,\">5\")", "COUNTIF(B1:B8,\"apple\")", "COUNTIF(F1:F20,\"\")",
                "COUNTIF(B1:B8,\"<>x-ray\")"],
    "COUNTIFS": ["COUNTIFS(A1:A8,\">0\",E1:E8,\"<10\")"],
    "DATE": ["DATE(2024,2,29)", "DATE(2024,14,0)", "DATE(1900,3,1)"],
    "DATEDIF": ["DATEDIF(C1,C2,\"d\")", "DATEDIF(C4,C1,\"y\")", "DATEDIF(C4,C1,\"ym\")"],
    "EDATE": ["EDATE(C1,1)", "EDATE(DATE(2024,1,31),1)"],
    "EOMONTH": ["EOMONTH(C1,0)", "EOMONTH(C1,-13)"],
    "FIND": ["FIND(\"an\",B2)", "FIND(\"z\",B2)"],
    "HLOOKUP": ["HLOOKUP(20,A1:A8,1,FALSE)", "HLOOKUP(\"apple\",B1:C2,2,FALSE)"],
    "IF": ["IF(A1>5,\"big\",\"small\")", "IF(D3,1,2)", "IF(A2,,)"],
    "IFERROR": ["IFERROR(1/0,\"none\")", "IFERROR(D3,0)"],
    "IFNA": ["IFNA(MATCH(99,A1:A8,0),-1)"],
    "IFS": ["IFS(A1>50,1,A1>5,2,TRUE,3)"],
    "INDEX": ["INDEX(A1:F8,3,2)", "INDEX(A1:A8,9)", "INDEX(A1:F8,0,1)"],
    "LARGE": ["LARGE(A1:A8,2)", "LARGE(E1:E8,9)"],
    "LEFT": ["LEFT(B2,3)", "LEFT(A1)"],
    "MATCH": ["MATCH(30,A1:A3,0)", "MATCH(\"b*\",B1:B8,0)", "MATCH(25,A1:A3,1)", "MATCH(25,A1:A3)"],
    "MID": ["MID(B2,2,3)", "MID(B2,10,3)"],
    "MOD": ["MOD(-7,3)", "MOD(7,-3)", "MOD(5.5,2)"],
    "POWER": ["POWER(2,10)", "POWER(-8,1/3)"],
    "RANK": ["RANK(A2,A1:A8)", "RANK(A2,A1:A8,1)"],
    "RANK.EQ": ["RANK.EQ(E1,E1:E8)"],
    "REPT": ["REPT(\"ab\",3)"],
    "RIGHT": ["RIGHT(B3,2)"],
    "ROUND": ["ROUND(2.5,0)", "ROUND(-2.5,0)", "ROUND(1234.5678,-2)", "ROUND(0.285,2)"],
    "ROUNDDOWN": ["ROUNDDOWN(-2.7,0)"],
    "ROUNDUP": ["ROUNDUP(2.01,1)"],
    "ROW": ["ROW(C5)", "ROW()"],
    "ROWS": ["ROWS(A1:F3)", "ROWS(A:A)"],
    "SEARCH": ["SEARCH(\"AN\",B2)", "SEARCH(\"?p\",B1)"],
    "SMALL": ["SMALL(A1:A8,1)"],
    "SUBSTITUTE": ["SUBSTITUTE(B2,\"a\",\"o\")", "SUBSTITUTE(B2,\"a\",\"o\",2)"],
    "SUBTOTAL": ["SUBTOTAL(9,A1:A8)", "SUBTOTAL(1,E1:E8)"],
    "SUMIF": ["SUMIF(A1:A8,\">5\")", "SUMIF(B1:B8,\"*an*\",A1:A8)"],
    "SUMIFS": ["SUMIFS(A1:A8,D1:D8,TRUE,E1:E8,\">0\")"],
    "SUMPRODUCT": ["SUMPRODUCT(A1:A3,E1:E3)", "SUMPRODUCT((A1:A8>5)*E1:E8)"],
    "TEXT": ["TEXT(A5,\"0.00\")", "TEXT(C1,\"yyyy-mm-dd\")", "TEXT(0.5,\"0%\")"],
    "TEXTJOIN": ["TEXTJOIN(\",\",TRUE,B1:B3)", "TEXTJOIN(\"-\",FALSE,F1:F3)"],
    "TIME": ["TIME(12,30,0)", "TIME(25,0,0)"],
    "TRIM": ["TRIM(B5)"],
    "TRUNC": ["TRUNC(-2.7)", "TRUNC(3.14159,2)"],
    "VALUE": ["VALUE(B7)", "VALUE(\"1,234.5\")", "VALUE(\"abc\")"],
    "VLOOKUP": ["VLOOKUP(20,A1:C8,2,FALSE)", "VLOOKUP(25,A1:A3,1)", "VLOOKUP(\"cherry\",B1:C8,2,FALSE)",
                "VLOOKUP(2,A1:D3,3,FALSE)"],
    "WEEKDAY": ["WEEKDAY(C1)", "WEEKDAY(C1,2)", "WEEKDAY(C1,3)"],
    "XLOOKUP": ["XLOOKUP(30,A1:A8,B1:B8)", "XLOOKUP(99,A1:A8,B1:B8,\"none\")"],
    "XOR": ["XOR(TRUE,FALSE,TRUE)"],
}

# Functions whose generic calls take these cells, by how many arguments they need at least.
GENERIC = {0: ["{f}()"], 1: ["{f}(A1:A8)", "{f}(E{r})", "{f}(B{r})"], 2: ["{f}(A{r},E{r})", "{f}(E{r},2)"],
           3: ["{f}(A{r},E{r},2)"]}

# Where LibreOffice is known to calculate otherwise than Excel: (pattern in the formula, why).
LIBREOFFICE_DIFFERS = [
    (r"^NOW|^TODAY", "volatile: the two ran at different moments"),
    (r"DATE\(1900,3,1\)|\(E[3-8]\)$|TEXT\(C1", "LibreOffice has no 29 February 1900: serial numbers before March 1900 differ"),
    (r"CONCAT\(A1,\"-\",D1\)", "LibreOffice's CONCAT joins a truth value as 1 or 0; Excel as TRUE or FALSE"),
    (r"^POWER\(-8,1/3\)", "LibreOffice gives the real cube root of a negative number; Excel gives #NUM!"),
    (r"TEXT\(", "number format codes are read by each program's own rules"),
    (r"COUNTIF\(F1:F20,\"\"\)", "LibreOffice's blank criterion counts cells past the data differently"),
    (r"^IF\(A2,,\)", "an argument left out is 0 in Excel, empty text in some LibreOffice versions"),
    (r"^(LARGE|SMALL|MEDIAN)\(", "LibreOffice gives #VALUE! where Excel gives #NUM! (no numbers, or a place past them)"),
]


def known_functions():
    """name: (fewest, most, newer) of every entry of the engine's function tables."""
    found = {}
    for path in glob.glob(os.path.join(ROOT, "src", "spreadsheet", "formula", "*.cpp")):
        with open(path, encoding="utf-8") as handle:
            # {"NAME", fewest, most, "arguments", body, xlsb number}: a newer function has -1.
            table = re.findall(r'\{"([A-Z][A-Z0-9.]*)",\s*(\d+),\s*(\d+),\s*"[a-z*]*",\s*\w+,\s*(-?\d+)\}',
                               handle.read())
            for name, fewest, most, number in table:
                found[name] = (int(fewest), int(most), int(number) < 0)
    return found


def cases(functions):
    """(function, formula) pairs: the hand-written calls, else generic ones. Functions newer
    than the file format are written as a file stores them, "_xlfn.NAME"."""
    result = []
    for row, name in enumerate(sorted(functions)):
        fewest, _, newer = functions[name]
        stored = "_xlfn." + name if newer else name
        calls = CASES.get(name) or [
            call.format(f=stored, r=1 + (row + i) % len(DATA)) for i, call in enumerate(GENERIC.get(fewest, []))]
        if newer:
            calls = [re.sub(r"(?<![._A-Z])" + re.escape(name) + r"\(", stored + "(", call) for call in calls]
        result.extend((name, call) for call in calls)
    return result


def cell_xml(reference, value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return f'<c r="{reference}" t="b"><v>{int(value)}</v></c>'
    if isinstance(value, str) and value.startswith("#"):
        return f'<c r="{reference}" t="e"><v>{escape(value)}</v></c>'
    if isinstance(value, str):
        return f'<c r="{reference}" t="inlineStr"><is><t xml:space="preserve">{escape(value)}</t></is></c>'
    return f'<c r="{reference}"><v>{value!r}</v></c>'


def write_workbook(path, formulas):
    ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    rows = []
    for r in range(1, max(len(DATA), len(formulas)) + 1):
        cells = "".join(cell_xml(f"{'ABCDEF'[c]}{r}", v) for c, v in enumerate(DATA[r - 1])) if r <= len(DATA) else ""
        if r <= len(formulas):
            formula = formulas[r - 1][1]
            cells += f'{cell_xml(f"H{r}", "=" + formula)}<c r="I{r}"><f>{escape(formula)}</f></c>'
        rows.append(f'<row r="{r}">{cells}</row>')
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels": f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook xmlns="{ns}" xmlns:r="{rel}"><sheets><sheet name="Cases" sheetId="1" '
        'r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" '
        f'Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": f'<worksheet xmlns="{ns}"><sheetData>{"".join(rows)}</sheetData></worksheet>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts.items():
            archive.writestr(name, text)


def office_values(workbook, folder):
    """LibreOffice's recalculated values, not as shown: rows of cells."""
    user = os.path.join(folder, "profile", "user")
    os.makedirs(user, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as handle:
        handle.write(RECALCULATE)
    out = os.path.join(folder, "out")
    # Tab, double quote, UTF-8, from line 1, en-US, values (not as shown).
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                    "--convert-to", "txt:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false,false",
                    "--outdir", out, workbook], capture_output=True, check=True)
    name = os.path.splitext(os.path.basename(workbook))[0] + ".txt"
    with open(os.path.join(out, name), encoding="utf-8", errors="replace", newline="") as handle:
        return read_cells(handle.read())


def office_number(text):
    """LibreOffice's text as a number: dates and times it formats on its own become serial numbers."""
    try:
        return float(text.replace(",", ""))
    except ValueError:
        pass
    for form in ("%m/%d/%Y %H:%M:%S", "%m/%d/%Y", "%I:%M:%S %p"):
        try:
            moment = datetime.datetime.strptime(text, form)
        except ValueError:
            continue
        if form.startswith("%I"):
            return (moment.hour * 3600 + moment.minute * 60 + moment.second) / 86400
        return (moment - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return None


def same(ours, theirs):
    if ours == theirs:
        return True
    y = office_number(theirs)
    try:
        x = float(ours.replace(",", ""))
    except ValueError:
        return ours.upper() == theirs.upper() and ours.upper() in ("TRUE", "FALSE")
    if y is None:
        return False
    # General shows about 6 significant digits in scientific notation, 10 otherwise.
    tolerance = 1e-5 if "E" in ours else 1e-9
    return abs(x - y) <= tolerance * max(abs(x), abs(y)) or abs(x - y) < 1e-9


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bin", "tonalith-cli"))
    parser.add_argument("--keep", metavar="FOLDER", help="keep the generated workbook in FOLDER")
    options = parser.parse_args()
    functions = known_functions()
    formulas = cases(functions)
    with tempfile.TemporaryDirectory() as folder:
        if options.keep:
            os.makedirs(options.keep, exist_ok=True)
        workbook = os.path.join(options.keep or folder, "formulas.xlsx")
        write_workbook(workbook, formulas)
        ours = read_cells(subprocess.run([options.cli, "text", workbook, "--sheet", "0"], capture_output=True,
                                          check=True).stdout.decode("utf-8", errors="replace"))
        theirs = office_values(workbook, folder)
    # The engine's text starts at the used range, LibreOffice's at A1: both start at A1 here.
    agree = known = 0
    differences = []
    for r, (name, formula) in enumerate(formulas):
        mine = ours[r][8] if r < len(ours) and len(ours[r]) > 8 else ""
        reference = theirs[r][8] if r < len(theirs) and len(theirs[r]) > 8 else ""
        if same(mine, reference):
            agree += 1
            continue
        why = next((note for pattern, note in LIBREOFFICE_DIFFERS if re.search(pattern, formula)), None)
        if not why and reference.startswith("Err:"):
            why = "LibreOffice's own error code, where Excel shows one of its error values"
        if not why and reference == "#NAME?" and formula.startswith("_xlfn."):
            why = "this LibreOffice does not know the function, which Excel 2019 and later do"
        known += why is not None
        differences.append((name, formula, mine or "(left out)", reference, why))
    print(f"{len(functions)} functions, {len(formulas)} formulas: {agree} agree with LibreOffice "
          f"({100.0 * agree / len(formulas):.1f}%), {len(differences)} differ, {known} of them where LibreOffice "
          "is known to differ from Excel")
    for name, formula, mine, reference, why in differences:
        note = f"  [LibreOffice differs from Excel: {why}]" if why else ""
        print(f"  ={formula}: ours {mine!r}, LibreOffice {reference!r}{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
