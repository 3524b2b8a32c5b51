/*
 * Checks how the program starts: Qt's own texts in the shop's language, and the opening, creating
 * or refusing of a database. openShopDatabase() asks its questions in modal boxes, so an Answerer
 * built before the call presses the scripted buttons and keeps what was shown. The result is empty
 * when the user leaves, true for a newly made shop and false for an existing one. The connection
 * is shared by the program, so it is closed after each test.
 */
#include "app/frmmdi.h"
#include "app/qttranslations.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/databasefile.h"
#include "data/schema.h"
#include "filechooser.h"
#include "testdatabase.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zazo::ConnectionSettings;

namespace {

// Answers the start-up's boxes in turn: a button's objectName for a message box, a file
// path for the file chooser. Keeps the texts of the boxes it answered and the buttons
// they offered.
class Answerer
{
public:
    // Must exist before the call that opens the boxes. Their event loops keep the timer firing,
    // and polling every 10 ms also catches a second box that opens after the first is answered.
    explicit Answerer(QStringList answers)
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        // The timer is the context object as well as the sender, so the connection ends with it
        // and cannot reach a destroyed Answerer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { answer(); });
        m_timer.start();
    }

    QStringList texts;
    // Entry i belongs to texts[i]. File choosers add to neither list, so the sizes count message
    // boxes alone.
    QList<QStringList> offered;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // An answer is used up only when a modal window is there to take it; ticks in between
        // change nothing.
        if (!modal || m_answers.isEmpty())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts << box->text();
            QStringList names;
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons)
                names << button->objectName();
            offered << names;
            // The answer is taken even if the box has no such button. The box is then rejected, so
            // its event loop ends and the test fails on its comparisons instead of waiting.
            auto *button = box->findChild<QPushButton *>(m_answers.takeFirst());
            if (button)
                button->click();
            else
                box->reject();
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            chooseFile(chooser, m_answers.takeFirst());
        }
    }

    // The next answer stands at the front; buttons and file paths are mixed in the order the boxes
    // are expected.
    QStringList m_answers;
    QTimer m_timer;
};

