#pragma once

#include "data/rowsource.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zazo {

// Reads tables of an Access (Jet 3 or Jet 4) database file, read only.
//
// Values come as QVariants: Yes/No as bool, Byte, Integer and Long Integer as int,
// Single as float, Double as double, Currency as double (exact to four decimals below
// 900 billion), Text and Memo as QString, Date/Time as QDate when it has no time part,
// as QTime when its date part is the format's zero date 30.12.1899, else as a
// QDateTime in UTC (so no local clock change can shift it), Decimal as its text, binary
// and OLE objects as QByteArray, and Null as a null QVariant.
//
// Every failure throws Failure: a file that is missing or not an Access database
// CannotOpenDatabase, a damaged one CannotOpenDatabase naming what could not be read,
// an unknown table or column ItemNotFound.
class MdbReader : public RowSource
{
public:
    enum class Type {
        Boolean,
        Byte,
        Int16,
        Int32,
        Currency,
        Float4,
        Float8,
        DateTime,
        Binary,
        Text,
        Ole,
        Memo,
        ReplicationId,
        Decimal,
        Attachment,
    };

    struct Column
    {
        QString name;
        Type type;
    };

    // A stored Date/Time (days since 30.12.1899, the fraction the time of day) as the
    // rows give it.
    static QVariant dateTimeValue(double days);

    // beforeParsing runs once the file is open and its code page set up, before its
    // catalogue is read: where the reader program shuts itself off from everything else
    // (mdbsandbox.h).
    explicit MdbReader(const QString &path, const std::function<void()> &beforeParsing = {});
    ~MdbReader() override;
    MdbReader(const MdbReader &) = delete;
    MdbReader &operator=(const MdbReader &) = delete;

    // "Jet 3", "Jet 4", "Access 2007" and so on.
    QString formatName() const;

    QStringList tables() const override;
    QList<Column> columns(const QString &table) const;
    QStringList columnNames(const QString &table) const override;
    void readRows(const QString &table,
                  const std::function<void(const QVariantList &row)> &onRow) const override;

private:
    struct File; // keeps the library's types out of this header
    std::unique_ptr<File> m_file;
};

} // namespace zazo
