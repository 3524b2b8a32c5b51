#pragma once

#include <QSize>
#include <QWidget>

namespace zazo {

// A working window held by the main window. Its load steps are its constructor; its
// unload steps run exactly once, whichever way it goes: closed itself or through its MDI
// frame, by the shell opening a window, or with the main window. Closing it closes its
// frame too.
class ChildWindow : public QWidget
{
    Q_OBJECT

public:
    ChildWindow(const QString &name, const QString &caption, QSize designSizeTwips,
                QWidget *parent = nullptr);

    QSize designSizeTwips() const { return m_designSizeTwips; }
    bool isBorderless() const { return m_borderless; }
    bool isUnloaded() const { return m_unloaded; }

protected:
    virtual void unloadSteps();
    void setBorderless(bool borderless) { m_borderless = borderless; }

    void closeEvent(QCloseEvent *event) override;

private:
    QSize m_designSizeTwips;
    bool m_borderless = false;
    bool m_unloaded = false;
};

} // namespace zazo
