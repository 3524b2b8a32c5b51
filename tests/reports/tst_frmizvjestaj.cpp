/*
 * Drives the report window as a user does, with typed dates, clicked options and pressed buttons,
 * and checks the message boxes, the focus and the preview that result. Before each test init opens
 * a fresh database and a new window, and the controls and the preview are found as children of
 * that window. Message boxes and file dialogs block the click that opens them, so a zero timer
 * must be armed beforehand to answer them. Reports load while the event loop runs, so tests wait
 * for the preview to be complete before they read its final pages.
 */
#include "data/connection.h"
#include "filechooser.h"
#include "messagecatcher.h"
#include "reports/frmizvjestaj.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zazo;
using namespace Qt::StringLiterals;

namespace {

struct SeenBox
{
    bool seen = false;
    QString title;
    QString text;
};

// Answers the next message box with OK and records what it showed.
void answerNextBox(SeenBox &seen)
{
    // The timer fires in the first pass of the event loop, which is the box's own loop once it is
    // open, so this must be called before the click that opens it. seen is held by reference and
    // must outlive that pass.
    QTimer::singleShot(0, qApp, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // With no box open the timer just lapses and seen keeps its values, which is how a test
        // proves that no message came.
        if (!box)
            return;
        seen = {true, box->windowTitle(), box->text()};
        box->button(QMessageBox::Ok)->click();
    });
}

const QStringList allOptions = {u"OptNacinPl"_s,  u"OptOperater"_s, u"optRacun"_s,
                                u"optDokument"_s, u"optArtikal"_s,  u"OptZalihe"_s,
                                u"OptInventura"_s};

} // namespace

class TestFrmIzvjestaj : public QObject
{
    Q_OBJECT

private:
    // Built anew in init and destroyed in cleanup, so no test sees the dates, option or preview of
    // the one before.
    std::unique_ptr<FrmIzvjestaj> m_window;
    // Taken just before the window is built, so a date the window proposes can be this day or,
    // past midnight, the next.
    QDate m_openedOn;

