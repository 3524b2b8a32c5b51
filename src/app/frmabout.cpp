/*
 * Builds a dialog of four centred texts above one closing button, all in the constructor. addLabel
 * appends each label to the vertical layout, so the order of the calls is the order on screen. The
 * widgets are children of the dialog and are deleted with it.
 */
#include "app/frmabout.h"

#include "app/toolkit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zazo {

namespace {

QLabel *addLabel(QWidget *dialog, QVBoxLayout *layout, const char *name, const QString &text,
                 qreal pointSize)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QLatin1StringView(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font(QStringLiteral("Tahoma"));
    // The size is set as a real number because 8.25 points would lose its fraction in the integer
    // setPointSize.
    font.setPointSizeF(pointSize);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

} // namespace

FrmAbout::FrmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Aplikacija za POS sisteme"));
    setWindowIcon(programIcon());
    resizeInTwips(this, 7395, 5145);

    auto *layout = new QVBoxLayout(this);
    addLabel(this, layout, "lblTitle", QStringLiteral("Program za POS kase u trgovinama"), 12);
    addLabel(this, layout, "lblVersion", QStringLiteral("Verzija programa 1.5"), 8.25);
    addLabel(this, layout, "lblDescript",
             u"Aplikacija za POS sisteme namijenjena" + QStringLiteral(" ") +
                 u"je svima koji se bave usluznom djelatnoscu i prodajom.",
             8.25);
    addLabel(this, layout, "lblUputstvo",
             u"Pritiskom na tipku F1 na tastaturi" + QStringLiteral(" ") +
                 u"otvarate Uputstvo (Help meni) koje vas vodi korak po korak" +
                 QStringLiteral(" ") + u"ili koristite Uputstvo u HTML formatu.",
             8.25);

    auto *cmdOK = new QPushButton(QStringLiteral("&NAPUSTI"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the dialog.
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    // Accepting ends the exec() that shows the box.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace zazo
