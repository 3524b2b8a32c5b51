#include "app/designsurface.h"

#include "app/captionbutton.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTableWidget>
#include <QVariant>

#include <utility>

namespace zazo {

namespace {

constexpr double twipsPerInch = 1440.0;
constexpr char surfaceProperty[] = "zazoDesignSurface";
constexpr char rectProperty[] = "zazoDesignTwips";
// The font a control was given by its window, before scaling.
constexpr char designFontProperty[] = "zazoDesignFont";
// The scaled font, and the keys of the fonts this surface gave the control; any other
// font was set by the window since and is its new design font.
constexpr char baseFontProperty[] = "zazoBaseFont";
constexpr char appliedFontsProperty[] = "zazoAppliedFonts";
constexpr char columnsProperty[] = "zazoColumnTwips";

// Each step takes a tenth of the size off; a caption that fits nowhere stops at the floor.
constexpr double shrinkStep = 0.9;
constexpr double smallestPoints = 2.0;

QFont resized(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else
        font.setPointSizeF(qMax(1.0, font.pointSizeF() * factor));
    return font;
}

double pointsOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
}

// The controls of a window, parents before their children, leaving out other windows
// (dialogs owned by this one) and what is inside them.
void collectControls(const QWidget *parent, QList<QWidget *> &controls)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow())
            continue;
        controls.append(w);
        collectControls(w, controls);
    }
}

bool isCaptioned(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QHeaderView *>(w) ||
           qobject_cast<const QTableWidget *>(w);
}

bool fitsIn(const QRect &area, const QFontMetrics &metrics, int flags, const QString &text)
{
    if (text.isEmpty())
        return true;
    const QRect needed = metrics.boundingRect(area, flags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

bool buttonFits(const QAbstractButton *button, const QFont &font)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.fontMetrics = QFontMetrics(font);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    const QRect area = button->style()->subElementRect(contents, &option, button);
    int flags = Qt::TextShowMnemonic | Qt::AlignCenter;
    if (qobject_cast<const CaptionButton *>(button))
        flags |= Qt::TextWordWrap;
    return fitsIn(area, QFontMetrics(font), flags, button->text());
}

bool labelFits(const QLabel *label, const QFont &font)
{
    if (label->textFormat() == Qt::RichText)
        return true;
    int flags = int(label->alignment()) | Qt::TextShowMnemonic;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    const int margin = label->margin() + qMax(0, label->indent());
    return fitsIn(label->contentsRect().adjusted(margin, margin, -margin, -margin),
                  QFontMetrics(font), flags, label->text());
}

bool groupBoxFits(const QGroupBox *box, const QFont &font)
{
    // The title sits between the frame's corners, a few pixels in from each side.
    const int room = box->width() - 4 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) -
                     box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    return box->title().isEmpty() || QFontMetrics(font).horizontalAdvance(box->title()) <= room;
}

bool headerFits(const QHeaderView *header, const QFont &font)
{
    if (!header->model() || header->isHidden())
        return true;
    const QFontMetrics metrics(font);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = header->model()->headerData(section, header->orientation()).toString();
        if (header->orientation() == Qt::Horizontal &&
            metrics.horizontalAdvance(text) + margins > header->sectionSize(section))
            return false;
    }
    return true;
}

bool captionFits(const QWidget *control, const QFont &font)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return buttonFits(button, font);
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return labelFits(label, font);
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return groupBoxFits(box, font);
    if (const auto *header = qobject_cast<const QHeaderView *>(control))
        return headerFits(header, font);
    return true;
}

QStringList appliedFonts(const QWidget *w)
{
    return w->property(appliedFontsProperty).toStringList();
}

// The font the surface gives the control before any fitting: its own scaled font, or the
// one it takes from its parent.
QFont baseFont(const QWidget *control)
{
    const QVariant base = control->property(baseFontProperty);
    if (base.isValid())
        return base.value<QFont>();
    return control->parentWidget() ? control->parentWidget()->font() : control->font();
}

// A control that takes its font from its parent is given that font as its own design, so
// that what the fitting changes stays the control's alone.
void holdFont(QWidget *control, const QFont &base, double scale)
{
    if (control->property(designFontProperty).isValid())
        return;
    control->setProperty(designFontProperty, resized(base, 1.0 / scale));
    control->setProperty(baseFontProperty, base);
}

void setFittedFont(QWidget *control, const QFont &font)
{
    control->setFont(font);
    control->setProperty(appliedFontsProperty,
                         QStringList{baseFont(control).key(), control->font().key()});
}