    // Finds a control by object name and type at any depth in the window. A missing one ends the
    // whole test program through qFatal, so callers use the result without a null check.
    template <typename T> T *control(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    QLineEdit *datOd() const { return control<QLineEdit>(u"DatOd"_s); }
    QLineEdit *datDo() const { return control<QLineEdit>(u"DatDo"_s); }

    // Replaces both dates by key presses. The old text has to be deleted first, since the window
    // opens with dates filled in; an empty string then types nothing and leaves the field empty.
    // Both fields get the focus here, which unselects some options, so tests type the dates before
    // they click an option.
    void typeDates(const QString &from, const QString &to)
    {
        datOd()->setFocus();
        datOd()->selectAll();
        QTest::keyClick(datOd(), Qt::Key_Delete);
        QTest::keyClicks(datOd(), from);
        datDo()->setFocus();
        datDo()->selectAll();
        QTest::keyClick(datDo(), Qt::Key_Delete);
        QTest::keyClicks(datDo(), to);
    }

    // An option button takes a click on its mark or caption, so it is clicked at its mark.
    void click(const QString &name)
    {
        // Fetched as a plain QWidget so that one method serves push buttons and option buttons;
        // the cast below tells them apart. For an option button 20 pixels high the click lands at
        // (6, 10).
        QWidget *target = control<QWidget>(name);
        const QPoint at = qobject_cast<QRadioButton *>(target) ? QPoint(6, target->height() / 2)
                                                               : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

    // Gives the window back its activation after a message box, as the desktop does.
    bool reactivate()
    {
        // hasFocus is true only in the active window, so the focus checks after a message box
        // would fail without this.
        QApplication::setActiveWindow(m_window.get());
        return QTest::qWaitForWindowActive(m_window.get());
    }

    // Null when no preview is open. The preview belongs to the window, so callers must not delete
    // it.
    ReportPreview *openPreview() const { return m_window->findChild<ReportPreview *>(); }

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        m_openedOn = QDate::currentDate();
        m_window = std::make_unique<FrmIzvjestaj>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void loadProposesToday()
    {
        QCOMPARE(m_window->windowTitle(), u"Izvjestaj"_s);
        // The day the window opened on, which is yesterday once midnight has passed.
        const QString today = datOd()->text();
        QVERIFY2(today == m_openedOn.toString(u"dd.MM.yyyy") ||
                     today == QDate::currentDate().toString(u"dd.MM.yyyy"),
                 qPrintable(today));
        // The end date is compared with the start's text, not with a date computed anew, so
        // midnight between the two lines cannot break the check.
        QCOMPARE(datDo()->text(), today);
        QCOMPARE(datOd()->toolTip(), u"Upisati datum u format dd.mm.gggg"_s);
        for (const QString &name : allOptions)
            QVERIFY(!control<QRadioButton>(name)->isChecked());
        QCOMPARE(control<QRadioButton>(u"optArtikal"_s)->text(), u" Promet po  artiklima"_s);
        QCOMPARE(control<QPushButton>(u"cmdIzvjestaj"_s)->text(), u"&Izvjestaj"_s);
    }

    // For each option, whether it stays selected once a date field gets the focus: three stay,
    // four are dropped.
    void enteringADateUnselectsRangeOptions_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("stays");
        QTest::newRow("payment method") << u"OptNacinPl"_s << true;
        QTest::newRow("operator") << u"OptOperater"_s << true;
        QTest::newRow("stock") << u"OptZalihe"_s << true;
        QTest::newRow("receipt") << u"optRacun"_s << false;
        QTest::newRow("day") << u"optDokument"_s << false;
        QTest::newRow("article") << u"optArtikal"_s << false;
        QTest::newRow("inventory") << u"OptInventura"_s << false;
    }

    void enteringADateUnselectsRangeOptions()
    {
        QFETCH(QString, option);
        QFETCH(bool, stays);
        // The option is selected anew for each field, because the focus on the first one may have
        // unselected it already. Checking it before the focus moves shows that a later unselected
        // state comes from the move.
        for (const QString &field : {u"DatOd"_s, u"DatDo"_s}) {
            click(option);
            QVERIFY(control<QRadioButton>(option)->isChecked());
            control<QLineEdit>(field)->setFocus();
            QTRY_VERIFY(control<QLineEdit>(field)->hasFocus());
            QCOMPARE(control<QRadioButton>(option)->isChecked(), stays);
        }
    }

    void runReportValidates_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString empty = u"Kontrole za unos datuma su prazne! Unesite datum."_s;
        QTest::newRow("both empty, stock")
            << QString() << QString() << u"OptZalihe"_s << u"Zazo"_s << empty << u"DatOd"_s;
        // With neither dates nor an option the message is about the dates, so the empty fields are
        // looked at before the option.
        QTest::newRow("both empty, no option")
            << QString() << QString() << QString() << u"Zazo"_s << empty << u"DatOd"_s;
        QTest::newRow("no option")
            << u"17.05.2010"_s << u"17.05.2010"_s << QString() << u"Zazo"_s
            << u"Selektujte jednu od opcija ukoliko zelite vidjeti izvjestaj"_s << u"DatOd"_s;
        QTest::newRow("invalid start") << u"32.05.2010"_s << u"17.05.2010"_s << u"optRacun"_s
                                       << u"TERVAL"_s << u"Neispravan datum OD"_s << u"DatOd"_s;
        // The empty-fields message needs both fields empty. With one filled, the empty one counts
        // as an invalid date, and the message names that side.
        QTest::newRow("only start filled") << u"17.05.2010"_s << QString() << u"OptNacinPl"_s
                                           << u"TERVAL"_s << u"Neispravan datum DO"_s << u"DatDo"_s;
        QTest::newRow("only end filled") << QString() << u"17.05.2010"_s << u"OptZalihe"_s
                                         << u"TERVAL"_s << u"Neispravan datum OD"_s << u"DatOd"_s;
        QTest::newRow("invalid end, inventory")
            << u"1.5.2010"_s << u"17.5.x"_s << u"OptInventura"_s << u"TERVAL"_s
            << u"Neispravan datum DO"_s << u"DatDo"_s;
    }

