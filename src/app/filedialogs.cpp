#include "app/filedialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace zazo {

namespace {

// The date column of the chooser's list written as the till writes dates. The list
// formats it by the system's locale, which on a desktop set to English is English.
class BosnianDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int dateColumn = 3;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == dateColumn)
            return files->lastModified(mapToSource(index))
                .toString(QStringLiteral("dd.MM.yyyy. HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void listFilesInBosnian(QFileDialog *chooser)
{
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setProxyModel(new BosnianDates(chooser));
}

QString chooseFileToOpen(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter)
{
    QFileDialog chooser(parent, title, folder, filter);
    chooser.setFileMode(QFileDialog::ExistingFile);
    listFilesInBosnian(&chooser);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

} // namespace zazo
