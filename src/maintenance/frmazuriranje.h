#pragma once

#include "app/childwindow.h"

#include <QSqlDatabase>

#include <atomic>
#include <memory>
#include <optional>

class QProgressDialog;
class QPushButton;
class QThread;

namespace zazo {

class Failure;

// Stock counter maintenance: the sold quantities recomputed from the receipt lines, the
// counted stock and the stock taken in set to zero.
class FrmAzuriranje : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmAzuriranje(QWidget *parent = nullptr);
    // A recompute still running is stopped and rolled back.
    ~FrmAzuriranje() override;

    // Whether the recompute is still under way on its own thread.
    bool isRecomputing() const;

private:
    void cmdPromet_Click();
    void showRecomputeProgress(double done);
    void recomputeFinished(const std::optional<Failure> &failure);
    void cmdInventura_Click();
    void cmdZaduzenje_Click();
    void run(void (*operation)(const QSqlDatabase &));
    bool zeroingConfirmed(const QString &column, const QString &title, const QString &what);

    QSqlDatabase m_db;
    QPushButton *m_cmdPromet = nullptr;
    QProgressDialog *m_progress = nullptr;
    std::unique_ptr<QThread> m_recompute;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace zazo
