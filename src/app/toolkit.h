#pragma once

#include "app/designsurface.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractButton;
class QIcon;
class QLineEdit;
class QObject;
class QWidget;

namespace zazo {

// Window and control geometry is written in twips (1/1440 inch) and mapped through the
// logical DPI of the widget's screen (the primary screen when there is no widget), so at
// 96 dpi fifteen twips make one pixel, and through the scale of the widget's window
// (DesignSurface), so that the design fills the window it is shown in.
int twipsToPixelsX(int twips, const QWidget *w = nullptr);
int twipsToPixelsY(int twips, const QWidget *w = nullptr);
int pixelsToTwipsX(int pixels, const QWidget *w = nullptr);
int pixelsToTwipsY(int pixels, const QWidget *w = nullptr);
// The control keeps its twips rectangle: its window places it again whenever its scale
// changes. A control directly on a window stands in from the window's corner by the
// margin that centres the design.
void placeInTwips(QWidget *w, int left, int top, int width, int height);
void resizeInTwips(QWidget *w, int width, int height);
// Where a control placed at this twips rectangle stands in its parent, in pixels.
QRect twipsToPixels(const QWidget *control, const QRect &twips);

// A small window opened for a box (a keypad) stands beside the box, right of it when there
// is room on the screen, else left of it, else below or above it, and always inside the
// screen.
void placeBeside(QWidget *window, const QWidget *box);
// A window moved back inside the screen it is on, wholly when it fits.
void keepOnScreen(QWidget *window);

// A dialog built with a layout opens at the size its contents need: wide enough for a line
// of about `characters` characters of its font (its notes wrap at that width), and as tall
// as its layout asks for at that width; it never gets smaller than that.
void sizeToContents(QWidget *dialog, int characters);

// A box or label the cashier reads but does not type into: disabled, yet drawn in the
// normal text colours rather than greyed, so that a price or a change reads at a glance.
void keepReadableWhenDisabled(QWidget *control);

// Moves the focus to the next control of the tab order inside the same window, skipping
// hidden and disabled ones, as a Tab keystroke would; the control left behind sees its
// focus-out.
void focusNextControl(QWidget *from);

// Enter or Return in the field is dropped and the focus moves on as with Tab.
void enterActsAsTab(QWidget *field);

// Lost-focus and got-focus of a control, whether the user or the program moved the focus.
// A window losing and regaining activation (a message box coming up, a switch to another
// program, a popup) is no focus move between controls and raises neither; otherwise a
// lost-focus handler that shows a message would run again as its own box appears. When the
// focus went elsewhere in the window meanwhile, lost-focus runs as the window comes back.
// The handler runs only while context lives.
void onFocusLost(QWidget *field, QObject *context, std::function<void()> handler);
void onFocusGained(QWidget *field, QObject *context, std::function<void()> handler);

// A typed character that is not in allowed is dropped and onRefused runs (callers beep and
// show their message). Control characters with codes up to 26 (Backspace, Enter, Ctrl+C,
// Ctrl+V, ...) pass, and so do keys that type no printable character (Delete, Escape).
// The keypad's decimal key types the decimal comma where allowed has one.
void acceptOnlyCharacters(QLineEdit *field, const QString &allowed,
                          std::function<void()> onRefused);

// Length limits apply to what is typed, never to what is loaded: limitTyping sets the
// box's limit, and showWhole shows a stored value longer than it (an imported catalogue
// can hold such codes and names) whole, so the routines go on with the stored value.
// The limit is back as soon as the text is within it again (cleared, typed over).
void limitTyping(QLineEdit *field, int limit);
void showWhole(QLineEdit *field, const QString &text);

// Key-down of a control with the Qt key code; the keypad Enter arrives as Qt::Key_Return.
// A handler returning true swallows the key. Key-down handlers run before the character
// filter and Enter-as-Tab of the same control, whatever the order they were set up in.
void onKeyDown(QWidget *field, QObject *context, std::function<bool(int key)> handler);

// The controls of a window by their objectName: every widget below the window that has a
// name, in the order of the object tree.
QWidget *findControl(QWidget *window, const QString &name);
QList<QWidget *> controlsByName(QWidget *window);

// Colours are written in the classic 0x00BBGGRR form, as in &H00C0FFC0&.
QColor colorFromBgr(quint32 bgr);

// The back colour of a button drawn in its graphical style; an invalid colour gives the
// button back the system's button face.
void setBackColor(QAbstractButton *button, const QColor &color);

// A path as the settings give it, taken relative to the program's folder.
QString inProgramFolder(const QString &path);

// The icon of the main window, of every working window and of the About box: the file
// named in the settings when it exists, else the package's icon (zazo.svg).
QIcon programIcon();

} // namespace zazo
