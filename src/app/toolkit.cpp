/*
 * Places controls given in twips on the screen in pixels and adds keyboard and focus behaviour to
 * them. Sizes go through the screen's resolution and the scale of the DesignSurface around a
 * control, if there is one. The behaviour functions, such as onKeyDown, onFocusLost and
 * acceptOnlyCharacters, only store their settings in the control's single ControlEvents filter,
 * which acts on them as events arrive. The rest places and sizes windows, lets a field show text
 * longer than may be typed, and finds colours and the program's icon.
 */
#include "app/toolkit.h"

#include "data/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <utility>
#include <vector>

namespace zazo {

namespace {

constexpr double twipsPerInch = 1440.0;

// Without a widget the primary screen decides, and without a screen 96 dots per inch.
qreal dpiX(const QWidget *w)
{
    if (w)
        return w->logicalDpiX();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

qreal dpiY(const QWidget *w)
{
    if (w)
        return w->logicalDpiY();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

double scaleXOf(const QWidget *w)
{
    const DesignSurface *surface = w ? DesignSurface::of(w) : nullptr;
    return surface ? surface->scaleX() : 1.0;
}

double scaleYOf(const QWidget *w)
{
    const DesignSurface *surface = w ? DesignSurface::of(w) : nullptr;
    return surface ? surface->scaleY() : 1.0;
}

// All event hooks of one control live in one filter, so that their order does not depend
// on the order in which a window set them up: key-down handlers first, then the character
// filter, then Enter-as-Tab, as the keys reach a control in the windows' own terms.
class ControlEvents : public QObject
{
    Q_OBJECT

public:
    // As a child of the control the filter is deleted with it, and of() can find it again.
    explicit ControlEvents(QWidget *control)
        : QObject(control)
    {
        control->installEventFilter(this);
    }

    // The first call for a control makes its filter, later ones return the same. Only direct
    // children are searched, so the filter of a control nested inside this one is not taken for
    // its own.
    static ControlEvents *of(QWidget *control)
    {
        if (auto *existing =
                control->findChild<ControlEvents *>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        return new ControlEvents(control);
    }

    template <typename Handler> struct Hook
    {
        // Becomes null when the context is deleted; the hook stays in its list but is skipped from
        // then on.
        QPointer<QObject> context;
        Handler handler;
    };

    std::vector<Hook<std::function<bool(int)>>> keyDown;
    std::vector<Hook<std::function<void()>>> focusLost;
    std::vector<Hook<std::function<void()>>> focusGained;
    bool enterActsAsTab = false;
    bool filtersCharacters = false;
    QString allowed;
    std::function<void()> onRefused;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPress(QWidget *control, const QKeyEvent *event);
    void holdFocusWhileInactive();
    void stopHolding();
    static void run(const std::vector<Hook<std::function<void()>>> &hooks);

    bool m_holding = false; // had the focus when its window went inactive
    QMetaObject::Connection m_activation;
};

// The window lost or regained activation, or a popup such as a context menu opened or closed: the
// user has not moved to another control.
bool isActivationChange(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

// Only a key press can be swallowed; focus events are always passed on, so the control still
// handles them itself.
bool ControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    case QEvent::FocusOut:
        if (isActivationChange(static_cast<QFocusEvent *>(event))) {
            holdFocusWhileInactive();
        } else {
            stopHolding();
            run(focusLost);
        }
        break;
    case QEvent::FocusIn:
        // The first focus of a newly shown window is a real got-focus; getting the focus
        // back with the window is not.
        if (m_holding && isActivationChange(static_cast<QFocusEvent *>(event)))
            stopHolding();
        else
            run(focusGained);
        break;
    default:
        break;
    }
    return false;
}

void ControlEvents::holdFocusWhileInactive()
{
    m_holding = true;
    // One connection is enough however often the window goes inactive; a second would run the
    // focus-lost handlers twice.
    if (m_activation)
        return;
    // While the window is inactive the program may give the focus to another control,
    // which Qt does without a focus-out here; that shows once the window is active again.
    m_activation =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // The hold goes on while nothing has the focus, when this control has it, or when it
            // is in another window. Only another control of the same window means that the focus
            // has really left, and the handlers that were put off run now.
            auto *control = static_cast<QWidget *>(parent());
            if (!now || now == control || now->window() != control->window())
                return;
            stopHolding();
            run(focusLost);
        });
}

// Also called when nothing is held; disconnecting an empty connection does nothing.
void ControlEvents::stopHolding()
{
    m_holding = false;
    disconnect(m_activation);
    m_activation = {};
}

// True means the key is used up and the control does not see it.
bool ControlEvents::keyPress(QWidget *control, const QKeyEvent *event)
{
    // The keypad's Enter is turned into Return, so handlers need to compare with one key only.
    const int key = event->key() == Qt::Key_Enter ? int(Qt::Key_Return) : event->key();
    // Copied first: a handler may close the window and with it this filter.
    const auto hooks = keyDown;
    const QPointer<QObject> self(this);
    for (const auto &hook : hooks) {
        if (hook.context && hook.handler(key))
            return true;
        // The handler deleted the control, so neither it nor this filter's members may be touched
        // any more.
        if (!self)
            return true;
    }

    // After the handlers, so one that returns true for Return keeps the focus where it is.
    if (enterActsAsTab && key == Qt::Key_Return) {
        focusNextControl(control);
        return true;
    }

    // Ctrl with a letter types a control character; Ctrl+Alt is AltGr and types a real one.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool withCtrl = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    if (filtersCharacters && !withCtrl) {
        // The keypad's decimal key gives a point on many keyboards; a number box with a
        // decimal comma takes it as the comma, so "2.5" cannot be typed for two and a half.
        if ((modifiers & Qt::KeypadModifier) && allowed.contains(u',') &&
            (event->text() == u"." || event->text() == u",")) {
            // Inserted at the cursor in place of any selection, as typing would; the key itself is
            // then swallowed, or a second character would follow.
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->insert(QStringLiteral(","));
            return true;
        }
        // With "0123456789," allowed, "7" passes and "x" is refused. Backspace, Tab, Esc and other
        // unprintable characters pass, so editing keys keep working.
        for (const QChar c : event->text()) {
            if (c.unicode() <= 26 || !c.isPrint() || allowed.contains(c))
                continue;
            // Called through a copy, since the handler may delete this filter and the stored
            // function with it.
            const auto refused = onRefused;
            if (refused)
                refused();
            return true;
        }
    }
    return false;
}

void ControlEvents::run(const std::vector<Hook<std::function<void()>>> &hooks)
{
    // A handler may set up further hooks or delete the control; run over a copy.
    const auto copy = hooks;
    // The context is checked right before each call, because an earlier handler may have deleted
    // it.
    for (const auto &hook : copy) {
        if (hook.context)
            hook.handler();
    }
}

// The window or MDI subwindow whose tab order a control belongs to.
QWidget *tabScope(QWidget *control)
{
    QWidget *scope = control;
    while (scope->parentWidget() && !scope->isWindow() && scope->windowType() != Qt::SubWindow)
        scope = scope->parentWidget();
    return scope;
}

// The focus chain runs through the whole window, other subwindows included, hence the check
// against the scope. A control with a focus proxy is passed over, as the focus would go to the
// proxy. Visibility is taken relative to the scope, so it also works before the window is shown.
bool takesTabFocus(const QWidget *w, const QWidget *scope)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
           w->isVisibleTo(scope) && w->isEnabled() && scope->isAncestorOf(w);
}

