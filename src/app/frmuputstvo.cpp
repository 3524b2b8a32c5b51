/*
 * Shows the manual in a text browser and chooses its section for F1. showHelpFor climbs from a
 * widget to the nearest ancestor with a help topic, finds the manual, picks an owner window and
 * opens or reuses that owner's FrmUputstvo. The window deletes itself when closed, so no pointer
 * to it is kept between calls; the owner's children are searched each time instead.
 */
#include "app/frmuputstvo.h"

#include "app/frmmdi.h"
#include "app/helptopics.h"
#include "app/messages.h"
#include "app/toolkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zazo {

FrmUputstvo::FrmUputstvo(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmUputstvo"));
    setWindowTitle(QStringLiteral("Uputstvo"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 640);

    m_browser->setObjectName(QStringLiteral("txtUputstvo"));
    // Web links open in the desktop's own program, while links within the manual stay in this
    // browser.
    m_browser->setOpenExternalLinks(true);

    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    const auto addButton = [this, buttons](const QString &caption, const char *name) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1StringView(name));
        buttons->addWidget(button);
        return button;
    };
    QPushButton *cmdNazad = addButton(QStringLiteral("&Nazad"), "cmdNazad");
    QPushButton *cmdSadrzaj = addButton(QStringLiteral("&Sadržaj"), "cmdSadrzaj");
    buttons->addStretch();
    QPushButton *cmdZatvori = addButton(QStringLiteral("&Zatvori"), "cmdZatvori");
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(cmdNazad, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, cmdNazad, &QPushButton::setEnabled);
    // backwardAvailable reports later changes only, so the starting state, with no history yet, is
    // set by hand.
    cmdNazad->setEnabled(false);
    connect(cmdSadrzaj, &QPushButton::clicked, m_browser, [this] {
        // Only the fragment is replaced, so the button needs no path of its own and stays in the
        // file now shown.
        QUrl contents = m_browser->source();
        contents.setFragment(QStringLiteral("sadrzaj"));
        m_browser->setSource(contents);
    });
    connect(cmdZatvori, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void FrmUputstvo::showTopic(const QString &manual, const QString &topic)
{
    QUrl page = QUrl::fromLocalFile(manual);
    page.setFragment(topic.isEmpty() ? QStringLiteral("sadrzaj") : topic);
    m_browser->setSource(page);
}

void showHelpFor(QWidget *from)
{
    QString topic;
    // Stops at the first name that has a topic. From the field txtPin in frmOvlasti, the field and
    // its group box give nothing, then the dialog gives "ovlasti". If the climb ends without a
    // match, topic stays empty and showTopic opens the contents.
    for (QWidget *widget = from; widget && topic.isEmpty(); widget = widget->parentWidget())
        topic = help::topicFor(widget->objectName());
    const QString manual = help::manualPath();
    if (!QFileInfo(manual).isFile()) {
        showMessage(from, u"Uputstvo nije pronađeno:\n" + manual +
                              u"\n\nPostavka files/help imenuje datoteku uputstva.");
        return;
    }
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = FrmMDI::instance();
    FrmUputstvo *window = nullptr;
    // Only direct children count, so a manual that belongs to a dialog under the main window is
    // not taken for the main window's own. Without an owner there is nothing to search, and a new
    // window is made.
    if (owner)
        window = owner->findChild<FrmUputstvo *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new FrmUputstvo(owner);
    window->showTopic(manual, topic);
    window->show();
    // A reused window may lie behind others, where show() alone would not bring it forward.
    window->raise();
    window->activateWindow();
}

} // namespace zazo
