#include "app/childwindow.h"
#include "app/errortable.h"
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/failure.h"
#include "messagecatcher.h"
#include "powercutvfs.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;
using zazo::test::PowerCutVfs;

namespace {

// The longest any one step of the till writes before it is done; a step that still meets
// the fault past it has a write loop.
constexpr int mostWritesOfAStep = 60;

int storedLines(const QString &condition = u"1 = 1"_s)
{
    return testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE "_s + condition).toInt();
}

} // namespace

// The disk failing under the till at every write and sync of a line entry, a receipt's
// printing and a day closing with its backup: the cashier gets the error reporter's
// message, nothing the till acknowledged is lost, and the step goes through once the disk
// works again.
class TestDiskFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PowerCutVfs::install(QFileInfo(testdb::tempPath(u"zazo-test.ini"_s)).absolutePath());
    }

    void init()
    {
        testdb::openFresh();
        testdb::addSeller();
        for (int article = 1; article <= mostWritesOfAStep + 2; ++article)
            testdb::addArticle(u"A"_s + QString::number(article), u"Artikal"_s, u"kom"_s, 1.15f,
                               17.0f);
        m_nextArticle = 0;
        testdb::addArticle(u"K7"_s, u"Ana"_s);
        m_catcher = std::make_unique<MessageCatcher>();
        m_mdi = std::make_unique<FrmMDI>();
        m_mdi->showMaximized();
        m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        m_till = m_mdi->childWindow(u"frmZazo"_s);
        QVERIFY(m_till);
    }

    void cleanup()
    {
        PowerCutVfs::clearFault();
        m_mdi.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_catcher.reset();
    }

    void everyWritePointFails_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint32>("reported");
        const int write = int(PowerCutVfs::Operation::Write);
        const int sync = int(PowerCutVfs::Operation::Sync);
        for (const QString &step : {u"line"_s, u"print"_s, u"closing"_s}) {
            QTest::addRow("%s, write fails", qPrintable(step))
                << step << write << SQLITE_IOERR_WRITE << FailureCode::DeviceIo;
            QTest::addRow("%s, disk full", qPrintable(step))
                << step << write << SQLITE_FULL << FailureCode::DatabaseDiskFull;
            QTest::addRow("%s, sync fails", qPrintable(step))
                << step << sync << SQLITE_IOERR_FSYNC << FailureCode::DeviceIo;
        }
    }

    void everyWritePointFails()
    {
        QFETCH(QString, step);
        QFETCH(int, operation);
        QFETCH(int, code);
        QFETCH(qint32, reported);
        signIn();

        int failedPoints = 0;
        for (int point = 1;; ++point) {
            QVERIFY2(point < mostWritesOfAStep, "the step still writes after many writes");
            if (step != u"line")
                enterLine();
            const int linesBefore = storedLines();
            const int openBefore = storedLines(u"Odobren IS NULL OR Odobren <> '1'"_s);
            const QString receiptBefore = text(u"txtBrblok"_s);

            PowerCutVfs::injectFault(PowerCutVfs::Operation(operation), point, code);
            runStep(step);
            if (!PowerCutVfs::faultHappened()) {
                // Past the last write of the step: it went through as on a sound disk.
                PowerCutVfs::clearFault();
                QVERIFY2(m_catcher->messages.isEmpty(),
                         qPrintable(m_catcher->messages.join(u'\n')));
                break;
            }
            ++failedPoints;
            QTRY_VERIFY(!m_catcher->messages.isEmpty());
            const QString message = m_catcher->messages.takeFirst();
            // The copy made after a closing fails on its own: the closing stands.
            const bool backupFailed = message.contains(u"kopija baze nije napravljena"_s);
            const ErrorMessage expected = errorMessageFor(reported, {});
            // The copy's failure says in Bosnian what the disk did, not the engine's English.
            const QString copyReason = reported == FailureCode::DatabaseDiskFull
                                           ? u"nije upisana: na disku nema slobodnog prostora"_s
                                           : u"nije upisana: disk javlja gresku pri pisanju"_s;
            QVERIFY2(message == expected.title + u" | " + expected.text ||
                         (step == u"closing" && backupFailed && message.endsWith(copyReason)),
                     qPrintable(u"write point %1: %2"_s.arg(point).arg(message)));
            PowerCutVfs::clearFault();

            // Nothing acknowledged is gone, and a failed step changed nothing or finished.
            if (step == u"line") {
                QVERIFY(storedLines() == linesBefore || storedLines() == linesBefore + 1);
                QCOMPARE(gridLines(), storedLines());
            } else if (step == u"print") {
                QCOMPARE(storedLines(), linesBefore);
                if (text(u"txtBrblok"_s) == receiptBefore)
                    runStep(step); // the receipt stayed open: printing it again works
            } else {
                const int open = storedLines(u"Odobren IS NULL OR Odobren <> '1'"_s);
                QCOMPARE(open, backupFailed ? 0 : openBefore);
                QCOMPARE(storedLines(), linesBefore);
                if (open != 0)
                    runStep(step); // not closed: closing again works
            }
            QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u'\n')));
        }
        QVERIFY2(failedPoints > 0, "the fault never met the step");
        // The till goes on after the faults: a line stored and shown.
        const int before = storedLines();
        enterLine();
        QCOMPARE(storedLines(), before + 1);
        QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal a WHERE SifArt LIKE 'A%' AND "
                                u"Promet <> (SELECT COALESCE(SUM(Kolicina), 0) FROM Stavke s "
                                u"WHERE s.SifArt = a.SifArt)"_s)
                     .toInt(),
                 0);
    }

