// Every window on the screen this test is given (the offscreen platform's screen, set by
// the test's configuration file): opened from the menu, it shows every control inside the
// client area and every caption whole.
#include "app/captionbutton.h"
#include "app/childwindow.h"
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/demodata.h"
#include "data/settings.h"
#include "messagecatcher.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QRect onScreen(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QString describe(const QWidget *w)
{
    const QRect r = onScreen(w);
    return w->objectName() + u" at "_s + QString::number(r.x()) + u',' + QString::number(r.y()) +
           u' ' + QString::number(r.width()) + u'x' + QString::number(r.height());
}

bool textFits(const QRect &area, const QFont &font, int flags, const QString &text)
{
    const QRect needed = QFontMetrics(font).boundingRect(area, flags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

// Whether the caption of a control shows whole at its font, where the style puts it.
bool captionFits(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        if (button->text().isEmpty())
            return true;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<const QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        const QRect area = button->style()->subElementRect(contents, &option, button);
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (qobject_cast<const zazo::CaptionButton *>(button))
            flags |= Qt::TextWordWrap;
        return textFits(area, button->font(), flags, button->text());
    }
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty())
            return true;
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return textFits(label->contentsRect(), label->font(), flags, label->text());
    }
    if (const auto *box = qobject_cast<const QGroupBox *>(control)) {
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        return QFontMetrics(box->font()).horizontalAdvance(box->title()) <=
               box->width() - 2 * frame;
    }
    if (const auto *header = qobject_cast<const QHeaderView *>(control)) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return true;
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        for (int section = 0; section < header->count(); ++section) {
            const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
            if (QFontMetrics(header->font()).horizontalAdvance(text) + margins >
                header->sectionSize(section))
                return false;
        }
        return true;
    }
    if (const auto *grid = qobject_cast<const QTableWidget *>(control)) {
        // A grid that draws its headings in its first row: a cell's text stands in from its
        // grid line by the style's text margin, taken once for the cell and once for the text.
        const int margins =
            1 + 4 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem *heading = grid->item(0, column);
            if (heading && heading->data(Qt::FontRole).isValid() &&
                QFontMetrics(heading->font()).horizontalAdvance(heading->text()) + margins >
                    grid->columnWidth(column))
                return false;
        }
    }
    return true;
}

// Text a cashier reads at arm's length: capitals at least 7 pixels high as drawn, and at
// least 8 points, where a capital's accent still shows.
bool readable(const QFont &font)
{
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
    return QFontMetricsF(font).capHeight() >= 6.99 && points >= 7.99;
}

// Every font the control draws text in: its own, and that of a grid's heading cells.
QList<QFont> fontsOf(const QWidget *control)
{
    QList<QFont> fonts{control->font()};
    if (const auto *grid = qobject_cast<const QTableWidget *>(control)) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (const QTableWidgetItem *cell = grid->item(0, column))
                fonts << cell->font();
        }
    }
    return fonts;
}

// A box the cashier types into shows at least one whole line of its font.
bool holdsALine(const QWidget *control)
{
    const auto *field = qobject_cast<const QLineEdit *>(control);
    return !field || field->height() >= QFontMetrics(field->font()).height();
}

// The named controls of a window that show, without the toolkit's own parts.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> shown;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s) && w->isVisible() &&
            w->window() == window->window())
            shown.append(w);
    }
    return shown;
}

// The keypads' keys by what they type.
QString keyName(const QString &key)
{
    if (key == u"A")
        return u"Command13"_s;
    if (key == u"z")
        return u"Command16"_s;
    return u"Command"_s + QString::number(key.toInt() + 1);
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void windowFitsScreen_data();
    void windowFitsScreen();
    void aboutBoxFitsScreen();
    void dialogFitsScreen_data();
    void dialogFitsScreen();
    void accentsShowOnTheBoard();
    void saleAndClosingByTouch();

private:
    // The part of the screen the working windows show in, and, when the window is larger
    // than that, the whole area its scroll bars reach.
    QRect clientArea() const;
    // Every named control that shows lies inside the area (the client area, else the
    // screen) and inside its parent, and shows its caption whole.
    void checkControls(QWidget *window, bool inClientArea = true);
    bool touch(const QString &name);
    bool touchKeypad(const QString &opener, const QString &keypad, const QString &box,
                     const QStringList &keys);
    QWidget *control(const QString &name) const;

    std::unique_ptr<MessageCatcher> m_catcher;
    std::unique_ptr<zazo::FrmMDI> m_mdi;
    zazo::ChildWindow *m_window = nullptr;
};

