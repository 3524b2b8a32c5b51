/*
 * Checks that writing a printout replaces the whole file at its path, and that a failed write
 * throws a Failure whose code tells the cause. Files are read back as raw bytes, so encoding and
 * line ends count too.
 */
#include "till/printoutreplace.h"

#include "data/failure.h"
#include "data/printoutfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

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
        replacePrintoutFile(path, {u"prvi račun"_s, u"drugi red"_s});
        replacePrintoutFile(path, {u"šećer"_s});
        // Each letter is stored as one byte, š as 9A and ć as E6, and the line ends in CR LF. The
        // literal is split because a hex escape would otherwise take the following e as one more
        // digit.
        QCOMPARE(contents(path), QByteArray("\x9a"
                                            "e\xe6"
                                            "er\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"racun.txt"_s});
    }

    // The new text is written beside the old one; when that fails the old one stays whole.
    void failedWriteKeepsTheLastPrintout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"racun.txt"_s);
        replacePrintoutFile(path, {u"dobar račun"_s});
        // A folder that already holds the .part name makes opening a file of that name for writing
        // fail.
        QVERIFY(QDir(dir.path()).mkdir(u"racun.txt.part"_s));
        try {
            replacePrintoutFile(path, {u"novi račun"_s});
            QFAIL("the file beside it cannot be written");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PermissionDenied);
        }
        QCOMPARE(contents(path), encodePrintout({u"dobar račun"_s}));
    }

    void missingFolderIsReported()
    {
        try {
            replacePrintoutFile(u"/nonexistent-zazo/racun.txt"_s, {u"x"_s});
            QFAIL("there is no such folder");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PathNotFound);
        }
    }
};

QTEST_GUILESS_MAIN(TestPrintoutReplace)

#include "tst_printoutreplace.moc"