// The proportions follow the size: at 48 pixels the corners have a radius of 8 and the letter is
// 36 high.
QPixmap drawnIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorFromBgr(0x00408000));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Z"));
    return pixmap;
}

} // namespace

// At 96 dots per inch 1500 twips are 1500 * 96 / 1440 = 100 pixels, and 150 on a surface scaled by
// 1.5.
int twipsToPixelsX(int twips, const QWidget *w)
{
    return qRound(twips * dpiX(w) * scaleXOf(w) / twipsPerInch);
}

int twipsToPixelsY(int twips, const QWidget *w)
{
    return qRound(twips * dpiY(w) * scaleYOf(w) / twipsPerInch);
}

// Both directions round, so a trip from twips to pixels and back can differ: at 96 dots per inch
// 20 twips become 1 pixel, which is 15 twips.
int pixelsToTwipsX(int pixels, const QWidget *w)
{
    return qRound(pixels * twipsPerInch / (dpiX(w) * scaleXOf(w)));
}

int pixelsToTwipsY(int pixels, const QWidget *w)
{
    return qRound(pixels * twipsPerInch / (dpiY(w) * scaleYOf(w)));
}

// Inside a design surface the surface works out the rectangle; elsewhere position and size are
// rounded each on their own.
QRect twipsToPixels(const QWidget *control, const QRect &twips)
{
    if (const DesignSurface *surface = DesignSurface::of(control))
        return surface->pixelRect(control, twips);
    return QRect(twipsToPixelsX(twips.left(), control), twipsToPixelsY(twips.top(), control),
                 twipsToPixelsX(twips.width(), control), twipsToPixelsY(twips.height(), control));
}

