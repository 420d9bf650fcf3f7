#!/usr/bin/python3
"""Writes two workbooks whose formulas have no calculated results, as scripts write them:
openpyxl.xlsx (formulas without any stored value) and xlsxwriter.xlsx (every result stored as
0, and the workbook asks to be calculated in full when it opens).

    /usr/bin/python3 tests/data/formulas/make_formula_workbooks.py FOLDER

Both hold the sheets "My Data" (values) and "Calc": column A names each formula, column B
holds it. expected.tsv lists, for each name, what a spreadsheet that recalculates shows in
column B.
"""

import datetime
import os
import sys

DATA = [
    ["Item", "Amount", "Qty", "Date", "Code"],
    ["Apples", 420.25, 3, datetime.date(2024, 1, 15), "a-1"],
    ["Pears", 429.25, 5, datetime.date(2024, 2, 29), "b-2"],
    ["Plums", -12.5, 0, datetime.date(2023, 12, 31), "c-3"],
    ["Figs", 100, 8, datetime.date(2024, 7, 4), "  spaced   out  "],
    ["Kiwis", 0.1, 2, datetime.date(2000, 1, 1), "A-1"],
]

# (name, formula, number format or None)
FORMULAS = [
    ("total", "=SUM('My Data'!B2:B3)", None),
    ("sum_col", "=SUM('My Data'!C:C)", None),
    ("average", "=AVERAGE('My Data'!B2:B6)", None),
    ("min_max", "=MIN('My Data'!B2:B6)&\"/\"&MAX('My Data'!B2:B6)", None),
    ("counts", "=COUNT('My Data'!A1:E6)&\",\"&COUNTA('My Data'!A1:E6)&\",\"&COUNTBLANK('My Data'!A1:F6)", None),
    ("countif", "=COUNTIF('My Data'!B2:B6,\">100\")", None),
    ("countifs", "=COUNTIFS('My Data'!B2:B6,\">0\",'My Data'!C2:C6,\">2\")", None),
    ("sumif", "=SUMIF('My Data'!A2:A6,\"P*\",'My Data'!B2:B6)", None),
    ("sumifs", "=SUMIFS('My Data'!B2:B6,'My Data'!C2:C6,\">=3\",'My Data'!A2:A6,\"<>Figs\")", None),
    ("averageif", "=AVERAGEIF('My Data'!C2:C6,\">2\",'My Data'!B2:B6)", None),
    ("averageifs", "=AVERAGEIFS('My Data'!B2:B6,'My Data'!C2:C6,\">0\",'My Data'!B2:B6,\"<430\")", None),
    ("product", "=PRODUCT('My Data'!C2:C3,2)", None),
    ("sumproduct", "=SUMPRODUCT('My Data'!B2:B6,'My Data'!C2:C6)", None),
    ("subtotal_9", "=SUBTOTAL(9,'My Data'!B2:B6)", None),
    ("subtotal_101", "=SUBTOTAL(101,'My Data'!C2:C6)", None),
    ("round", "=ROUND(2.675,2)&\" \"&ROUNDUP(-1.21,1)&\" \"&ROUNDDOWN(1.29,1)", None),
    ("int_trunc", "=INT(-1.5)&\" \"&TRUNC(-1.59,1)", None),
    ("abs_mod", "=ABS(-3)+MOD(-7,3)", None),
    ("power_sqrt", "=POWER(2,10)+SQRT(16)+SIGN(-4)", None),
    ("operators", "=-2^2+10/4*2-1&\"|\"&(3>2)&(\"a\"=\"A\")&(1<>1)", None),
    ("percent", "=50%*'My Data'!B2", "0.00"),
    ("if", "=IF('My Data'!B4<0,\"loss\",\"gain\")", None),
    ("ifs", "=IFS('My Data'!C2>5,\"many\",'My Data'!C2>1,\"some\",TRUE,\"none\")", None),
    ("iferror", "=IFERROR(1/0,\"none\")", None),
    ("ifna", "=IFNA(VLOOKUP(\"Nope\",'My Data'!A2:B6,2,FALSE),\"missing\")", None),
    ("logic", "=AND(TRUE,1)&OR(FALSE,0)&NOT(FALSE)&XOR(TRUE,TRUE)", None),
    ("is", "=ISBLANK('My Data'!F2)&ISNUMBER('My Data'!B2)&ISTEXT('My Data'!A2)&ISERROR(1/0)", None),
    ("concatenate", "=CONCATENATE('My Data'!A2,\" x\",'My Data'!C2)", None),
    ("concat", "=CONCAT('My Data'!A2:A4)", None),
    ("textjoin", "=TEXTJOIN(\", \",TRUE,'My Data'!A2:A6)", None),
    ("left_right_mid", "=LEFT('My Data'!A2,3)&RIGHT('My Data'!A3,2)&MID('My Data'!A4,2,3)", None),
    ("len", "=LEN('My Data'!E5)", None),
    ("upper_lower_proper", "=UPPER(\"ab\")&LOWER(\"CD\")&PROPER(\"hello wORLD\")", None),
    ("trim", "=TRIM('My Data'!E5)", None),
    ("substitute", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", None),
    ("rept", "=REPT(\"ab\",3)", None),
    ("text", "=TEXT(1234.567,\"#,##0.00\")&\" \"&TEXT('My Data'!D2,\"yyyy-mm-dd\")", None),
    ("value", "=VALUE(\"1,234.5\")*2", None),
    ("find_search", "=FIND(\"-\",'My Data'!E2)&SEARCH(\"B\",'My Data'!E3)", None),
    ("date", "=DATE(2024,14,1)", "yyyy-mm-dd"),
    ("time", "=TIME(13,30,15)", "hh:mm:ss"),
    ("date_parts", "=YEAR('My Data'!D3)&\"-\"&MONTH('My Data'!D3)&\"-\"&DAY('My Data'!D3)", None),
    ("time_parts", "=HOUR(TIME(13,30,15))&\":\"&MINUTE(TIME(13,30,15))&\":\"&SECOND(TIME(13,30,15))", None),
    ("weekday", "=WEEKDAY('My Data'!D2)&WEEKDAY('My Data'!D2,2)", None),
    ("today_now", "=AND(TODAY()>DATE(2024,1,1),NOW()>TODAY())", None),
    ("edate", "=EDATE(DATE(2024,1,31),1)", "yyyy-mm-dd"),
    ("eomonth", "=EOMONTH('My Data'!D2,1)", "yyyy-mm-dd"),
    ("datedif", "=DATEDIF('My Data'!D6,'My Data'!D2,\"Y\")&\" \"&DATEDIF('My Data'!D6,'My Data'!D2,\"YM\")", None),
    ("vlookup", "=VLOOKUP(\"Plums\",'My Data'!A2:C6,3,FALSE)", None),
    ("hlookup", "=HLOOKUP(\"Qty\",'My Data'!A1:E6,3,FALSE)", None),
    ("index_match", "=INDEX('My Data'!A2:A6,MATCH(100,'My Data'!B2:B6,0))", None),
    ("xlookup", "=XLOOKUP(\"Figs\",'My Data'!A2:A6,'My Data'!C2:C6)", None),
    ("choose", "=CHOOSE(2,\"a\",\"b\",\"c\")", None),
    ("row_column", "=ROW()&\",\"&COLUMN()&\",\"&ROWS('My Data'!A1:C6)&\",\"&COLUMNS('My Data'!A1:C6)", None),
    ("median", "=MEDIAN('My Data'!C2:C6)", None),
    ("large_small", "=LARGE('My Data'!B2:B6,2)&\"/\"&SMALL('My Data'!B2:B6,2)", None),
    ("rank", "=RANK('My Data'!B2,'My Data'!B2:B6)", None),
    ("stdev", "=STDEV('My Data'!C2:C6)", None),
    ("var", "=VAR('My Data'!C2:C6)", None),
    ("general_11", "=1/3", None),
    ("big", "=2^40", None),
    ("errors", "=1/0", None),
    ("chain", "=B2*2", None),
    ("shared_like", "=SUM($B$2,B3)", None),
]


def write_openpyxl(path):
    import openpyxl
    book = openpyxl.Workbook()
    data = book.active
    data.title = "My Data"
    for row in DATA:
        data.append(row)
    for cell in data["D"][1:]:
        cell.number_format = "yyyy-mm-dd"
    calc = book.create_sheet("Calc")
    for index, (name, formula, number_format) in enumerate(FORMULAS, start=1):
        calc.cell(row=index, column=1, value=name)
        cell = calc.cell(row=index, column=2, value=formula)
        if number_format:
            cell.number_format = number_format
    book.save(path)


def write_xlsxwriter(path):
    import xlsxwriter
    # Newer functions go out as Excel stores them, with their "_xlfn." prefix.
    book = xlsxwriter.Workbook(path, {"use_future_functions": True})
    data = book.add_worksheet("My Data")
    date_format = book.add_format({"num_format": "yyyy-mm-dd"})
    for r, row in enumerate(DATA):
        for c, value in enumerate(row):
            if isinstance(value, datetime.date):
                data.write_datetime(r, c, datetime.datetime.combine(value, datetime.time()), date_format)
            else:
                data.write(r, c, value)
    calc = book.add_worksheet("Calc")
    formats = {}
    for index, (name, formula, number_format) in enumerate(FORMULAS):
        calc.write_string(index, 0, name)
        cell_format = None
        if number_format:
            cell_format = formats.setdefault(number_format, book.add_format({"num_format": number_format}))
        calc.write_formula(index, 1, formula, cell_format)
    book.close()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_openpyxl(os.path.join(folder, "openpyxl.xlsx"))
    write_xlsxwriter(os.path.join(folder, "xlsxwriter.xlsx"))


if __name__ == "__main__":
    main()
