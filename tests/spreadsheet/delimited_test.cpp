// Delimited text: encodings, quotes, the separator, and cells kept exactly as written.
#include "spreadsheet/delimitedtext.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/failure.h"
#include "spreadsheet/textdecode.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

Lines linesOf(const std::string& bytes, const QString& name) {
    const QString path = testkit::MakeTempFolder() + QLatin1Char('/') + name;
    testkit::WriteFileBytes(path, bytes);
    return testkit::SheetLines(path);
}

std::string utf16(const std::u16string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST(DelimitedText, ReadsAsWritten) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"comma-separated", "a,b,c\n1,2,3\n", "t.csv", {"a\tb\tc", "1\t2\t3"}},
        {"cells kept as written", "001,1/2,  3.0 ,=A1\n", "t.csv", {"001\t1/2\t  3.0 \t=A1"}},
        {"semicolons with decimal commas", "x;1,5;2,25\ny;3,0;4\n", "t.csv", {"x\t1,5\t2,25", "y\t3,0\t4"}},
        {"tabs", "a\tb, c\nd\te, f\n", "t.txt", {"a\tb, c", "d\te, f"}},
        {"pipes", "a|b\nc|d\n", "t.txt", {"a\tb", "c\td"}},
        {"one column of prose", "Hello there.\nSecond line.", "t.txt", {"Hello there.", "Second line."}},
        {"quoted separators, doubled quotes, line breaks",
         "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\nend,,\n",
         "t.csv",
         {"a,b\t\"say \"\"hi\"\"\"\t\"two\nlines\"", "end\t\t"}},
        {"a quote inside an unquoted cell is a character", "ab\"c,d\n", "t.csv", {"\"ab\"\"c\"\td"}},
        {"text after a closing quote is kept", "\"ab\"cd,e\n", "t.csv", {"abcd\te"}},
        {"CRLF and lone CR end lines; blank lines stay",
         "a,b\r\n\r\nc,d\re,f",
         "t.csv",
         {"a\tb", "\t", "c\td", "e\tf"}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFna\xC3\xAFve,\xE2\x82\xAC\n",
         "t.csv",
         {"na\xC3\xAFve\t\xE2\x82\xAC"}},
        {"Windows-1252 when the bytes are not UTF-8",
         "caf\xE9,\x80,\x96\n",
         "t.csv",
         {"caf\xC3\xA9\t\xE2\x82\xAC\t\xE2\x80\x93"}},
        {"UTF-8 with a stray byte stays UTF-8, the byte replaced",
         "Jos\xC3\xA9 M\xE9ndez,\xE2\x82\xAC 5\n",
         "t.csv",
         {"Jos\xC3\xA9 M\xEF\xBF\xBDndez\t\xE2\x82\xAC 5"}},
        {"UTF-8 cut off at the end", "na\xC3\xAFve,caf\xC3", "t.csv", {"na\xC3\xAFve\tcaf\xEF\xBF\xBD"}},
        {"UTF-16 little-endian",
         utf16(u"\u00e9t\u00e9\t\U0001F600\r\nb\tc", true),
         "t.txt",
         {"\xC3\xA9t\xC3\xA9\t\xF0\x9F\x98\x80", "b\tc"}},
        {"UTF-16 big-endian", utf16(u"x;y\ny;z", false), "t.csv", {"x\ty", "y\tz"}},
        // Saved without a byte-order mark, UTF-16 is told by its zero bytes.
        {"UTF-16 little-endian without its mark",
         utf16(u"name,price\ntea,3", true).substr(2),
         "t.csv",
         {"name\tprice", "tea\t3"}},
        {"UTF-16 big-endian without its mark",
         utf16(u"caf\u00e9;2\nx;y", false).substr(2),
         "t.csv",
         {"caf\xC3\xA9\t2", "x\ty"}},
        {"an empty file is an empty sheet", "", "t.csv", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes, QString::fromLatin1(c.name)), c.lines) << c.what;
}