double scaleOfParent(const QWidget *control)
{
    const DesignSurface *surface = DesignSurface::of(control);
    return surface ? surface->scale() : 1.0;
}

// Heading cells of a grid that draws its headings in its first row: they carry their own
// font (bold) and keep to their column's width, less the grid line and the style's text
// margin, which an item view takes once for the cell and once more for its text.
void fitHeadingCells(QTableWidget *grid)
{
    const int margins =
        1 + 4 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int column = 0; column < grid->columnCount(); ++column) {
        QTableWidgetItem *cell = grid->item(0, column);
        if (!cell || !cell->data(Qt::FontRole).isValid())
            continue;
        const QFont own = cell->font();
        QFont font = grid->font();
        font.setBold(own.bold());
        font.setItalic(own.italic());
        const int room = grid->columnWidth(column) - margins;
        while (QFontMetrics(font).horizontalAdvance(cell->text()) > room &&
               pointsOf(font) > smallestPoints)
            font = resized(font, shrinkStep);
        if (font.key() != own.key())
            cell->setFont(font);
    }
}

} // namespace

DesignSurface::DesignSurface(QWidget *window, QSize designSizeTwips, Fit fit)
    : QObject(window)
    , m_window(window)
    , m_designSizeTwips(designSizeTwips)
    , m_fit(fit)
{
    window->setProperty(surfaceProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    if (fit == Fit::Owner && window->parentWidget())
        m_scale = scaleOfParent(window->parentWidget());
    const QSize design = extentPixelsAtScaleOne();
    window->resize(qRound(design.width() * m_scale), qRound(design.height() * m_scale));
    window->installEventFilter(this);
}

DesignSurface *DesignSurface::of(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QVariant surface = p->property(surfaceProperty);
        if (surface.isValid())
            return qobject_cast<DesignSurface *>(surface.value<QObject *>());
        if (p->isWindow())
            break;
    }
    return nullptr;
}

QRect DesignSurface::pixelRect(const QWidget *control, const QRect &twips) const
{
    const double perTwipX = control->logicalDpiX() * m_scale / twipsPerInch;
    const double perTwipY = control->logicalDpiY() * m_scale / twipsPerInch;
    QRect pixels(qRound(twips.left() * perTwipX), qRound(twips.top() * perTwipY),
                 qRound(twips.width() * perTwipX), qRound(twips.height() * perTwipY));
    if (control->parentWidget() == m_window)
        pixels.translate(m_origin);
    return pixels;
}

// The design size, widened to take in every control placed beyond it.
QSize DesignSurface::extentPixelsAtScaleOne() const
{
    QRect extent(QPoint(0, 0), m_designSizeTwips);
    for (QObject *child : m_window->children()) {
        const auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow()) {
            const QRect twips = designRectTwips(w);
            if (twips.isValid())
                extent = extent.united(QRect(QPoint(0, 0), twips.bottomRight()));
        }
    }
    return QSize(qRound((extent.right() + 1) * m_window->logicalDpiX() / twipsPerInch),
                 qRound((extent.bottom() + 1) * m_window->logicalDpiY() / twipsPerInch));
}

void DesignSurface::relayout()
{
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    const QSize extent = extentPixelsAtScaleOne();
    if (m_fit == Fit::Window && !extent.isEmpty()) {
        const QSize smallest(qRound(extent.width() * minimumScale),
                             qRound(extent.height() * minimumScale));
        if (m_window->minimumSize() != smallest) {
            m_window->setMinimumSize(smallest);
            // The frame of a working window keeps it whole too, so that the main window's
            // client area scrolls over it, maximised or not.
            if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
                frame->setMinimumSize(frame->minimumSizeHint());
        }
        const QSize area = m_window->size();
        m_scale = qMax(minimumScale, qMin(double(area.width()) / extent.width(),
                                          double(area.height()) / extent.height()));
        m_origin = QPoint(qMax(0, qRound((area.width() - extent.width() * m_scale) / 2)),
                          qMax(0, qRound((area.height() - extent.height() * m_scale) / 2)));
    } else if (m_fit == Fit::Owner && m_window->parentWidget()) {
        m_scale = scaleOfParent(m_window->parentWidget());
        m_window->resize(qRound(extent.width() * m_scale), qRound(extent.height() * m_scale));
    }
    placeControls();
    scaleFonts();
    fitCaptions();
    m_relayingOut = false;
}