void TestScreens::init()
{
    zazo::fillDemoShop(testdb::openFresh());
    zazo::AppSettings::store().setValue(u"files/receipt"_s, testdb::tempPath(u"racun.txt"_s));
    zazo::AppSettings::store().setValue(u"files/closing"_s, testdb::tempPath(u"zakljucak.txt"_s));
    zazo::AppSettings::store().setValue(u"backup/folder"_s, testdb::tempPath(u"kopije"_s));
    m_catcher = std::make_unique<MessageCatcher>();
    m_mdi = std::make_unique<zazo::FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

void TestScreens::cleanup()
{
    m_mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    m_window = nullptr;
}

QRect TestScreens::clientArea() const
{
    const QMdiArea *mdi = m_mdi->mdiArea();
    QRect area = onScreen(mdi->viewport());
    const QScrollBar *across = mdi->horizontalScrollBar();
    const QScrollBar *down = mdi->verticalScrollBar();
    if (across->isVisible())
        area.adjust(-across->value(), 0, across->maximum() - across->value(), 0);
    if (down->isVisible())
        area.adjust(0, -down->value(), 0, down->maximum() - down->value());
    return area;
}

void TestScreens::checkControls(QWidget *window, bool inClientArea)
{
    // The client area sets its scroll bars once the window's frame has settled; painting
    // lays out the captions that were set since the window was placed.
    QCoreApplication::processEvents();
    window->grab();
    const QRect area = inClientArea ? clientArea() : window->screen()->availableGeometry();
    const QList<QWidget *> controls = shownControls(window);
    QVERIFY(!controls.isEmpty());
    for (const QWidget *w : controls) {
        QVERIFY2(area.contains(onScreen(w)),
                 qPrintable(describe(w) + u" outside "_s + QString::number(area.left()) + u","_s +
                            QString::number(area.top()) + u" "_s + QString::number(area.width()) +
                            u"x"_s + QString::number(area.height())));
        QVERIFY2(onScreen(w->parentWidget()).contains(onScreen(w)),
                 qPrintable(describe(w) + u" outside "_s + describe(w->parentWidget())));
        QVERIFY2(captionFits(w), qPrintable(describe(w) + u" clips its caption"_s));
        QVERIFY2(holdsALine(w), qPrintable(describe(w) + u" is lower than a line"_s));
        // Smaller screens scroll the design at its readable size.
        if (w->screen()->size().width() < 1024)
            continue;
        for (const QFont &font : fontsOf(w))
            QVERIFY2(readable(font), qPrintable(describe(w) + u" writes in "_s + font.toString()));
    }
}

void TestScreens::windowFitsScreen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("till") << u"mnuZazo"_s << u"frmZazo"_s << u"Zazo"_s;
    QTest::newRow("articles") << u"mnuArtikli"_s << u"frmArtikli"_s << u"Artikli"_s;
    QTest::newRow("maintenance") << u"mnuAzuriranje"_s << u"frmAzuriranje"_s
                                 << u"Azuriranje baze"_s;
    QTest::newRow("tax invoice") << u"mnuPorezni"_s << u"FrmPorezni"_s << u"Porezni Racun"_s;
    QTest::newRow("reports") << u"mnuPregled"_s << u"frmIzvjestaj"_s << u"Izvjestaj"_s;
}

