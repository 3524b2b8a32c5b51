#include "data/failure.h"
#include "data/printoutfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

constexpr int receiptsPerTill = 300;
const QString receiptSetting = u"files/receipt"_s;

QStringList receipt(const QString &till)
{
    return {u"Racun blagajne "_s + till, u"Hljeb 1,50"_s, u"HVALA NA POSJETI !"_s};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrintoutReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newPrintoutReplacesTheOld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"racun.txt"_s);
        writePrintoutFile(path, {u"prvi račun"_s, u"drugi red"_s}, receiptSetting);
        writePrintoutFile(path, {u"šećer"_s}, receiptSetting);
        QCOMPARE(contents(path), QByteArray("\x9a"
                                            "e\xe6"
                                            "er\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"racun.txt"_s});
    }

    // The new text is written beside the old one; when that fails part-way (here at a
    // file size limit) the old one stays whole and the part file goes.
    void failedWriteKeepsTheLastPrintout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"racun.txt"_s);
        writePrintoutFile(path, {u"dobar"_s}, receiptSetting);
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const rlimit small{8, before.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            writePrintoutFile(path, {u"novi račun, duži od granice"_s}, receiptSetting);
        } catch (const Failure &failure) {
            failed = failure.code() == FailureCode::DeviceIo;
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(failed);
        QCOMPARE(contents(path), encodePrintout({u"dobar"_s}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"racun.txt"_s});
    }

    // Two tills print into one receipt file at the same time, each receipt whole: every
    // write succeeds, the file holds one of the two receipts, and no part file is left.
    void twoTillsShareAReceiptFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"racun.txt"_s);
        QList<QProcess *> tills;
        for (const QString &till : {u"prva"_s, u"druga"_s}) {
            auto *process = new QProcess(this);
            process->start(QCoreApplication::applicationFilePath(),
                           {u"--print-receipts"_s, path, till, QString::number(receiptsPerTill)});
            tills << process;
        }
        for (QProcess *till : tills) {
            QVERIFY(till->waitForFinished(60000));
            QCOMPARE(till->exitStatus(), QProcess::NormalExit);
            QCOMPARE(till->exitCode(), 0);
            delete till;
        }
        const QByteArray last = contents(path);
        QVERIFY(last == encodePrintout(receipt(u"prva"_s)) ||
                last == encodePrintout(receipt(u"druga"_s)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"racun.txt"_s});
    }

    void missingFolderIsReported()
    {
        try {
            writePrintoutFile(u"/nonexistent-zazo/racun.txt"_s, {u"x"_s}, receiptSetting);
            QFAIL("there is no such folder");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PathNotFound);
        }
    }
};

// With --print-receipts FILE TILL COUNT the test program is one of the tills of
// twoTillsShareAReceiptFile: it prints COUNT receipts into FILE and exits 1 at a failure.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == u"--print-receipts") {
        try {
            for (int i = 0; i < arguments[4].toInt(); ++i)
                writePrintoutFile(arguments[2], receipt(arguments[3]), receiptSetting);
        } catch (const Failure &failure) {
            qWarning("%s", qPrintable(failure.description()));
            return 1;
        }
        return 0;
    }
    TestPrintoutReplace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printoutreplace.moc"