void placeInTwips(QWidget *w, int left, int top, int width, int height)
{
    const QRect twips(left, top, width, height);
    // The twips are kept with the control, so resizeInTwips can later take its left and top from
    // them without a rounding error.
    setDesignRectTwips(w, twips);
    w->setGeometry(twipsToPixels(w, twips));
}

// A control that was never placed in twips has no stored rectangle: it is only resized and its
// position stays.
void resizeInTwips(QWidget *w, int width, int height)
{
    const QRect twips = designRectTwips(w);
    if (twips.isValid())
        placeInTwips(w, twips.left(), twips.top(), width, height);
    else
        w->resize(twipsToPixelsX(width, w), twipsToPixelsY(height, w));
}

// Tries the right of the box, then the left, below and above, and takes the first place that is
// wholly on the screen and clear of the box. QRect's right() is the last pixel inside, hence the +
// 1: a box 200 wide at 100 ends at 299, and the window starts at 300.
void placeBeside(QWidget *window, const QWidget *box)
{
    const QRect target(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QScreen *screen = box->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(target.topLeft(), QSize());
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    const QList<QRect> places{
        QRect(QPoint(target.right() + 1, target.top()), size),
        QRect(QPoint(target.left() - size.width(), target.top()), size),
        QRect(QPoint(target.left(), target.bottom() + 1), size),
        QRect(QPoint(target.left(), target.top() - size.height()), size),
    };
    for (QRect place : places) {
        // Slid along the box's side to stay on the screen, never onto the box.
        if (place.left() >= target.right() || place.right() <= target.left())
            place.moveTop(qMax(area.top(), qMin(place.top(), area.bottom() + 1 - size.height())));
        else
            place.moveLeft(qMax(area.left(), qMin(place.left(), area.right() + 1 - size.width())));
        if (area.contains(place) && !place.intersects(target)) {
            window->move(place.topLeft());
            return;
        }
    }
    // No side has room: the window goes to the right and is pushed back onto the screen, where it
    // may cover part of the box.
    window->move(places.front().topLeft());
    keepOnScreen(window);
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    QPoint place = window->pos();
    // On a screen from 0 to 1919 a window 400 wide gets at most x = 1920 - 400 = 1520. The left
    // and top edges are applied last, so a window larger than the screen still shows its upper
    // left corner.
    place.setX(qMax(area.left(), qMin(place.x(), area.right() + 1 - size.width())));
    place.setY(qMax(area.top(), qMin(place.y(), area.bottom() + 1 - size.height())));
    window->move(place);
}

// The dialog must already have its layout. The minimum size is set too, so the user cannot shrink
// the dialog below its contents.
void sizeToContents(QWidget *dialog, int characters)
{
    // The most a window manager's frame takes on a side.
    constexpr int frameAllowance = 8;
    QLayout *layout = dialog->layout();
    layout->activate();
    // Within the screen, frame and all, as far as the layout can go.
    const QScreen *screen = dialog->screen();
    const int room = screen ? screen->availableGeometry().width() - 2 * frameAllowance : INT_MAX;
    // The larger of the layout's wish and the asked characters, cut to the screen but not below
    // the layout's minimum. With a wish of 300, 60 characters of 7 pixels and a screen 1920 wide,
    // the width is 420, well within the room of 1904.
    const int width = qMax(layout->minimumSize().width(),
                           qMin(room, qMax(layout->sizeHint().width(),
                                           dialog->fontMetrics().averageCharWidth() * characters)));
    // Wrapped text needs more height the narrower it is, so the height is asked for the width just
    // chosen.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->sizeHint().height();
    dialog->setMinimumSize(width, height);
    dialog->resize(width, height);
}

// Copies the present active colours into the disabled state; a palette set on the control later is
// not followed, so call this after its colours are set.
void keepReadableWhenDisabled(QWidget *control)
{
    QPalette palette = control->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::Base, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    control->setPalette(palette);
}

void focusNextControl(QWidget *from)
{
    QWidget *scope = tabScope(from);
    // The chain is a ring, so the walk ends back at the start; with no other control to take it,
    // the focus stays. The Tab reason makes a line edit select its text, as a real Tab does.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (takesTabFocus(w, scope)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void enterActsAsTab(QWidget *field)
{
    ControlEvents::of(field)->enterActsAsTab = true;
}

// Handlers add up and run in the order they were added, each as long as its context lives.
void onFocusLost(QWidget *field, QObject *context, std::function<void()> handler)
{
    ControlEvents::of(field)->focusLost.push_back({context, std::move(handler)});
}

void onFocusGained(QWidget *field, QObject *context, std::function<void()> handler)
{
    ControlEvents::of(field)->focusGained.push_back({context, std::move(handler)});
}

// Unlike the handlers, a second call replaces the allowed characters and the refusal handler of
// the first.
void acceptOnlyCharacters(QLineEdit *field, const QString &allowed, std::function<void()> onRefused)
{
    ControlEvents *events = ControlEvents::of(field);
    events->filtersCharacters = true;
    events->allowed = allowed;
    events->onRefused = std::move(onRefused);
}

namespace {
const char typedLimitProperty[] = "zazoTypedLimit";
}

// The limit is kept as a property besides the field's maximum length, because showWhole may raise
// the latter. The connection brings it back as soon as the text fits: with a limit of 10, a shown
// text of 14 raises it to 14, and shortening the text to 10 restores 10.
void limitTyping(QLineEdit *field, int limit)
{
    field->setMaxLength(limit);
    field->setProperty(typedLimitProperty, limit);
    QObject::connect(field, &QLineEdit::textChanged, field, [field, limit](const QString &text) {
        if (text.size() <= limit)
            field->setMaxLength(limit);
    });
}

void showWhole(QLineEdit *field, const QString &text)
{
    const QVariant limit = field->property(typedLimitProperty);
    // Taken from the property where there is one, as the maximum may still be raised from an
    // earlier long text.
    const int typed = limit.isValid() ? limit.toInt() : field->maxLength();
    // Must come before setText, which would cut the text to the old maximum.
    field->setMaxLength(std::max(typed, static_cast<int>(text.size())));
    field->setText(text);
}

// A handler that returns true uses up the key: later handlers, the character filter and
// Enter-as-Tab do not see it.
void onKeyDown(QWidget *field, QObject *context, std::function<bool(int key)> handler)
{
    ControlEvents::of(field)->keyDown.push_back({context, std::move(handler)});
}

QWidget *findControl(QWidget *window, const QString &name)
{
    return window->findChild<QWidget *>(name);
}

QList<QWidget *> controlsByName(QWidget *window)
{
    QList<QWidget *> named;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->objectName().isEmpty())
            named.append(w);
    }
    return named;
}

