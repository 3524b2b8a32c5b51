#include "app/frmmdi.h"
#include "filechooser.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The menu import, driven as a shopkeeper does it: the file chosen in the file dialog, the
// import running with its progress shown, and a cancel that leaves the database as it was.
// A stand-in reader (tests/data/fakemdbreader.cpp) serves the old shop.
namespace {

// Notes every text the import's progress shows, as each event is delivered.
class ProgressWatcher : public QObject
{
public:
    explicit ProgressWatcher(QStringList &texts)
        : m_texts(texts)
    {}

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
            if (m_texts.isEmpty() || m_texts.last() != progress->labelText())
                m_texts << progress->labelText();
        }
        return false;
    }

private:
    QStringList &m_texts;
};

} // namespace

class TestMnuUvoz : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        QStringList messages; // "title | text" of every box, in order
        QStringList progress; // the progress texts seen
    };

    // Chooses `file`, answers the replace question Yes, presses Prekini once the progress
    // shows `cancelAt`, and notes every message box.
    static Run runImport(const QString &file, const QString &cancelAt = {})
    {
        Run run;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                chooseFile(dialog, file);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
                run.messages << box->windowTitle() + u" | " + box->text();
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            } else if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
                QCOMPARE(progress->objectName(), u"prgUvoz"_s);
                if (!cancelAt.isEmpty() && progress->labelText().contains(cancelAt))
                    progress->findChild<QPushButton *>()->click();
            }
        });
        // The progress texts come as queued calls, several of which may run between two
        // ticks of the driver; each event delivered finds the one before it done.
        ProgressWatcher watcher(run.progress);
        qApp->installEventFilter(&watcher);
        driver.start();
        zazo::FrmMDI window;
        window.show();
        window.findChild<QAction *>(u"mnuUvoz"_s)->trigger();
        return run;
    }

    static QString shopFile(const QString &name)
    {
        // The stand-in reader behaves as the file's name says.
        const QString path = testdb::tempPath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ZAZO_MDBREADER", ZAZO_FAKE_MDBREADER); }
    void init() { testdb::openFresh(); }

    void importShowsProgressAndTheSummary()
    {
        const Run run = runImport(shopFile(u"shop"_s));
        QVERIFY(run.progress.contains(u"Uvoz: tabela Stavke, procitano redova: 1000"_s));
        QCOMPARE(run.messages.size(), 1);
        QVERIFY2(run.messages[0].startsWith(u"Uvoz stare baze | Uvoz zavrsen."_s),
                 qPrintable(run.messages[0]));
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1500);
    }

    // Cancelled with 1000 lines written and the reader silent: the replaced data stays.
    void cancelLeavesTheDatabaseAsItWas()
    {
        testdb::addArticle(u"OLD"_s, u"Staro"_s);
        const Run run = runImport(shopFile(u"stall"_s), u"tabela Stavke, procitano redova: 1000"_s);
        QCOMPARE(run.messages.size(), 2); // the replace question, then the outcome
        QCOMPARE(run.messages[1],
                 u"Uvoz stare baze | Uvoz je prekinut, baza programa nije promijenjena."_s);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 0);
        QCOMPARE(testdb::scalar(u"SELECT SifArt FROM Artikal"_s).toString(), u"OLD"_s);
    }

    void readerThatCrashesIsReported()
    {
        const QString file = shopFile(u"crash"_s);
        const Run run = runImport(file);
        QCOMPARE(run.messages.size(), 1);
        QVERIFY2(run.messages[0].contains(file + u": datoteka je oštećena ili nije Access baza"),
                 qPrintable(run.messages[0]));
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal"_s).toInt(), 0);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestMnuUvoz, QApplication)
#include "tst_mnuuvoz.moc"