private:
    QWidget *control(const QString &name) const { return findControl(m_till, name); }
    QLineEdit *edit(const QString &name) const { return qobject_cast<QLineEdit *>(control(name)); }
    QString text(const QString &name) const { return edit(name)->text(); }

    int gridLines() const
    {
        // Row 0 is the heading row.
        return qobject_cast<QTableWidget *>(control(u"MSFlexGrid1"_s))->rowCount() - 1;
    }

    void signIn()
    {
        QLineEdit *operatorCode = edit(u"txtOperater"_s);
        operatorCode->setFocus();
        QTest::keyClicks(operatorCode, u"7"_s);
        QTest::keyClick(operatorCode, Qt::Key_Return);
    }

    void typeInto(const QString &name, const QString &typed)
    {
        QLineEdit *box = edit(name);
        QApplication::setActiveWindow(m_mdi.get());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // A line of an article not yet on the receipt, so every entry stores a new line.
    void enterLine()
    {
        typeInto(u"txtSifra"_s, u"A"_s + QString::number(++m_nextArticle));
        typeInto(u"txtKolicina"_s, u"1"_s);
    }

    void runStep(const QString &step)
    {
        if (step == u"line") {
            enterLine();
        } else if (step == u"print") {
            QTest::mouseClick(qobject_cast<QPushButton *>(control(u"CmdStampa"_s)), Qt::LeftButton);
        } else {
            QTest::mouseClick(qobject_cast<QPushButton *>(control(u"Command61"_s)), Qt::LeftButton);
            // The till first says how to confirm the closing.
            QTRY_COMPARE(m_catcher->messages.size(), 1);
            m_catcher->messages.clear();
            QTest::keyClicks(edit(u"txtOperater"_s), u"z"_s);
            QTest::mouseClick(qobject_cast<QPushButton *>(control(u"cmdZakljucak"_s)),
                              Qt::LeftButton);
            // The backup runs behind the closing; its writes belong to this step.
            zazo::backupThreads().waitForDone();
            QCoreApplication::sendPostedEvents();
            signIn();
        }
    }

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    QWidget *m_till = nullptr;
    int m_nextArticle = 0;
};

ZAZO_DATABASE_TEST_MAIN(TestDiskFaults, QApplication)

#include "tst_diskfaults.moc"