    void runReportValidates()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, option);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        typeDates(from, to);
        if (!option.isEmpty())
            click(option);
        SeenBox seen;
        // Armed before the button is pressed: the click returns only after the box has been
        // closed, so seen is already filled right after it.
        answerNextBox(seen);
        click(u"cmdIzvjestaj"_s);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QVERIFY(reactivate());
        QTRY_VERIFY(control<QLineEdit>(focus)->hasFocus());
        // A rejected request opens no preview and leaves both texts as typed, so the user can
        // correct them.
        QVERIFY(!openPreview());
        QCOMPARE(datOd()->text(), from);
        QCOMPARE(datDo()->text(), to);
    }

    // Month 13 in the start date stops both requests. The message sends the focus back to DatOd,
    // and that drops a receipt choice but leaves a payment choice, in line with
    // enteringADateUnselectsRangeOptions.
    void invalidStartDropsAReceiptChoiceButKeepsAPaymentChoice()
    {
        typeDates(u"1.13.2010"_s, u"17.05.2010"_s);
        click(u"optRacun"_s);
        SeenBox seen;
        answerNextBox(seen);
        click(u"cmdIzvjestaj"_s);
        QCOMPARE(seen.text, u"Neispravan datum OD"_s);
        QVERIFY(reactivate());
        QTRY_VERIFY(datOd()->hasFocus());
        QVERIFY(!control<QRadioButton>(u"optRacun"_s)->isChecked());

        click(u"OptNacinPl"_s);
        answerNextBox(seen);
        click(u"cmdIzvjestaj"_s);
        QVERIFY(reactivate());
        QTRY_VERIFY(datOd()->hasFocus());
        QVERIFY(control<QRadioButton>(u"OptNacinPl"_s)->isChecked());
    }

    // message says whether a box is expected: only when both fields are empty already and there is
    // nothing to clear.
    void cistiEmptiesTheDates_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("message");
        QTest::newRow("both filled") << u"1.5.2010"_s << u"17.5.2010"_s << false;
        QTest::newRow("one filled") << QString() << u"17.5.2010"_s << false;
        QTest::newRow("both empty") << QString() << QString() << true;
    }

    void cistiEmptiesTheDates()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, message);
        typeDates(from, to);
        click(u"optArtikal"_s);
        SeenBox seen;
        // Armed in the rows without a box as well. There the timer finds no message box when it
        // fires, and seen.seen stays false.
        answerNextBox(seen);
        click(u"cmdCisti"_s);
        QCOMPARE(seen.seen, message);
        if (message) {
            QCOMPARE(seen.title, u"Zazo"_s);
            QCOMPARE(seen.text, u"Kontrole za unos datuma su prazne!"_s);
        }
        QVERIFY(datOd()->text().isEmpty());
        QVERIFY(datDo()->text().isEmpty());
        QVERIFY(reactivate());
        QTRY_VERIFY(datOd()->hasFocus());
        QVERIFY(!control<QRadioButton>(u"optArtikal"_s)->isChecked());
    }

    void reportOpensInPreviewAndSavesAsPdf()
    {
        testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f);
        // One line of 2 pieces at 11,70 makes 23,40. At the rate of 17 that is 23,40 / 1,17 =
        // 20,00 without tax and 3,40 of tax, the amounts expected in the footer below.
        testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, Kolicina, "
                     u"CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater) "
                     u"VALUES (1, 1, 1, ?, 'A1', 2, ?, ?, 17, '', 'Ana')"_s,
                     {QDate(2010, 5, 17), 11.70f, 23.40f});
        typeDates(u"1.5.2010"_s, u"31.5.2010"_s);
        click(u"optDokument"_s);
        click(u"cmdIzvjestaj"_s);
        ReportPreview *preview = openPreview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), u"Izvještaj po dokumentima"_s);
        // The preview opens before its pages are there, so nothing is read from the model until it
        // is complete.
        QVERIFY(QTest::qWaitFor([&] { return preview->isComplete(); }));
        // The heading shows the dates as typed.
        QCOMPARE(preview->model().texts(0, u"ReportHeader"_s),
                 QStringList({u"Dnevnik prometa po datumu dokumenta | 1.5.2010 | 31.5.2010"_s}));
        QCOMPARE(
            preview->model().texts(0, u"GFBrdok"_s),
            QStringList({u"17.05.2010 | Ukupno za dokument broj: | 1 | 20,00 | 3,40 | 23,40"_s}));
        QCOMPARE(preview->findChild<QLabel *>(u"lblPage"_s)->text(), u" Strana 1 od 1 "_s);

        const double zoom = preview->zoom();
        preview->findChild<QAction *>(u"actZoomIn"_s)->trigger();
        QVERIFY(preview->zoom() > zoom);

        const QString path = testdb::tempPath(u"dnevnik.pdf"_s);
        // A file left by an earlier run would make the size check pass without any export.
        QFile::remove(path);
        bool answered = false;
        // The file dialog blocks trigger in the same way as a message box, so its answer is queued
        // first. answered shows that the dialog really came up.
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            chooseFile(dialog, path);
        });
        preview->findChild<QAction *>(u"actSavePdf"_s)->trigger();
        QVERIFY(answered);
        // The export can go on after the action has returned, hence the wait.
        QTRY_VERIFY(QFileInfo(path).size() > 0);

        preview->findChild<QAction *>(u"actClose"_s)->trigger();
        QTRY_VERIFY(!openPreview());
    }

