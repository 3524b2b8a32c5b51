#pragma once

#include "data/rowsource.h"

#include <atomic>
#include <memory>

namespace zazo {

// What the reader process may take before it counts as gone astray. A sound file of the
// old program is read in a fraction of these.
struct MdbReaderLimits
{
    qint64 memoryBytes = qint64(256) * 1024 * 1024; // address space (RLIMIT_AS)
    int cpuSeconds = 300;                           // RLIMIT_CPU over the whole reading
    int answerTimeoutMs = 15000;                    // the longest wait for the next frame
};

// Reads an old Access database through the reader program zazo-mdbreader, which runs
// as a child process under the limits above, with its output discarded; rows come back
// as checked frames (data/mdbframes.h). So a damaged file that would make the Access
// library crash, loop or eat memory costs only the child: the reading ends with
// Failure(CannotOpenDatabase) "<file>: datoteka je oštećena ili nije Access baza" and the
// program goes on. Failures the reader reports itself (a file that is not an Access
// database, a missing table) come through with their own code and text.
//
// A set cancel flag ends any wait on the reader within a tenth of a second: the child is
// killed and Cancelled thrown. An object is used from one thread, the one that made it.
class MdbReaderProcess : public RowSource
{
public:
    explicit MdbReaderProcess(const QString &path, const MdbReaderLimits &limits = {},
                              const std::atomic_bool *cancel = nullptr);
    ~MdbReaderProcess() override;
    MdbReaderProcess(const MdbReaderProcess &) = delete;
    MdbReaderProcess &operator=(const MdbReaderProcess &) = delete;

    // The reader program: $ZAZO_MDBREADER when set, else zazo-mdbreader beside the
    // program or in its library folder (../libexec/zazo when installed).
    static QString program();

    QString formatName() const;
    QStringList tables() const override;
    QStringList columnNames(const QString &table) const override;
    void readRows(const QString &table,
                  const std::function<void(const QVariantList &row)> &onRow) const override;

private:
    struct Child;
    std::unique_ptr<Child> m_child;
};

} // namespace zazo