void TestScreens::windowFitsScreen()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, title);

    const QRect screen = m_mdi->screen()->availableGeometry();
    QVERIFY(screen.contains(m_mdi->frameGeometry()));
    m_mdi->findChild<QAction *>(action)->trigger();
    m_window = m_mdi->childWindow(name);
    QVERIFY(m_window);
    QCOMPARE(m_window->windowTitle(), title);
    auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
    QVERIFY(frame);

    // As the shell opens it, and maximised inside the shell.
    checkControls(m_window);
    frame->showMaximized();
    QCoreApplication::processEvents();
    checkControls(m_window);
    // The design fills the client area one way at least, down to the readable limit.
    const QSize design(zazo::twipsToPixelsX(m_window->designSizeTwips().width(), m_window),
                       zazo::twipsToPixelsY(m_window->designSizeTwips().height(), m_window));
    if (m_window->size() != m_window->minimumSize())
        QVERIFY2(design.width() * 100 >= m_window->width() * 85 ||
                     design.height() * 100 >= m_window->height() * 85,
                 qPrintable(u"the design takes "_s + QString::number(design.width()) + u'x' +
                            QString::number(design.height())));
}

void TestScreens::aboutBoxFitsScreen()
{
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *about = QApplication::activeModalWidget();
        QVERIFY(about);
        QCOMPARE(about->objectName(), u"frmAbout"_s);
        checkControls(about, false);
        checked = true;
        about->close();
    });
    m_mdi->findChild<QAction *>(u"mnuHelpAbout"_s)->trigger();
    QVERIFY(checked);
}

void TestScreens::dialogFitsScreen_data()
{
    QTest::addColumn<QString>("opener"); // a menu action, or a button of the till
    QTest::addColumn<QString>("name");

    QTest::newRow("new shop") << QString() << u"frmNovaProdavnica"_s;
    QTest::newRow("seller") << u"mnuProdavac"_s << u"frmProdavac"_s;
    QTest::newRow("lookup") << u"cmdArtikal"_s << u"FrmSifart1"_s;
}

// A dialog opens at the size its contents need, on the screen, every field a line high.
void TestScreens::dialogFitsScreen()
{
    QFETCH(QString, opener);
    QFETCH(QString, name);

    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), name);
        const auto closing = qScopeGuard([dialog] { dialog->close(); });
        QVERIFY2(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()),
                 qPrintable(describe(dialog)));
        checkControls(dialog, false);
        for (const QAbstractScrollArea *view : dialog->findChildren<QAbstractScrollArea *>())
            QVERIFY2(!view->horizontalScrollBar()->isVisible(), qPrintable(describe(view)));
        checked = true;
    });
    if (opener.isEmpty()) {
        m_mdi->setUpNewShop();
    } else if (opener.startsWith(u"mnu"_s)) {
        m_mdi->findChild<QAction *>(opener)->trigger();
    } else {
        m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        m_window = m_mdi->childWindow(u"frmZazo"_s);
        QVERIFY(touch(opener));
    }
    QVERIFY(checked);
}

// A capital's accent shows at the board's font: "PIĆA" does not read "PICA".
void TestScreens::accentsShowOnTheBoard()
{
    if (m_mdi->screen()->size().width() < 1024)
        QSKIP("Smaller screens scroll the till at its smallest scale.");
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_window = m_mdi->childWindow(u"frmZazo"_s);
    QVERIFY(m_window);
    checkControls(m_window);
    auto *category = qobject_cast<QAbstractButton *>(control(u"Command1"_s));
    QCOMPARE(category->text(), u"PIĆA"_s);
    // The highest inked row of a letter drawn in the button's font.
    const auto top = [font = category->font()](const QString &letter) {
        QImage image(64, 64, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(8, 48), letter);
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 160)
                    return y;
            }
        }
        return image.height();
    };
    QVERIFY2(top(u"Ć"_s) + 2 <= top(u"C"_s), qPrintable(category->font().toString()));
}

