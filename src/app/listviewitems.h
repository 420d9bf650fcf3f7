#pragma once
// The input list as the core sees it, over the items of ListView1 (one column, one path each).
// A file is listed once: adding one that is listed already, by whatever path, leaves the list as
// it is, quietly.

#include "inputs/inputlist.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tonalith {

class ListViewItems final : public InputList {
public:
    explicit ListViewItems(QTreeWidget* view);
    ~ListViewItems() override;
    ListViewItems(const ListViewItems&) = delete;
    ListViewItems& operator=(const ListViewItems&) = delete;

    int count() const override;
    QString item(int index) const override;
    // Adds the path at the end unless its file is listed already.
    void Append(const QString& path) override;
    // Appends many paths in order, as Append does, letting the event loop turn now and then, so
    // that the thousands of paths of a big folder scan do not hold the window while items are made.
    void AppendAll(const QStringList& paths);

    // Swaps the paths of two items (the list's reorder gesture).
    static void SwapPaths(QTreeWidgetItem* first, QTreeWidgetItem* second);

private:
    // An item for the path, or null when its file is listed already.
    QTreeWidgetItem* newItem(const QString& path);
    // SameFileKey(path), asking for each folder's real path once: the thousands of files of a
    // folder scan share few folders.
    QString sameFileKey(const QString& path);

    QTreeWidget* m_view;
    // The real paths of the listed files, gathered once and kept up to date by this object's own
    // additions; forgotten when anything else changes the list (while the event loop turns).
    std::optional<QSet<QString>> m_listed;
    QHash<QString, QString> m_realFolders;
    bool m_adding = false;
    QList<QMetaObject::Connection> m_watches;
};

}  // namespace tonalith