private:
    // Enough receipts for several pages of the receipts report, all on 17 May 2010.
    void addManyLines()
    {
        // 150 receipts of 2 lines at 11,70 give 300 x 11,70 = 3.510,00, which is 3.000,00 without
        // tax and 510,00 of tax.
        testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f);
        QSqlDatabase db = prepareConnection();
        QVERIFY(db.transaction());
        for (int receipt = 1; receipt <= 150; ++receipt)
            for (int line = 1; line <= 2; ++line)
                testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, "
                             u"Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater) "
                             u"VALUES (1, ?, ?, ?, 'A1', 1, ?, ?, 17, '', 'Ana')"_s,
                             {receipt, line, QDate(2010, 5, 17), 11.70f, 11.70f});
        // The report reads through a connection of its own, so the lines must be committed before
        // it is asked for.
        QVERIFY(db.commit());
    }

    // Returns while the report is still being read, so a test can connect to pagesArrived before
    // the first page comes. Null if no preview opened.
    ReportPreview *askForReceiptsReport()
    {
        typeDates(u"17.5.2010"_s, u"17.5.2010"_s);
        click(u"optRacun"_s);
        click(u"cmdIzvjestaj"_s);
        return openPreview();
    }

    static QStringList reportConnections()
    {
        return QSqlDatabase::connectionNames().filter(u"zazo_report"_s);
    }

