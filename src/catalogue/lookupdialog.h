#pragma once

#include "catalogue/articlelookupmodel.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QModelIndex;
class QTableView;

namespace zazo {

// The dialog has just been hidden: its caller's window takes the keyboard back at once and
// the focus passes through one field to the next, so that the first one's lost-focus
// handling runs as it does when the user leaves it.
void passFocusThrough(QWidget *through, QWidget *to);

// What both article lookups share: the list of articles, narrowed at every key typed into
// the code filter or the name filter, and a pick by a click on a row.
class LookupDialog : public QDialog
{
    Q_OBJECT

protected:
    LookupDialog(const QString &name, const QString &caption, QSize sizeTwips, QWidget *parent);

    // A click on a listed article.
    virtual void pickRow(int row) = 0;

    ArticleLookupModel &articles() { return m_articles; }
    QLineEdit *codeFilter() const { return m_txtSifart; }
    QLineEdit *nameFilter() const { return m_txtNazart; }

private:
    void fill(ArticleLookupModel::Filter by, const QString &fragment);
    void MSHFlexGrid2_Click(const QModelIndex &index);

    QSqlDatabase m_db;
    ArticleLookupModel m_articles;
    QTableView *m_grid = nullptr;
    QLineEdit *m_txtSifart = nullptr;
    QLineEdit *m_txtNazart = nullptr;
    // The filter the list shows, so that a focus coming back does not reread it.
    ArticleLookupModel::Filter m_shownBy = ArticleLookupModel::Filter::ByName;
    QString m_shownFragment;
    bool m_shown = false;
};

} // namespace zazo
