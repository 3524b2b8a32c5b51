#include "app/designsurface.h"

#include "app/captionbutton.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTableWidget>
#include <QVariant>

#include <functional>
#include <optional>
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

// Each step takes a tenth of the size off, down to the readable floor.
constexpr double shrinkStep = 0.9;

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

// The font made large enough to read, when it is not.
QFont readable(QFont font)
{
    if (isReadable(font))
        return font;
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 0.75);
    font.setPointSizeF(qMax(font.pointSizeF(), smallestReadablePoints));
    while (!isReadable(font))
        font.setPointSizeF(font.pointSizeF() + 0.25);
    return font;
}

// The floor holds from a 1024 × 768 screen up. A smaller screen scrolls its windows at their
// smallest scale, and there a caption that fits nowhere still shrinks until it shows whole.
bool keepsReadable(const QWidget *w)
{
    const QScreen *screen = w->screen();
    return !screen || (screen->size().width() >= 1024 && screen->size().height() >= 768);
}

// One shrinking step, or nothing when it would go below the floor.
std::optional<QFont> smaller(const QFont &font, bool floored);

// The largest font from start down to the floor at which the caption fits. At the floor
// the narrow cut of the stand-in face is tried too: its capitals are as tall. The
// floor's font when nothing fits.
QFont fittingFont(const QFont &start, bool floored, const std::function<bool(const QFont &)> &fits)
{
    const auto shrunk = [&](QFont font) {
        while (!fits(font)) {
            const std::optional<QFont> next = smaller(font, floored);
            if (!next)
                break;
            font = *next;
        }
        return font;
    };
    const QFont font = shrunk(start);
    const QString narrowFace = QStringLiteral("Liberation Sans Narrow");
    if (fits(font) || !floored || !QFontDatabase::hasFamily(narrowFace))
        return font;
    QFont narrow = start;
    narrow.setFamilies({narrowFace});
    narrow = shrunk(narrow);
    return fits(narrow) ? narrow : font;
}

