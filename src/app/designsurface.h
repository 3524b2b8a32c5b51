#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QTableView;
class QWidget;

namespace zazo {

// Every window is drawn in twips at one design size. Its design surface maps that design
// onto the window as it is now: each control's twips rectangle, its font and the grid
// column widths follow one scale factor, so the design keeps its proportions at any
// screen size and DPI, and what is left over on one side stays as an even margin around
// it. A caption that is longer than its control at the scaled font gets a smaller font
// for that control alone. Below a readable scale the design stops shrinking and the
// window asks for the room it needs, which its frame scrolls.
class DesignSurface : public QObject
{
    Q_OBJECT

public:
    enum class Fit {
        Window, // the design fills the window, whatever its size
        Owner,  // a dialog at the scale of the window that opened it, sized to its design
    };

    // The smallest scale the design is shown at; below it the window scrolls. At it the
    // till's design still fits an 800 × 600 screen.
    static constexpr double minimumScale = 0.55;

    DesignSurface(QWidget *window, QSize designSizeTwips, Fit fit);

    // The surface that places w: that of w's window, or nullptr when it has none.
    static DesignSurface *of(const QWidget *w);

    double scale() const { return m_scale; }
    // Where the design's top left corner stands in the window.
    QPoint origin() const { return m_origin; }
    QWidget *window() const { return m_window; }

    // The control's twips rectangle inside its parent, as pixels at the current scale.
    QRect pixelRect(const QWidget *control, const QRect &twips) const;

    // Lays the design out again for the window's present size.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize extentPixelsAtScaleOne() const;
    void placeControls();
    void scaleFonts();
    void fitCaptions();

    QWidget *m_window;
    QSize m_designSizeTwips;
    Fit m_fit;
    double m_scale = 1.0;
    QPoint m_origin;
    bool m_relayingOut = false;
};

// The twips rectangle a control was placed at, or an invalid one.
QRect designRectTwips(const QWidget *control);
void setDesignRectTwips(QWidget *control, const QRect &twips);

// The widths of a grid's columns in twips, kept at the window's scale; a negative width
// leaves its column alone.
void setColumnWidthsInTwips(QTableView *view, const QList<int> &widths);

// Gives the control a smaller font, for itself alone, until its caption fits.
void fitCaption(QWidget *control);

} // namespace zazo
