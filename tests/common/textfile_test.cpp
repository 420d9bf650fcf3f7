/*
 * Checks that TextFileReader ends a line at LF, CRLF or a lone CR, and only there. Raw bytes are
 * written to a temporary file and read back line by line.
 */
#include "common/textfile.h"
#include "common/paths.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tonalith;

namespace {

// The content is written unchanged, with no text-mode translation, so each test controls every
// line-ending byte.
std::vector<std::string> ReadLines(const QByteArray& content) {
    const QString path = testkit::MakeTempFolder(QStringLiteral("lines")) + QStringLiteral("/text.txt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    TextFileReader reader(path);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.emplace_back(reader.readLine());
    return lines;
}

}  // namespace

TEST(TextFileReader, EveryLineEndingEndsALineAndNothingElse) {
    using Lines = std::vector<std::string>;
    // In "a\r\r\nb" the first CR ends "a" and the CRLF ends an empty line. A final terminator adds
    // no empty last line, and an empty file gives no lines at all.
    const std::pair<QByteArray, Lines> cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\r\rb\r\nc\nd", {"a", "", "b", "c", "d"}},
        {"", {}},
    };
    for (const auto& [content, lines] : cases)
        EXPECT_EQ(ReadLines(content), lines) << content.toStdString();
}

TEST(TextFileReader, ManyLoneCarriageReturnsEachGiveALineInOrder) {
    // A long run of lone carriage returns in one "\n"-ended piece, as a quoted cell holds them.
    QByteArray content;
    // Line i holds the number i, so index 12345 must read "12345". That makes 20000 numbered lines
    // plus "end", which is 20001.
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i) + '\r';
    content += "end\n";
    const std::vector<std::string> lines = ReadLines(content);
    ASSERT_EQ(lines.size(), 20001u);
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[12345], "12345");
    EXPECT_EQ(lines.back(), "end");
}