std::optional<QFont> smaller(const QFont &font, bool floored)
{
    constexpr double smallestPoints = 2.0;
    const QFont next = resized(font, shrinkStep);
    if (!floored)
        return pointsOf(font) > smallestPoints ? std::optional<QFont>(next) : std::nullopt;
    if (isReadable(next))
        return next;
    const QFont floor = readable(next);
    if (floor.key() != font.key() && pointsOf(floor) < pointsOf(font))
        return floor;
    return std::nullopt;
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

double scaleAcross(const QWidget *control)
{
    const DesignSurface *surface = DesignSurface::of(control);
    return surface ? surface->scaleX() : 1.0;
}

// Heading cells of a grid that draws its headings in its first row: they carry their own
// font (bold) and keep to their column's width, less the grid line and the style's text
// margin, which an item view takes once for the cell and once more for its text.
// A heading that does not fit at the readable floor gets room from the column with the most
// to spare, as a wider column.
void fitHeadingCells(QTableWidget *grid)
{
    const int margins =
        1 + 4 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    QList<int> needed(grid->columnCount(), 0);
    for (int column = 0; column < grid->columnCount(); ++column) {
        QTableWidgetItem *cell = grid->item(0, column);
        if (!cell || !cell->data(Qt::FontRole).isValid())
            continue;
        const QFont own = cell->font();
        QFont font = grid->font();
        font.setBold(own.bold());
        font.setItalic(own.italic());
        const int room = grid->columnWidth(column) - margins;
        const auto width = [&cell](const QFont &f) {
            return QFontMetrics(f).horizontalAdvance(cell->text());
        };
        font = fittingFont(font, keepsReadable(grid),
                           [&](const QFont &f) { return width(f) <= room; });
        needed[column] = width(font) + margins;
        if (font.key() != own.key())
            cell->setFont(font);
    }
    for (int column = 0; column < grid->columnCount(); ++column) {
        const int missing = needed[column] - grid->columnWidth(column);
        if (missing <= 0)
            continue;
        int widest = -1;
        for (int other = 0; other < grid->columnCount(); ++other) {
            const int spare = grid->columnWidth(other) - needed[other];
            if (other != column && spare >= missing &&
                (widest < 0 || spare > grid->columnWidth(widest) - needed[widest]))
                widest = other;
        }
        if (widest < 0)
            continue;
        grid->setColumnWidth(widest, grid->columnWidth(widest) - missing);
        grid->setColumnWidth(column, needed[column]);
    }
}

// The designs name Windows faces. Where they are missing, the stand-in the system picks
// (DejaVu Sans) is a good deal wider than they are, and the captions would not fit their
// controls at a readable size; Liberation Sans has Arial's widths.
void standInForWindowsFaces()
{
    static const bool done = [] {
        for (const QString &face : {QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")}) {
            if (!QFontDatabase::hasFamily(face))
                QFont::insertSubstitution(face, QStringLiteral("Liberation Sans"));
        }
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

DesignSurface::DesignSurface(QWidget *window, QSize designSizeTwips, Fit fit)
    : QObject(window)
    , m_window(window)
    , m_designSizeTwips(designSizeTwips)
    , m_fit(fit)
{
    standInForWindowsFaces();
    window->setProperty(surfaceProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    if (fit != Fit::Window && window->parentWidget())
        setScale(ownerScale(), ownerScale());
    m_content = contentTwips();
    const QSize content = contentPixelsAtScaleOne();
    window->resize(qRound(content.width() * m_scaleX), qRound(content.height() * m_scaleY));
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
    const double perTwipX = control->logicalDpiX() * m_scaleX / twipsPerInch;
    const double perTwipY = control->logicalDpiY() * m_scaleY / twipsPerInch;
    const bool onWindow = control->parentWidget() == m_window;
    const QRect shown = onWindow ? twips.translated(-m_content.topLeft()) : twips;
    QRect pixels(qRound(shown.left() * perTwipX), qRound(shown.top() * perTwipY),
                 qRound(shown.width() * perTwipX), qRound(shown.height() * perTwipY));
    if (onWindow)
        pixels.translate(m_origin);
    return pixels;
}

// The bounding box of the controls placed on the window, with a small margin as far as the
// design reaches; the whole design when it has none. A control hidden now counts too: it
// may show later (the closing's confirmation, a category), and must then be inside.
QRect DesignSurface::contentTwips() const
{
    constexpr int margin = 60;
    QRect content;
    for (QObject *child : m_window->children()) {
        const auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow()) {
            const QRect twips = designRectTwips(w);
            if (twips.isValid())
                content = content.united(twips);
        }
    }
    if (content.isEmpty())
        return QRect(QPoint(0, 0), m_designSizeTwips);
    const QRect reach = content.united(QRect(QPoint(0, 0), m_designSizeTwips));
    return content.adjusted(-margin, -margin, margin, margin).intersected(reach);
}

QSize DesignSurface::contentPixelsAtScaleOne() const
{
    return QSize(qRound(m_content.width() * m_window->logicalDpiX() / twipsPerInch),
                 qRound(m_content.height() * m_window->logicalDpiY() / twipsPerInch));
}

double DesignSurface::ownerScale() const
{
    const double owner = scaleOfParent(m_window->parentWidget());
    return m_fit == Fit::OwnerOrLarger ? qMax(1.0, owner) : owner;
}

void DesignSurface::setScale(double across, double down)
{
    m_scaleX = across;
    m_scaleY = down;
    m_scale = qMin(across, down);
}

void DesignSurface::relayout()
{
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    m_content = contentTwips();
    const QSize content = contentPixelsAtScaleOne();
    if (m_fit == Fit::Window && !content.isEmpty()) {
        const QSize smallest(qRound(content.width() * minimumScale),
                             qRound(content.height() * minimumScale));
        if (m_window->minimumSize() != smallest) {
            m_window->setMinimumSize(smallest);
            // The frame of a working window keeps it whole too, so that the main window's
            // client area scrolls over it, maximised or not.
            if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
                frame->setMinimumSize(frame->minimumSizeHint());
        }
        // Controls drawn half again as tall as wide still read well; beyond that the
        // design keeps its proportions and the rest is margin.
        constexpr double widestStretch = 1.5;
        const QSize area = m_window->size();
        const double across = qMax(minimumScale, double(area.width()) / content.width());
        const double down = qMax(minimumScale, double(area.height()) / content.height());
        setScale(qMin(across, down * widestStretch), qMin(down, across * widestStretch));
        m_origin = QPoint(qMax(0, qRound((area.width() - content.width() * m_scaleX) / 2)),
                          qMax(0, qRound((area.height() - content.height() * m_scaleY) / 2)));
    } else if (m_fit != Fit::Window && m_window->parentWidget()) {
        setScale(ownerScale(), ownerScale());
        m_window->resize(qRound(content.width() * m_scaleX), qRound(content.height() * m_scaleY));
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
                        column, qRound(width * view->logicalDpiX() * m_scaleX / twipsPerInch));
            }
        }
    }
}

void DesignSurface::scaleFonts()
{
    QList<QWidget *> controls{m_window};
    collectControls(m_window, controls);
    QList<QWidget *> own;
    const bool floored = keepsReadable(m_window);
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
        const QFont scaled = resized(w->property(designFontProperty).value<QFont>(), m_scale);
        w->setFont(floored ? readable(scaled) : scaled);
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

bool isReadable(const QFont &font)
{
    return pointsOf(font) >= smallestReadablePoints - 0.01 &&
           QFontMetricsF(font).capHeight() >= smallestCapHeightPixels - 0.01;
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
    const double scale = scaleAcross(view);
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
    const QFont font = fittingFont(base, keepsReadable(control),
                                   [control](const QFont &f) { return captionFits(control, f); });
    // A label that still does not fit at the floor goes on more lines when it has the room.
    auto *label = qobject_cast<QLabel *>(control);
    if (label && !label->wordWrap() && !captionFits(control, font)) {
        label->setWordWrap(true);
        if (!captionFits(control, font))
            label->setWordWrap(false);
    }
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
