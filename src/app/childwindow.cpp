#include "app/childwindow.h"

#include "app/designsurface.h"
#include "app/toolkit.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiSubWindow>

namespace zazo {

ChildWindow::ChildWindow(const QString &name, const QString &caption, QSize designSizeTwips,
                         QWidget *parent)
    : QWidget(parent)
    , m_designSizeTwips(designSizeTwips)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    // The controls follow the window's size from here on.
    new DesignSurface(this, designSizeTwips, DesignSurface::Fit::Window);
}

void ChildWindow::unloadSteps() {}

void ChildWindow::closeEvent(QCloseEvent *event)
{
    // Unloading is never refused: the steps run once and the window goes.
    if (!m_unloaded) {
        m_unloaded = true;
        unloadSteps();
    }
    event->accept();
    // When the frame started the close this returns at once; otherwise the frame would be
    // left behind empty.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
}

} // namespace zazo