// Only describes the connection; no file is opened or made here, so the path may be one that does
// not exist.
ConnectionSettings sqliteAt(const QString &path)
{
    ConnectionSettings connection;
    connection.driver = u"QSQLITE"_s;
    connection.name = path;
    return connection;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testdb::useTemporarySettings(); }
    void cleanup() { zazo::Connection::close(); }

    // Qt's standard buttons and dialogs speak the shop's language.
    void qtOwnTextsAreTranslated()
    {
        const QString loaded = zazo::installQtTranslations(*qApp);
        // Either language will do, since Qt's Bosnian texts may not be installed where its
        // Croatian ones are.
        QVERIFY2(loaded == u"qtbase_bs"_s || loaded == u"qtbase_hr"_s, qPrintable(loaded));
        QMessageBox box(QMessageBox::NoIcon, u"Zazo"_s, u"?"_s, QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"Odustani"_s);
    }

    // The chooser of "Uvoz stare baze" lists dates and types of files in Bosnian/Croatian,
    // whatever language the desktop speaks.
    void fileChooserSpeaksBosnian()
    {
        // Installed again because this test may be run on its own, without the one before it.
        QVERIFY(!zazo::installQtTranslations(*qApp).isEmpty());
        QTemporaryDir folder;
        zazo::FrmMDI mainWindow;
        const QString text = folder.filePath(u"popis.txt"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("artikli\n");
        file.close();
        // Read back from the file instead of the clock, so a minute that passes during the test
        // makes no difference.
        const QString date = QFileInfo(text).lastModified().toString(u"dd.MM.yyyy. HH:mm"_s);

        QStringList shown;
        QTimer::singleShot(0, &mainWindow, [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            // A failed check leaves the lambda early. The guard rejects the chooser on each way
            // out; otherwise the trigger below would never return.
            const auto closing = qScopeGuard([chooser] { chooser->reject(); });
            chooser->setDirectory(folder.path());
            // The list must show all files, or popis.txt could be filtered out and have no place
            // in the proxy model.
            chooser->selectNameFilter(u"Sve datoteke (*)"_s);
            QAbstractProxyModel *list = chooser->proxyModel();
            QVERIFY(list);
            auto *files = qobject_cast<QFileSystemModel *>(list->sourceModel());
            QVERIFY(files);
            const QModelIndex name = list->mapFromSource(files->index(text));
            // The file system model gathers details in the background, so the date column is empty
            // at first.
            QTRY_VERIFY(!name.siblingAtColumn(3).data().toString().isEmpty());
            // Heading and value are added in pairs for name, size, type and date, eight entries in
            // all. mid(4) below drops the first two pairs and keeps type and date.
            for (int column = 0; column < 4; ++column)
                shown << list->headerData(column, Qt::Horizontal).toString()
                      << name.siblingAtColumn(column).data().toString();
        });
        mainWindow.findChild<QAction *>(u"mnuUvoz"_s)->trigger();
        QCOMPARE(shown.mid(4), (QStringList{u"Vrsta"_s, u"Običan tekstovni dokument"_s,
                                            u"Datum promjene"_s, date}));
    }

    void missingFileBecomesANewShopOnlyWhenAsked()
    {
        QTemporaryDir folder;
        // The folder "trgovina" does not exist either, so the test also shows when it is made.
        const QString path = folder.filePath(u"trgovina/zazo.db"_s);
        ConnectionSettings connection = sqliteAt(path);
        {
            // The block ends this Answerer before the next is made, so that two never poll for the
            // same box.
            Answerer answers({u"cmdIzlaz"_s});
            QCOMPARE(zazo::openShopDatabase(connection, false, false), std::nullopt);
            QCOMPARE(answers.texts.size(), 1);
            QVERIFY2(answers.texts[0].contains(u"Baza podataka nije pronađena:\n"_s + path),
                     qPrintable(answers.texts[0]));
            QCOMPARE(answers.offered[0],
                     (QStringList{u"cmdDrugaBaza"_s, u"cmdNovaProdavnica"_s, u"cmdIzlaz"_s}));
            // Leaving must create nothing, not even the folder.
            QVERIFY(!QFileInfo::exists(folder.filePath(u"trgovina"_s)));
        }
        Answerer answers({u"cmdNovaProdavnica"_s});
        // The same settings are used again, now with the other answer: true means a new shop was
        // made, along with its folder.
        QCOMPARE(zazo::openShopDatabase(connection, false, false), std::optional<bool>(true));
        QVERIFY(QFileInfo::exists(path));
        QSqlDatabase db = zazo::prepareConnection();
        QCOMPARE(zazo::Schema::version(db), zazo::Schema::currentVersion);
    }

    // A shop's file the user may only read is named in Bosnian with the user it is
    // read-only for, not with SQLite's English words. Root writes whatever the permissions
    // say, so as root the program runs under the user "nobody" meanwhile.
    void readOnlyFileNamesItsUser()
    {
        QTemporaryDir folder;
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        // A temporary folder is open to its owner alone. Others need to enter and read it, or the
        // user switched to below could not reach the file at all.
        QVERIFY(QFile::setPermissions(folder.path(), readable | enterable | QFile::WriteOwner));
        const QString path = folder.filePath(u"zazo.db"_s);
        ConnectionSettings connection = sqliteAt(path);
        // Makes a real shop database while writing is still allowed, so that read-only access is
        // the one thing wrong with it later.
        zazo::Connection::create(connection);
        zazo::Connection::close();
        const bool root = geteuid() == 0;
        if (root) {
            // Only the effective user changes; the real one stays root, which is what allows the
            // switch back below.
            QCOMPARE(seteuid(65534), 0);
        } else {
            QVERIFY(QFile::setPermissions(path, readable));
            // The folder loses its write permission too, as SQLite puts its journal beside the
            // database.
            QVERIFY(QFile::setPermissions(folder.path(), readable | enterable));
        }
        // Looked up after the switch, so it names the user the program is running as at that
        // moment.
        const passwd *user = getpwuid(geteuid());
        QVERIFY(user);
        const QString name = QString::fromLocal8Bit(user->pw_name);
        QStringList texts;
        {
            Answerer answers({u"cmdIzlaz"_s});
            const std::optional<bool> opened = zazo::openShopDatabase(connection, false, false);
            texts = answers.texts;
            // Restored before any result is checked, because a failed comparison returns at once
            // and would leave the wrong user or a folder that cannot be removed.
            if (root)
                QCOMPARE(seteuid(0), 0);
            else
                QFile::setPermissions(folder.path(),
                                      readable | QFile::WriteOwner | QFile::ExeOwner);
            QCOMPARE(opened, std::nullopt);
        }
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(u"Baza podataka "_s + path +
                                     u" je samo za čitanje za "
                                     u"korisnika „" +
                                     name + u"“"),
                 qPrintable(texts[0]));
    }

    // A folder or another program's file named by --database is refused in the box the
    // settings' database gets, with only "Izađi", and the program ends with status 1.
    void commandLineRefusalIsShownInTheBox_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder") << true;
        QTest::newRow("foreign file") << false;
    }

    void commandLineRefusalIsShownInTheBox()
    {
        QFETCH(bool, folder);
        QTemporaryDir place;
        // The folder row names the temporary folder itself; the other row replaces the path with a
        // file inside it.
        QString path = place.path();
        if (!folder) {
            path = place.filePath(u"kupci.csv"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, so the text is on disk before the
            // refusal is worked out.
            file.write("Ime;Grad\r\nAna;Tuzla\r\n");
        }
        const QString refusal = zazo::commandLineRefusal(path, false);
        Answerer answers({u"cmdIzlaz"_s});
        QCOMPARE(zazo::refuseCommandLineDatabase(refusal), 1);
        // The box must show the refusal word for word, and just once.
        QCOMPARE(answers.texts, QStringList{refusal});
        QCOMPARE(answers.offered, QList<QStringList>{QStringList{u"cmdIzlaz"_s}});
        QVERIFY2(refusal.contains(path) && refusal.contains(u"nije baza programa Zazo"_s),
                 qPrintable(refusal));
    }

    // A foreign file is never offered as a place for a new shop; another file chosen in
    // its place is kept in the settings.
    void foreignFileIsRefusedAndAnotherChosen()
    {
        QTemporaryDir folder;
        const QString ours = folder.filePath(u"nasa.db"_s);
        // A proper shop database to switch to, closed again so that openShopDatabase() has to open
        // it itself.
        zazo::Connection::create(sqliteAt(ours));
        zazo::Connection::close();

        const QString foreign = folder.filePath(u"tudja.db"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(foreign);
            QVERIFY(db.open());
            // The table has the name of one of the shop's own, so a matching table name must not
            // be enough to pass for a shop's database.
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE Artikal (SifArt TEXT)"_s));
            db.close();
        }
        // Called after the block because Qt warns that a connection is still in use while a
        // QSqlDatabase object refers to it.
        QSqlDatabase::removeDatabase(u"foreign"_s);
        const QByteArray before = bytesOf(foreign);

        ConnectionSettings connection = sqliteAt(foreign);
        zazo::AppSettings::setConnection(connection);
        // Two answers for two windows: the button opens the file chooser, which then takes the
        // path.
        Answerer answers({u"cmdDrugaBaza"_s, ours});
        // False, since the chosen file is an existing shop and not a new one.
        QCOMPARE(zazo::openShopDatabase(connection, true, true), std::optional<bool>(false));
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].contains(u"nije baza programa Zazo"_s),
                 qPrintable(answers.texts[0]));
        QCOMPARE(answers.offered[0], (QStringList{u"cmdDrugaBaza"_s, u"cmdIzlaz"_s}));
        // Being examined must not alter a foreign file by a single byte.
        QCOMPARE(bytesOf(foreign), before);
        QCOMPARE(zazo::AppSettings::connection().name, ours);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