void DesignSurface::placeControls()
{
    QList<QWidget *> controls;
    collectControls(m_window, controls);
    for (QWidget *control : std::as_const(controls)) {
        const QRect twips = designRectTwips(control);
        if (twips.isValid())
            control->setGeometry(pixelRect(control, twips));
        if (auto *view = qobject_cast<QTableView *>(control)) {
            const QVariantList columns = view->property(columnsProperty).toList();
            for (int column = 0; column < columns.size(); ++column) {
                const int width = columns[column].toInt();
                if (width >= 0)
                    view->setColumnWidth(
                        column, qRound(width * view->logicalDpiX() * m_scale / twipsPerInch));
            }
        }
    }
}

void DesignSurface::scaleFonts()
{
    QList<QWidget *> controls{m_window};
    collectControls(m_window, controls);
    QList<QWidget *> own;
    // First every design font is read, while none has changed yet: a control that takes
    // part of its font from its parent must not read the parent's scaled size as design.
    for (QWidget *w : std::as_const(controls)) {
        if (w != m_window && !w->testAttribute(Qt::WA_SetFont))
            continue;
        own.append(w);
        if (!w->property(designFontProperty).isValid() ||
            !appliedFonts(w).contains(w->font().key()))
            w->setProperty(designFontProperty, w->font());
    }
    for (QWidget *w : std::as_const(own)) {
        w->setFont(resized(w->property(designFontProperty).value<QFont>(), m_scale));
        w->setProperty(baseFontProperty, w->font());
        w->setProperty(appliedFontsProperty, QStringList{w->font().key()});
    }
    // The rows of a grid are as tall as its text.
    for (QWidget *w : std::as_const(controls)) {
        if (auto *view = qobject_cast<QTableView *>(w)) {
            const int rowHeight = QFontMetrics(view->font()).height() + 6;
            view->verticalHeader()->setMinimumSectionSize(qMin(rowHeight, 8));
            view->verticalHeader()->setDefaultSectionSize(rowHeight);
        }
    }
}

void DesignSurface::fitCaptions()
{
    QList<QWidget *> controls;
    collectControls(m_window, controls);
    for (QWidget *control : std::as_const(controls)) {
        if (!isCaptioned(control))
            continue;
        // Captions set later (the board's articles, a category's name) fit as they show.
        if (auto *grid = qobject_cast<QTableWidget *>(control))
            grid->viewport()->installEventFilter(this);
        else
            control->installEventFilter(this);
        fitCaption(control);
    }
}

bool DesignSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            relayout();
    } else if (event->type() == QEvent::Paint && !m_relayingOut) {
        auto *control = static_cast<QWidget *>(watched);
        auto *grid = qobject_cast<QTableWidget *>(control->parentWidget());
        fitCaption(grid && grid->viewport() == control ? grid : control);
    }
    return false;
}

QRect designRectTwips(const QWidget *control)
{
    return control->property(rectProperty).toRect();
}

void setDesignRectTwips(QWidget *control, const QRect &twips)
{
    control->setProperty(rectProperty, twips);
}

void setColumnWidthsInTwips(QTableView *view, const QList<int> &widths)
{
    QVariantList columns;
    for (const int width : widths)
        columns.append(width);
    view->setProperty(columnsProperty, columns);
    const double scale = scaleOfParent(view);
    for (int column = 0; column < widths.size(); ++column) {
        if (widths[column] >= 0)
            view->setColumnWidth(
                column, qRound(widths[column] * view->logicalDpiX() * scale / twipsPerInch));
    }
}

void fitCaption(QWidget *control)
{
    if (auto *grid = qobject_cast<QTableWidget *>(control)) {
        fitHeadingCells(grid);
        return;
    }
    const QFont base = baseFont(control);
    QFont font = base;
    while (!captionFits(control, font) && pointsOf(font) > smallestPoints)
        font = resized(font, shrinkStep);
    if (font.key() == control->font().key())
        return;
    const double scale = scaleOfParent(control);
    holdFont(control, base, scale);
    if (qobject_cast<QGroupBox *>(control)) {
        // The title alone gets the smaller font; what the frame holds keeps its own.
        for (QObject *child : control->children()) {
            auto *inside = qobject_cast<QWidget *>(child);
            if (inside && !inside->isWindow() && !inside->testAttribute(Qt::WA_SetFont)) {
                holdFont(inside, base, scale);
                setFittedFont(inside, base);
            }
        }
    }
    setFittedFont(control, font);
}

} // namespace zazo