// Pieces of UTF-8 as a file is read: a character split between two pieces is whole again, and
// each byte that starts no character becomes one U+FFFD.
TEST(DelimitedText, Utf8DecodesAcrossPiecesAndReplacesStrayBytes) {
    struct Case {
        std::vector<std::string> pieces;
        std::string decoded;
    } cases[] = {
        {{"Jos\xC3", "\xA9!"}, "Jos\xC3\xA9!"},
        {{"\xE2", "\x82", "\xAC"}, "\xE2\x82\xAC"},
        {{"a\x80"
          "b",
          "\xC3\xC3\xA9"},
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xC3\xA9"},
        {{"\xED\xA0\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is no character
        {{"end\xF0\x9F"}, "end\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        TextDecoder decoder(TextEncoding::Utf8);
        std::string out;
        for (const std::string& piece : c.pieces)
            decoder.decode(piece, out);
        decoder.finish(out);
        EXPECT_EQ(out, c.decoded) << c.pieces.front();
    }
}

// Text past the last row or column a sheet can hold is not dropped in silence: the workbook is
// refused, naming which limit it passed. Empty cells past them are nothing lost.
TEST(DelimitedText, TextPastTheSheetsSizeIsTold) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;  // nullptr: read
    } cases[] = {
        {"a row too many", std::string(1048576, '\n') + "late\n", "past row 1,048,576, the last row"},
        {"a column too many", std::string(16384, ',') + "far\n", "past column 16,384, the last column"},
        {"empty cells past the last column", "a" + std::string(20000, ',') + "\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testkit::MakeTempFolder() + QStringLiteral("/big.csv");
        testkit::WriteFileBytes(path, c.bytes);
        try {
            const Lines lines = testkit::SheetLines(path);
            EXPECT_EQ(c.says, nullptr) << "read without a word";
        } catch (const Failure& failure) {
            ASSERT_NE(c.says, nullptr) << failure.description().toStdString();
            EXPECT_TRUE(failure.description().contains(QLatin1String(c.says))) << failure.description().toStdString();
        }
    }
}

TEST(DelimitedText, SeparatorIsTheOneUsedOnEveryLine) {
    struct Case {
        std::string sample;
        bool whole;
        const char* name;
        char separator;
    };
    const Case cases[] = {
        {"a,b\nc,d\n", true, "x.txt", ','},
        {"a;b,c\nd;e\n", true, "x.csv", ';'},
        {"\"a;b\",c\n\"d;e\",f\n", true, "x.csv", ','},  // separators in quotes do not count
        {"a,b\nc,d\ne,f\ng,h", false, "x.txt", ','},     // a cut-off last line is ignored
        {"no separators here\n", true, "x.csv", ','},    // nothing found: the extension's own
        {"no separators here\n", true, "x.tsv", '\t'},
        {"no separators here\n", true, "x.txt", '\t'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectSeparator(c.sample, c.whole, QString::fromLatin1(c.name)), c.separator) << c.sample;
}

// Text copied from a web page or an XML file keeps character references such as "&#xa0;", whose
// ';' is no separator. The references themselves stay as written, like every other character.
TEST(DelimitedText, ASemicolonThatClosesACharacterReferenceIsNoSeparator) {
    struct Case {
        const char* what;
        std::string sample;
        const char* name;
        char separator;
    };
    const Case cases[] = {
        {"commas and a reference on one line", "Ann,1&#160;000\n", "x.csv", ','},
        {"hexadecimal and named references", "Ann,1&#xa0;000,&#XA0;\nBo,2&nbsp;000,x&amp;y\n", "x.csv", ','},
        {"one column of text with references", "Note\nfirst&nbsp;line\nR&amp;D\n", "x.csv", ','},
        {"the same in a .txt", "Note\nfirst&nbsp;line\nR&amp;D\n", "x.txt", '\t'},
        {"a semicolon file that also holds references", "Name;Note\nAnn;caf&eacute;\nBo;1&#160;000\n", "x.csv", ';'},
        // Each line has one ';' and one ','; the tie goes to ';' only while every ';' counts.
        {"an ampersand that starts no reference", "AT&T;a,b\nR&D;c,d\n&#;e,f\n&#x;g,h\n", "x.csv", ';'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectSeparator(c.sample, true, QString::fromLatin1(c.name)), c.separator) << c.what;

    EXPECT_EQ(linesOf("Ann,1&#160;000\nBo,x&#xa0;y\n", QStringLiteral("t.csv")),
              (Lines{"Ann\t1&#160;000", "Bo\tx&#xa0;y"}));
}

TEST(DelimitedText, SheetIsNamedAfterTheFile) {
    const QString path = testkit::MakeTempFolder() + QStringLiteral("/Quarterly figures.csv");
    testkit::WriteFileBytes(path, "1\n");
    EXPECT_EQ(testkit::SheetNames(path), std::vector<std::string>{"Quarterly figures"});
}

}  // namespace
}  // namespace tonalith
