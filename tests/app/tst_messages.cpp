/*
 * Checks the title, text, icon and button count of the boxes that reportError and showMessage put
 * up. Those calls block while their box is open, so each test first calls answerNextBox, which
 * queues a timer. The timer fires inside the box's own event loop, copies what is shown into a
 * SeenBox and clicks OK, and only then does the call return and the comparison start.
 */
#include "app/messages.h"
#include "data/failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct SeenBox
{
    bool seen = false;
    QString title;
    QString text;
    // Starts as something other than the expected NoIcon, so a record that was never filled in
    // cannot pass the icon check.
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttons = 0;
};

// Answers the next modal box with its OK button and records what it showed.
void answerNextBox(SeenBox &seen)
{
    // The lambda holds a reference, so the SeenBox must outlive the timer; in the tests it is a
    // local that is still alive while the blocking call runs. If no message box is modal when the
    // timer fires, seen stays false and the test fails on it.
    QTimer::singleShot(0, qApp, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = int(box->buttons().size());
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
    });
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportError_data();
    void reportError();
    void reportOtherException();
    void showMessage_data();
    void showMessage();
};

void TestMessages::reportError_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<bool>("asStdException");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("known code") << 3021 << false << u"TERVAL"_s << u"Niste unijeli artikal!"_s;
    // 3051 has no text of its own, so the number and the failure's description make up the
    // message.
    QTest::newRow("unknown code") << 3051 << false << u"Unexpected Error"_s
                                  << u"Error: 3051\r\ncannot open"_s;
    QTest::newRow("failure caught as std::exception")
        << 3022 << true << u"TERVAL"_s << u"Promijenite sifru,  jer ista vec postoji u bazi"_s;
}

void TestMessages::reportError()
{
    QFETCH(qint32, code);
    QFETCH(bool, asStdException);
    QFETCH(QString, title);
    QFETCH(QString, text);

    SeenBox seen;
    answerNextBox(seen);
    const zazo::Failure failure(code, u"cannot open"_s);
    // The cast selects the std::exception overload at compile time, though the object is still a
    // Failure. The row with 3022 expects the code's own text even so, not the general wording with
    // number 0.
    if (asStdException)
        zazo::reportError(nullptr, static_cast<const std::exception &>(failure));
    else
        zazo::reportError(nullptr, failure);

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
}

void TestMessages::reportOtherException()
{
    SeenBox seen;
    answerNextBox(seen);
    QWidget parent;
    // A plain exception carries no code, so 0 is shown and what() supplies the second line.
    zazo::reportError(&parent, std::runtime_error("disk gone"));

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, u"Unexpected Error"_s);
    QCOMPARE(seen.text, u"Error: 0\r\ndisk gone"_s);
    QCOMPARE(seen.buttons, 1);
}

void TestMessages::showMessage_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");

    QTest::newRow("with a title") << u"TERVAL"_s << u"TERVAL"_s;
    // A null title stands for a caller that gives none.
    QTest::newRow("without a title: the program's name") << QString() << u"Zazo"_s;
}

void TestMessages::showMessage()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);

    SeenBox seen;
    answerNextBox(seen);
    QWidget parent;
    zazo::showMessage(&parent, u"Unesite sifru"_s, title);

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.text, u"Unesite sifru"_s);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
}

// Message boxes need a full QApplication, which this macro creates.
QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