// Red is in the lowest byte: 0x00408000 gives red 0, green 128 and blue 64.
QColor colorFromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// An invalid colour puts back the application's own button colour.
void setBackColor(QAbstractButton *button, const QColor &color)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color.isValid()
                                           ? color
                                           : QApplication::palette(button).color(QPalette::Button));
    button->setPalette(palette);
}

// A relative path is taken from the program's folder, whatever the current folder is; a full path
// comes back as it is.
QString inProgramFolder(const QString &path)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

QIcon programIcon()
{
    const QString file = AppSettings::iconFile();
    if (!file.isEmpty()) {
        const QString path = inProgramFolder(file);
        // QIcon does not report a file it cannot read, so that is tested first and the next icon
        // is used instead.
        if (QFileInfo(path).isFile() && QImageReader(path).canRead())
            return QIcon(path);
    }
    // The package's icon needs Qt's SVG support (libqt6svg6); without it the program
    // draws a plain one.
    const QString packageIcon = QStringLiteral(":/zazo.svg");
    if (QImageReader(packageIcon).canRead())
        return QIcon(packageIcon);
    QIcon drawn;
    // Drawn at each usual size, so that the letter stays sharp instead of being scaled.
    for (const int size : {16, 24, 32, 48, 64})
        drawn.addPixmap(drawnIcon(size));
    return drawn;
}

} // namespace zazo

#include "toolkit.moc"
