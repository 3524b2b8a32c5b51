// The main window as the program shows it at start, on a screen that no window manager
// looks after (a kiosk: X and the till alone) as well as on one that maximises it.
#include "app/frmmdi.h"
#include "data/settings.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKiosk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        zazo::AppSettings::initialise(m_dir.filePath(u"zazo.ini"_s));
    }

    // Maximised or not, the window covers the screen, and the working windows get the
    // room below its menu.
    void mainWindowFillsTheScreen()
    {
        zazo::FrmMDI mainWindow;
        mainWindow.showFillingScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        const QRect screen = mainWindow.screen()->availableGeometry();
        QTRY_COMPARE(mainWindow.frameGeometry(), screen);
        // Its normal size is the screen's too: a platform that cannot maximise shows that.
        QCOMPARE(mainWindow.normalGeometry().size(), screen.size());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestKiosk)
#include "tst_kiosk.moc"
