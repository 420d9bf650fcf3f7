#include "listviewitems.h"

#include "common/paths.h"
#include "common/wait.h"
#include "conversion/runreport.h"

#include <QElapsedTimer>
#include <QTreeWidget>

#include <sys/stat.h>

namespace tonalith {
namespace {

// Each item keeps the real path of its file beside the path it shows, so that the list's files
// are known again without asking the file system for every item.
constexpr int SameFileRole = Qt::UserRole + 1;

QString KeyOf(const QTreeWidgetItem* item) {
    const QVariant key = item->data(0, SameFileRole);
    return key.isValid() ? key.toString() : SameFileKey(item->text(0));
}

}  // namespace

ListViewItems::ListViewItems(QTreeWidget* view) : m_view(view) {
    const QAbstractItemModel* model = view->model();
    const auto forget = [this] {
        if (!m_adding)
            m_listed.reset();
    };
    m_watches << QObject::connect(model, &QAbstractItemModel::rowsInserted, forget)
              << QObject::connect(model, &QAbstractItemModel::rowsRemoved, forget)
              << QObject::connect(model, &QAbstractItemModel::modelReset, forget)
              << QObject::connect(model, &QAbstractItemModel::dataChanged, forget);
}

ListViewItems::~ListViewItems() {
    for (const QMetaObject::Connection& watch : m_watches)
        QObject::disconnect(watch);
}

int ListViewItems::count() const { return m_view->topLevelItemCount(); }

QString ListViewItems::item(int index) const {
    const QTreeWidgetItem* entry = m_view->topLevelItem(index - 1);
    return entry ? entry->text(0) : QString();
}

QTreeWidgetItem* ListViewItems::newItem(const QString& path) {
    if (!m_listed) {
        m_listed.emplace();
        m_listed->reserve(m_view->topLevelItemCount());
        for (int i = 0; i < m_view->topLevelItemCount(); ++i)
            m_listed->insert(KeyOf(m_view->topLevelItem(i)));
    }
    const QString key = sameFileKey(path);
    if (m_listed->contains(key))
        return nullptr;
    m_listed->insert(key);
    auto* item = new QTreeWidgetItem(QStringList{path});
    item->setData(0, SameFileRole, key);
    return item;
}

QString ListViewItems::sameFileKey(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    struct stat info {};
    // A link, a name that moves within the folders, or no file at all: the whole path is looked at.
    if (slash < 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        ::lstat(NativePath(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return SameFileKey(path);
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    auto real = m_realFolders.constFind(folder);
    if (real == m_realFolders.cend())
        real = m_realFolders.insert(folder, SameFileKey(folder));
    return (real->endsWith(QLatin1Char('/')) ? *real : *real + QLatin1Char('/')) + name;
}

void ListViewItems::Append(const QString& path) {
    if (QTreeWidgetItem* item = newItem(path)) {
        m_adding = true;
        m_view->addTopLevelItem(item);
        m_adding = false;
    }
}

void ListViewItems::AppendAll(const QStringList& paths) {
    // Items go in by small batches; whenever a stretch of them has taken longer than the
    // budget, the event loop turns once (which also lays the list out again).
    constexpr qsizetype Batch = 256;
    constexpr qint64 BudgetMs = 25;
    QElapsedTimer stretch;
    stretch.start();
    for (qsizetype start = 0; start < paths.size(); start += Batch) {
        const qsizetype end = std::min(paths.size(), start + Batch);
        QList<QTreeWidgetItem*> items;
        items.reserve(end - start);
        for (qsizetype i = start; i < end; ++i)
            if (QTreeWidgetItem* item = newItem(paths[i]))
                items.append(item);
        m_adding = true;
        m_view->addTopLevelItems(items);
        m_adding = false;
        if (end < paths.size() && stretch.elapsed() >= BudgetMs) {
            YieldEvents();
            stretch.restart();
        }
    }
}

void ListViewItems::SwapPaths(QTreeWidgetItem* first, QTreeWidgetItem* second) {
    const QString path = first->text(0);
    const QVariant key = first->data(0, SameFileRole);
    first->setText(0, second->text(0));
    first->setData(0, SameFileRole, second->data(0, SameFileRole));
    second->setText(0, path);
    second->setData(0, SameFileRole, key);
}

}  // namespace tonalith