QWidget *TestScreens::control(const QString &name) const
{
    QWidget *found = zazo::findControl(m_window, name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// A touch lands on a control the cashier can see.
bool TestScreens::touch(const QString &name)
{
    QWidget *target = control(name);
    if (!target->isVisible() || !clientArea().contains(onScreen(target)))
        return false;
    const QPoint point = qobject_cast<QRadioButton *>(target) ? QPoint(6, target->height() / 2)
                                                              : target->rect().center();
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    return true;
}

// Touches the opener, then the keys of the keypad it shows, then "Nastavak"; the keypad
// stands beside its box and inside the screen, its captions whole.
bool TestScreens::touchKeypad(const QString &opener, const QString &keypad, const QString &box,
                              const QStringList &keys)
{
    bool placed = false;
    QTimer::singleShot(0, m_window, [&] {
        QWidget *shown = QApplication::activeModalWidget();
        if (!shown || shown->objectName() != keypad) {
            if (shown)
                shown->close();
            return;
        }
        const QRect boxOnScreen = onScreen(control(box));
        placed = !shown->frameGeometry().intersects(boxOnScreen) &&
                 shown->screen()->availableGeometry().contains(shown->frameGeometry());
        for (QWidget *key : shownControls(shown))
            placed = placed && captionFits(key);
        for (const QString &key : keys)
            QTest::mouseClick(shown->findChild<QAbstractButton *>(keyName(key)), Qt::LeftButton);
        QTest::mouseClick(shown->findChild<QAbstractButton *>(u"Command15"_s), Qt::LeftButton);
    });
    return touch(opener) && placed;
}

// A cashier with nothing but the touch screen sells three articles, takes a card and
// closes the day.
void TestScreens::saleAndClosingByTouch()
{
    if (m_mdi->screen()->size() != QSize(1024, 768))
        QSKIP("The touch run is made on the touch screen size, 1024 x 768.");
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_window = m_mdi->childWindow(u"frmZazo"_s);
    QVERIFY(m_window);

    QVERIFY(touchKeypad(u"Command10"_s, u"frmTast"_s, u"txtOperater"_s, {u"1"_s}));
    QVERIFY(touch(u"Command1"_s));
    QCOMPARE(qobject_cast<QLabel *>(control(u"labelOperater"_s))->text(), u"Amra Hodžić"_s);
    QVERIFY(touch(u"Command11"_s));
    QVERIFY(touch(u"Command12"_s));
    QVERIFY(touchKeypad(u"Commandkol"_s, u"frmTastkol"_s, u"txtKolicina"_s, {u"3"_s}));
    QVERIFY(touch(u"Command13"_s));
    checkControls(m_window);
    QCOMPARE(qobject_cast<QTableWidget *>(control(u"MSFlexGrid1"_s))->rowCount(), 4);
    QCOMPARE(qobject_cast<QLabel *>(control(u"Label11"_s))->text(), u"8,70"_s);

    // The article lookup opens on the screen, its captions whole.
    bool lookedUp = false;
    QTimer::singleShot(0, m_window, [&] {
        QWidget *lookup = QApplication::activeModalWidget();
        if (!lookup)
            return;
        lookedUp = lookup->objectName() == u"FrmSifart1" &&
                   lookup->screen()->availableGeometry().contains(lookup->frameGeometry());
        for (QWidget *w : shownControls(lookup))
            lookedUp = lookedUp && captionFits(w);
        lookup->close();
    });
    QVERIFY(touch(u"cmdArtikal"_s));
    QVERIFY(lookedUp);

    QVERIFY(touch(u"OptKartica"_s));
    QVERIFY(touch(u"CmdStampa"_s));
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 1 AND BrBlok = 1 AND "
                            u"IznosKartica = 1"_s)
                 .toInt(),
             3);
    QCOMPARE(qobject_cast<QLineEdit *>(control(u"txtBrblok"_s))->text(), u"2"_s);

    QVERIFY(touch(u"Command61"_s));
    QVERIFY(touchKeypad(u"Command10"_s, u"frmTast"_s, u"txtOperater"_s, {u"z"_s}));
    QVERIFY(touch(u"cmdZakljucak"_s));
    QCOMPARE(
        testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 1 AND Odobren = '1'"_s).toInt(),
        3);
    QCOMPARE(qobject_cast<QLineEdit *>(control(u"txtBrdok"_s))->text(), u"2"_s);
    QVERIFY(QFile::exists(testdb::tempPath(u"zakljucak.txt"_s)));
}

ZAZO_DATABASE_TEST_MAIN(TestScreens, QApplication)
#include "tst_screens.moc"
