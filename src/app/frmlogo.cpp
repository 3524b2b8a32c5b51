/*
 * Fills a borderless child window with one label that shows the logo as bold italic red text on
 * the tooltip background colour.
 */
#include "app/frmlogo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zazo {

FrmLogo::FrmLogo(QWidget *parent)
    : ChildWindow(QStringLiteral("frmLogo"), QString(), {4680, 3090}, parent)
{
    // FrmMDI reads this flag once, when it adds the window to the client area, so it is set during
    // construction.
    setBorderless(true);

    auto *imgLogo = new QLabel(QStringLiteral("VELUNA"), this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignCenter);
    // Without Franklin Gothic on the machine the font matcher takes its nearest family.
    QFont font(QStringLiteral("Franklin Gothic Demi"), 48);
    font.setBold(true);
    font.setItalic(true);
    imgLogo->setFont(font);
    QPalette palette = imgLogo->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    imgLogo->setPalette(palette);
    // Without this the label would not paint the Window colour set above.
    imgLogo->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imgLogo);
}

} // namespace zazo
