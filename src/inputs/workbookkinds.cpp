#include "inputs/workbookkinds.h"

#include "spreadsheet/workbook.h"

namespace tonalith {

const QStringList& WorkbookExtensions() {
    static const QStringList extensions{
        QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xltx"), QStringLiteral("xltm"),
        QStringLiteral("xlsb"), QStringLiteral("xls"),  QStringLiteral("xlt"),  QStringLiteral("xml"),
        QStringLiteral("ods"),  QStringLiteral("ots"),  QStringLiteral("fods"), QStringLiteral("csv"),
        QStringLiteral("tsv"),  QStringLiteral("txt"),
    };
    return extensions;
}

bool IsWorkbookName(const QString& name) {
    if (name.startsWith(QLatin1Char('~')))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return WorkbookExtensions().contains(extension);
}

bool MayBeWorkbookFile(const QString& path) {
    return !path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) || !IsXmlOtherThanWorkbook(path);
}

}  // namespace tonalith
