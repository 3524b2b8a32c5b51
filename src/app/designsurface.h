#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;
class QTableView;
class QWidget;

namespace zazo {

// Every window is drawn in twips at one design size. Its design surface maps that design
// onto the window as it is now: the bounding box of its controls (not the empty bands a
// design leaves around them) fills the window, each control's twips rectangle and
// the grid column widths following the window's scale across and its scale down, which
// stay within half again of each other; what is left over stays as an even margin. Fonts
// follow the smaller of the two, never below the readable floor from a 1024 × 768 screen
// up. A caption that is longer than its control at the scaled font gets a smaller font
// for that control alone, down to the floor; a label that still does not fit wraps when
// it has the height, a grid heading takes room from the column with the most to spare.
// Below a readable scale the design stops shrinking and the window asks for the room it
// needs, which its frame scrolls.
class DesignSurface : public QObject
{
    Q_OBJECT

public:
    enum class Fit {
        Window,        // the design fills the window, whatever its size
        Owner,         // a dialog at the scale of the window that opened it, sized to its design
        OwnerOrLarger, // the same, never smaller than its design size
    };

    // The smallest scale the design is shown at; below it the window scrolls. At it the
    // till's design still fits an 800 × 600 screen.
    static constexpr double minimumScale = 0.55;

    DesignSurface(QWidget *window, QSize designSizeTwips, Fit fit);

    // The surface that places w: that of w's window, or nullptr when it has none.
    static DesignSurface *of(const QWidget *w);

    // The scale of the fonts; the controls' widths and heights follow scaleX and scaleY.
    double scale() const { return m_scale; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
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
    QRect contentTwips() const;
    QSize contentPixelsAtScaleOne() const;
    double ownerScale() const;
    void setScale(double across, double down);
    void placeControls();
    void scaleFonts();
    void fitCaptions();

    QWidget *m_window;
    QSize m_designSizeTwips;
    Fit m_fit;
    double m_scale = 1.0;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    // The twips rectangle that the window shows: its controls' bounding box.
    QRect m_content;
    QPoint m_origin;
    bool m_relayingOut = false;
};

// The smallest text the windows show: capitals at least seven pixels high as drawn, and no
// less than eight points, below which the accent of a capital Ć or Š is lost.
inline constexpr double smallestCapHeightPixels = 7.0;
inline constexpr double smallestReadablePoints = 8.0;
bool isReadable(const QFont &font);

// The twips rectangle a control was placed at, or an invalid one.
QRect designRectTwips(const QWidget *control);
void setDesignRectTwips(QWidget *control, const QRect &twips);

// The widths of a grid's columns in twips, kept at the window's scale; a negative width
// leaves its column alone.
void setColumnWidthsInTwips(QTableView *view, const QList<int> &widths);

// Gives the control a smaller font, for itself alone, until its caption fits.
void fitCaption(QWidget *control);

} // namespace zazo
