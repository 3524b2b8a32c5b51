#include "storedlines.h"

#include "data/failure.h"
#include "data/recordset.h"
#include "testdatabase.h"

#include <QDebug>
#include <QTest>

using namespace Qt::StringLiterals;

namespace reliability {

void Reports::add(const QByteArray &output)
{
    const QList<QByteArray> rows = output.split('\n');
    // The part after the last newline was not finished when the writer died.
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        const QStringList fields = QString::fromUtf8(rows[i]).split(u' ');
        if (fields.size() == 5 && fields[0] == u"L")
            lines[{fields[1].toInt(), fields[2].toInt()}].insert(fields[3] + u' ' + fields[4]);
        else if (fields.size() == 3 && fields[0] == u"P")
            printed.insert({fields[1].toInt(), fields[2].toInt()});
    }
}

int Reports::lineCount() const
{
    int count = 0;
    for (const auto &receipt : lines)
        count += int(receipt.second.size());
    return count;
}

void startWriter(QProcess &process, const zazo::ConnectionSettings &database, const QString &tag,
                 int receipts, int linesPerReceipt, quint32 seed)
{
    QStringList arguments{u"--driver"_s,       database.driver,
                          u"--name"_s,         database.name,
                          u"--tag"_s,          tag,
                          u"--receipt-file"_s, testdb::tempPath(u"racun-"_s + tag + u".txt"),
                          u"--receipts"_s,     QString::number(receipts),
                          u"--lines"_s,        QString::number(linesPerReceipt),
                          u"--seed"_s,         QString::number(seed)};
    if (!database.host.isEmpty())
        arguments << u"--host"_s << database.host;
    if (database.port > 0)
        arguments << u"--port"_s << QString::number(database.port);
    if (!database.user.isEmpty())
        arguments << u"--user"_s << database.user;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(ZAZO_CRASHWRITER), arguments);
}

void addWriterOperator(const QString &tag)
{
    testdb::addArticle(u"K"_s + tag, tag);
}

namespace {

QString receiptText(const ReceiptKey &key)
{
    return u"receipt %1/%2"_s.arg(key.first).arg(key.second);
}

QString linesDisagreement(const QSqlDatabase &db, const Reports &reports)
{
    std::map<ReceiptKey, QSet<QString>> stored;
    std::map<ReceiptKey, QSet<QString>> tills;
    std::map<ReceiptKey, bool> paid;
    for (zazo::RecordSet rows = zazo::RecordSet::open(
             db, u"SELECT BrDok, BrBlok, BrStavka, SifArt, Operater, IznosGotovina FROM Stavke"_s);
         !rows.eof(); rows.moveNext()) {
        const ReceiptKey key{rows.int16(u"BrDok"_s), rows.int16(u"BrBlok"_s)};
        stored[key].insert(QString::number(rows.int16(u"BrStavka"_s)) + u' ' +
                           rows.text(u"SifArt"_s));
        tills[key].insert(rows.text(u"Operater"_s));
        paid[key] = !rows.isNull(u"IznosGotovina"_s);
    }
    for (const auto &[key, lines] : reports.lines) {
        for (const QString &line : lines)
            if (!stored[key].contains(line))
                return u"line %1 of %2 reported written but not stored"_s.arg(line,
                                                                              receiptText(key));
    }
    for (const ReceiptKey &key : reports.printed) {
        if (!paid[key])
            return receiptText(key) + u" printed without its payment";
        const auto reported = reports.lines.find(key);
        if (reported == reports.lines.end() || stored[key] != reported->second)
            return receiptText(key) + u" printed, but its stored lines changed afterwards";
    }
    for (const auto &[key, names] : tills)
        if (names.size() != 1)
            return receiptText(key) + u" mixes lines of several tills";
    return {};
}

QString turnoverDisagreement(const QSqlDatabase &db)
{
    const zazo::RecordSet wrong = zazo::RecordSet::open(
        db, u"SELECT a.SifArt FROM Artikal a WHERE ABS(COALESCE(a.Promet, 0) - COALESCE((SELECT "
            u"SUM(s.Kolicina) FROM Stavke s WHERE s.SifArt = a.SifArt), 0)) > 0.0001 LIMIT 1"_s);
    if (wrong.recordCount() > 0)
        return u"Promet of "_s + wrong.text(u"SifArt"_s) + u" differs from its lines";
    return {};
}

} // namespace

QString disagreement(const QSqlDatabase &db, const Reports &reports)
{
    try {
        const QString lines = linesDisagreement(db, reports);
        return lines.isEmpty() ? turnoverDisagreement(db) : lines;
    } catch (const zazo::Failure &failure) {
        return u"reading the stored lines failed: "_s + QString::fromUtf8(failure.what());
    }
}

int scale()
{
    return std::max(1, qEnvironmentVariableIntValue("ZAZO_RELIABILITY_SCALE"));
}

KillRound::~KillRound()
{
    if (QTest::currentTestFailed())
        qWarning().noquote()
            << u"Round %1 of seed %2 failed; its kill: %3"_s.arg(m_round).arg(m_seed).arg(m_point);
}

} // namespace reliability
