#pragma once
// The input list: the ordered paths a conversion run works through. The window's list
// control is the only store; core code sees it through this interface so that the folder
// scan, the sample files and the command-line tool work the same on any list.

#include <QString>
#include <QStringList>

namespace tonalith {

class InputList {
public:
    virtual ~InputList() = default;

    // Items are numbered from 1 in display order, which is also the processing order.
    virtual int count() const = 0;
    virtual QString item(int index) const = 0;
    // Adds the path at the end. A list may pass over a file it holds already (the window's does);
    // the plain list below takes every path.
    virtual void Append(const QString& path) = 0;

    // True when some item equals path exactly (letter case significant).
    bool Contains(const QString& path) const;
};

// A list held in memory, for the command-line tool and for tests.
class PlainInputList final : public InputList {
public:
    PlainInputList() = default;
    explicit PlainInputList(QStringList items) : m_items(std::move(items)) {}

    int count() const override { return static_cast<int>(m_items.size()); }
    QString item(int index) const override { return m_items.value(index - 1); }
    void Append(const QString& path) override { m_items.append(path); }

    const QStringList& items() const { return m_items; }
    void removeAt(int index) { m_items.removeAt(index - 1); }

private:
    QStringList m_items;
};

}  // namespace tonalith