private Q_SLOTS:
    void pageOneIsShownBeforeTheRestIsLaidOut()
    {
        addManyLines();
        ReportPreview *preview = askForReceiptsReport();
        QVERIFY(preview);
        const auto pageLabel = [&] { return preview->findChild<QLabel *>(u"lblPage"_s)->text(); };
        QStringList seenFirst;
        // Only the first arrival is recorded. The connection is made before the event loop runs
        // again, so page 1 cannot slip by unseen.
        connect(preview, &ReportPreview::pagesArrived, this, [&] {
            if (seenFirst.isEmpty())
                seenFirst << QString::number(preview->model().pageCount()) << pageLabel()
                          << preview->model().texts(0, u"ReportHeader"_s);
        });
        QVERIFY(preview->findChild<QProgressBar *>(u"prgReport"_s)->isVisible());
        QVERIFY(!preview->findChild<QAction *>(u"actSavePdf"_s)->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return preview->isComplete(); }));
        // The layout waits for page 1 to be taken, so it came alone, the rest still to come.
        QCOMPARE(seenFirst, QStringList({u"1"_s, u" Strana 1 od 1+ "_s,
                                         u"Dnevnik prometa za period | 17.5.2010 | 17.5.2010"_s}));
        QVERIFY(preview->model().pageCount() > 2);
        // The plus sign after the page count stood for pages still to come; it is gone once the
        // count is final.
        QCOMPARE(pageLabel(),
                 u" Strana 1 od "_s + QString::number(preview->model().pageCount()) + u' ');
        QVERIFY(!preview->findChild<QProgressBar *>(u"prgReport"_s)->isVisible());
        QVERIFY(preview->findChild<QAction *>(u"actSavePdf"_s)->isEnabled());
        QCOMPARE(preview->model().texts(preview->model().pageCount() - 1, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente | 3.000,00 | 510,00 | 3.510,00"_s}));
    }

    // Page 1 of the days report comes ahead from the documents' totals, which date a
    // document by its latest line; the pages kept are those of the lines, which date it by
    // its last line.
    void pageOneFromTotalsGivesWayToTheLines()
    {
        testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f);
        QSqlDatabase db = prepareConnection();
        QVERIFY(db.transaction());
        for (int document = 1; document <= 70; ++document)
            for (int receipt = 1; receipt <= 2; ++receipt)
                testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, "
                             u"Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater) "
                             u"VALUES (?, ?, 1, ?, 'A1', 1, ?, ?, 17, '', 'Ana')"_s,
                             {document, receipt,
                              QDate(2010, 5, document == 1 && receipt == 1 ? 18 : 17), 11.70f,
                              11.70f});
        QVERIFY(db.commit());
        typeDates(u"17.5.2010"_s, u"18.5.2010"_s);
        click(u"optDokument"_s);
        click(u"cmdIzvjestaj"_s);
        ReportPreview *preview = openPreview();
        QVERIFY(preview);
        QString firstShown;
        connect(preview, &ReportPreview::pagesArrived, this, [&] {
            if (firstShown.isEmpty())
                firstShown = preview->model().texts(0, u"GFBrdok"_s).value(0);
        });
        QVERIFY(QTest::qWaitFor([&] { return preview->isComplete(); }));
        QCOMPARE(firstShown, u"18.05.2010 | Ukupno za dokument broj: | 1 | 20,00 | 3,40 | 23,40"_s);
        QCOMPARE(preview->model().texts(0, u"GFBrdok"_s).value(0),
                 u"17.05.2010 | Ukupno za dokument broj: | 1 | 20,00 | 3,40 | 23,40"_s);
    }

    void aReportCanBeCancelledFromItsProgressBar()
    {
        addManyLines();
        // A QPointer turns null when the preview is destroyed, which is what the test waits for.
        QPointer<ReportPreview> preview = askForReceiptsReport();
        QVERIFY(preview);
        // Stopped when page 1 arrives, before the layout has gone on with the rest.
        connect(preview, &ReportPreview::pagesArrived, this, [&] {
            QAction *cancel = preview->findChild<QAction *>(u"actCancelReport"_s);
            if (cancel->isVisible())
                cancel->trigger();
        });
        QTRY_VERIFY(!preview);
        QVERIFY(!openPreview());
        // Nothing of the report is left: neither its window nor its thread's connection.
        QVERIFY(reportConnections().isEmpty());
    }

    void aCancelledPdfExportLeavesNoFile()
    {
        addManyLines();
        ReportPreview *preview = askForReceiptsReport();
        QVERIFY(QTest::qWaitFor([&] { return preview->isComplete(); }));
        // A folder of the test's own, so that its listing at the end would also show a partly
        // written file under another name.
        const QString folder = testdb::tempPath(u"cancelled-pdf"_s);
        QDir().mkpath(folder);
        const QString path = folder + u"/promet.pdf"_s;
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            chooseFile(dialog, path);
        });
        preview->findChild<QAction *>(u"actSavePdf"_s)->trigger();
        // The export goes on after the action has returned, so its progress window can be found
        // and its button pressed from here.
        auto *progress = preview->findChild<QProgressDialog *>(u"dlgPdfProgress"_s);
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), u"Prekini"_s);
        cancel->click();
        // The export object is a child of the preview and goes away when it has stopped; the
        // folder is looked at only then.
        QTRY_VERIFY(!preview->findChild<reports::PdfExport *>());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void previewPagesThrough()
    {
        reports::Report report(u"Test"_s, u"Probni"_s, 9360);
        report.pageHeader(500).label(u"Zaglavlje"_s, 0, 9000);
        // The page body is 12960 twips high. After the page header of 500 two rows of 6000 fit and
        // a third does not, so five rows take three pages: 2, 2 and 1.
        report.detail(6000).field(u"n"_s, 0, 1000);
        reports::ReportRows rows({u"n"_s});
        for (int i = 1; i <= 5; ++i)
            rows.append({i});
        ReportPreview preview(report.layout(rows));
        preview.show();
        const auto trigger = [&](const QString &name) {
            preview.findChild<QAction *>(name)->trigger();
        };
        const auto pageLabel = [&] { return preview.findChild<QLabel *>(u"lblPage"_s)->text(); };
        QCOMPARE(preview.windowTitle(), u"Probni"_s);
        QCOMPARE(pageLabel(), u" Strana 1 od 3 "_s);
        // Stepping back from the first page, like stepping on from the last one below, changes
        // nothing.
        trigger(u"actPreviousPage"_s);
        QCOMPARE(preview.currentPage(), 0);
        trigger(u"actNextPage"_s);
        QCOMPARE(pageLabel(), u" Strana 2 od 3 "_s);
        trigger(u"actLastPage"_s);
        trigger(u"actNextPage"_s);
        QCOMPARE(pageLabel(), u" Strana 3 od 3 "_s);
        trigger(u"actFirstPage"_s);
        QCOMPARE(preview.currentPage(), 0);
        const double zoom = preview.zoom();
        trigger(u"actZoomOut"_s);
        QVERIFY(preview.zoom() < zoom);
    }

    void articleListNeedsNoDates()
    {
        testdb::addArticle(u"A1"_s, u"Kafa"_s);
        typeDates(QString(), QString());
        click(u"cmdSpisak"_s);
        ReportPreview *preview = openPreview();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), u"Inventurni popis"_s);
        QVERIFY(QTest::qWaitFor([&] { return preview->isComplete(); }));
        QCOMPARE(preview->model().texts(0, u"Detail"_s), QStringList({u"A1 | Kafa"_s}));
    }

    void aFailingQueryIsReported()
    {
        // Without its table the article list's query fails once the report runs. The failure must
        // reach the user as a message, and the preview must not stay open.
        QSqlQuery drop(prepareConnection());
        QVERIFY(drop.exec(u"DROP TABLE Artikal"_s));
        // The report is read off the window's thread: its failure comes a moment later.
        MessageCatcher catcher;
        click(u"cmdSpisak"_s);
        QTRY_VERIFY(!catcher.messages.isEmpty());
        QTRY_VERIFY(!openPreview());
    }
};

ZAZO_DATABASE_TEST_MAIN(TestFrmIzvjestaj, QApplication)
#include "tst_frmizvjestaj.moc"
