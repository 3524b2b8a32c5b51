/*
 * Builds the article lookup window and keeps its list in step with the two filters. Typing into a
 * filter, or coming back to it, calls fill(), which queries by that filter alone and remembers
 * what it showed. A click on a row ends in pickRow(), which the derived dialog supplies.
 * passFocusThrough() stands apart from the class, for a pick that has to make the calling window
 * react as if a field had been left.
 */
#include "catalogue/lookupdialog.h"

#include "app/toolkit.h"
#include "data/connection.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace zazo {

namespace {

QLabel *filterCaption(QWidget *parent, const QString &name, const QString &caption, int left)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    label->setFont(font);
    placeInTwips(label, left, 2400, 1935, 255);
    return label;
}

QLineEdit *filterField(QWidget *parent, const QString &name, int left)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    edit->setFont(font);
    placeInTwips(edit, left, 2700, 1935, 315);
    return edit;
}

} // namespace

void passFocusThrough(QWidget *through, QWidget *to)
{
    // Qt delivers focus events only in the active window. Without this call the first setFocus()
    // would merely note the field for later, and leaving it would raise no lost-focus.
    QApplication::setActiveWindow(through->window());
    through->setFocus(Qt::OtherFocusReason);
    to->setFocus(Qt::OtherFocusReason);
}

LookupDialog::LookupDialog(const QString &name, const QString &caption, QSize sizeTwips,
                           QWidget *parent)
    : QDialog(parent)
    , m_db(prepareConnection())
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    // However small the till is drawn, the list shows at its design size at least.
    new DesignSurface(this, sizeTwips, DesignSurface::Fit::OwnerOrLarger);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("MSHFlexGrid2"));
    m_grid->setModel(&m_articles);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setFocusPolicy(Qt::ClickFocus);
    placeInTwips(m_grid, 0, 0, 4215, 2295);
    // The name takes what the code leaves, so the list never scrolls sideways.
    setColumnWidthsInTwips(m_grid, {1400, -1});
    m_grid->horizontalHeader()->setStretchLastSection(true);

    filterCaption(this, QStringLiteral("Label2"), QStringLiteral("Po šifri"), 120);
    m_txtSifart = filterField(this, QStringLiteral("txtSifart"), 120);
    filterCaption(this, QStringLiteral("Label1"), QStringLiteral("Po nazivu"), 2160);
    m_txtNazart = filterField(this, QStringLiteral("txtNazart"), 2160);
    // The name filter comes first in the Tab order although it stands to the right of the code
    // filter.
    QWidget::setTabOrder(m_txtNazart, m_txtSifart);

    connect(m_grid, &QTableView::clicked, this, &LookupDialog::MSHFlexGrid2_Click);
    connect(m_txtSifart, &QLineEdit::textChanged, this,
            [this](const QString &text) { fill(ArticleLookupModel::Filter::ByCode, text); });
    connect(m_txtNazart, &QLineEdit::textChanged, this,
            [this](const QString &text) { fill(ArticleLookupModel::Filter::ByName, text); });
    // A dialog being hidden or destroyed passes its focus on without refilling the list.
    onFocusGained(m_txtSifart, this, [this] {
        if (isVisible())
            fill(ArticleLookupModel::Filter::ByCode, m_txtSifart->text());
    });
    onFocusGained(m_txtNazart, this, [this] {
        if (isVisible())
            fill(ArticleLookupModel::Filter::ByName, m_txtNazart->text());
    });

    // The name filter holds the focus when the dialog opens, so the list opens by name.
    fill(ArticleLookupModel::Filter::ByName, QString());
    // The dialog is not visible yet, so this focus does not fill the list; the call above has done
    // it.
    m_txtNazart->setFocus(Qt::OtherFocusReason);
}

// The filters are not combined. With 12 in the code filter, moving to an empty name filter lists
// by name with no fragment, though the 12 still stands in its field.
void LookupDialog::fill(ArticleLookupModel::Filter by, const QString &fragment)
{
    // After a failed query m_shown is false, so the same request is tried again the next time
    // instead of being taken for shown.
    if (m_shown && by == m_shownBy && fragment == m_shownFragment)
        return;
    // A failed query leaves the list empty, with no message.
    m_shown = m_articles.filter(m_db, by, fragment);
    m_shownBy = by;
    m_shownFragment = fragment;
}

void LookupDialog::MSHFlexGrid2_Click(const QModelIndex &index)
{
    if (index.isValid())
        pickRow(index.row());
}

} // namespace zazo
