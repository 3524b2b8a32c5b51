/*
 * Drives a child process that reads an Access file and answers in frames over pipes, one request
 * at a time. The constructor starts the child, takes the format name from its first frame and the
 * table list from the first request, and keeps both; column names and rows are asked for on each
 * call. Answers pass through rawReply, which waits, watches the cancel flag and notices an ended
 * child, then through reply, which throws the failures the child reports. A broken protocol, a
 * timeout or a cancel kills the child and sets gone, after which requests fail at once.
 */
#include "data/mdbreaderprocess.h"

#include "data/failure.h"
#include "data/mdbframes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace zazo {

namespace frames = mdbframes;

namespace {

// Under AddressSanitizer the reader maps terabytes of shadow memory, which no address
// space limit allows; its own RSS limit stands in.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// Longest single wait before rawReply looks at the cancel flag again; a 15000 ms timeout is spent
// in about 150 such slices.
constexpr int waitSliceMs = 100;

Failure damagedFile(const QString &path, const QString &why)
{
    return Failure(FailureCode::CannotOpenDatabase,
                   path + u": datoteka je oštećena ili nije Access baza (" + why + u")");
}

} // namespace

struct MdbReaderProcess::Child
{
    QString path;
    MdbReaderLimits limits;
    // Not owned: null means no cancelling, otherwise the flag must outlive this object.
    const std::atomic_bool *cancel = nullptr;
    QProcess process;
    // Bytes received but not yet taken as frames; one read may bring half a frame or many.
    frames::FrameBuffer replies;
    QString formatName;
    QStringList tables;
    bool gone = false; // killed or ended: every further request fails at once

    ~Child() { stop(); }

    // Does nothing when the process is not running, so it may be called repeatedly. The wait has
    // no time limit because a child cannot ignore the kill signal.
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }

    [[noreturn]] void giveUp(const QString &why)
    {
        stop();
        gone = true;
        throw damagedFile(path, why);
    }

    // Meaningful only once the process has ended. After a crash on Unix, QProcess gives the signal
    // number as exitCode, which is why the switch compares it with signals; after a normal exit
    // the same call gives the program's own exit code.
    QString endedWhy()
    {
        if (process.exitStatus() == QProcess::NormalExit)
            return u"citac je zavrsio bez odgovora, izlazni kod " +
                   QString::number(process.exitCode());
        switch (process.exitCode()) {
        case SIGXCPU:
            return u"citac je potrosio dozvoljeno procesorsko vrijeme (" +
                   QString::number(limits.cpuSeconds) + u" s)";
        case SIGSEGV:
        case SIGBUS:
            return QStringLiteral("citac je procitao izvan memorije i srusio se");
        case SIGABRT:
            return QStringLiteral("citac se srusio, moguce zbog ogranicenja memorije");
        default:
            return u"citac se srusio, signal " + QString::number(process.exitCode());
        }
    }

    // Runs a decoder and turns Malformed into the damaged-file Failure, ending the child. Other
    // exceptions pass through. Since giveUp never returns, nothing has to be returned after the
    // catch.
    template <typename Decode> auto decode(Decode decodeFrame) -> decltype(decodeFrame())
    {
        try {
            return decodeFrame();
        } catch (const frames::Malformed &malformed) {
            giveUp(u"neispravan odgovor citaca: " + malformed.what);
        }
    }

    void start()
    {
        const QString program = MdbReaderProcess::program();
        if (!QFileInfo(program).isExecutable())
            throw Failure(FailureCode::FileNotFound,
                          u"Nema programa za citanje Access baza: " + program);
        process.setProgram(program);
        process.setArguments({path});
        process.setStandardErrorFile(QProcess::nullDevice());
        if (addressSanitizer) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Options already set stay in front: with the default limit "a=1" becomes
            // "a=1:hard_rss_limit_mb=256:detect_leaks=0".
            const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
            // The leak check at exit attaches to the reader's threads and reads /proc, which
            // the reader's confinement (mdbsandbox.h) forbids.
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               options + (options.isEmpty() ? u"" : u":") + u"hard_rss_limit_mb=" +
                                   QString::number(limits.memoryBytes / (1024 * 1024)) +
                                   u":detect_leaks=0");
            process.setProcessEnvironment(environment);
        }
        const rlimit memory{static_cast<rlim_t>(limits.memoryBytes),
                            static_cast<rlim_t>(limits.memoryBytes)};
        // The hard limit one second above the soft one: SIGXCPU first, which names the
        // cause, SIGKILL if that is ignored.
        const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds),
                         static_cast<rlim_t>(limits.cpuSeconds + 1)};
        const rlimit noCore{0, 0};
        // Runs in the child between fork and exec: system calls only.
        process.setChildProcessModifier([memory, cpu, noCore] {
            if (!addressSanitizer)
                ::setrlimit(RLIMIT_AS, &memory);
            ::setrlimit(RLIMIT_CPU, &cpu);
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
        process.start(QIODevice::ReadWrite);
        if (!process.waitForStarted(-1))
            throw Failure(FailureCode::FileNotFound, u"Program za citanje Access baza " + program +
                                                         u" se ne moze pokrenuti: " +
                                                         process.errorString());
        // The child sends this frame unasked once the file is open. It must be taken before the
        // first request, or it would be read as that request's answer.
        const frames::Frame opened = reply();
        if (opened.kind != frames::Kind::Opened)
            giveUp(QStringLiteral("citac nije otvorio datoteku"));
        formatName = decode([&] { return frames::decodeText(opened.payload); });
    }

    void request(frames::Kind kind, const QString &table = {})
    {
        if (gone)
            throw damagedFile(path, QStringLiteral("citac je vec zaustavljen"));
        // Writing only queues the bytes in QProcess; they leave during the waits in rawReply.
        const QByteArray bytes = frames::frame(kind, frames::encodeText(table));
        if (process.write(bytes) != bytes.size())
            giveUp(QStringLiteral("citac ne prima zahtjeve"));
    }

    // The next frame, with a Failed frame turned into the Failure it reports.
    frames::Frame reply()
    {
        frames::Frame next = rawReply();
        if (next.kind == frames::Kind::Failed) {
            // The child is not stopped and gone stays false here: after reporting a missing table
            // it goes on serving, so the caller may ask for another.
            const frames::FailureReply failure =
                decode([&] { return frames::decodeFailure(next.payload); });
            throw Failure(failure.code, failure.description);
        }
        return next;
    }

    frames::Frame rawReply()
    {
        // The deadline is per frame, so a long table may take far longer in total while its rows
        // keep coming. Part of a frame does not extend it.
        QDeadlineTimer deadline(limits.answerTimeoutMs);
        for (;;) {
            // Buffered frames go first; the cancel flag and the deadline are looked at only when
            // no whole frame is waiting.
            std::optional<frames::Frame> next = decode([&] { return replies.next(); });
            if (next)
                return std::move(*next);
            if (cancel && cancel->load()) {
                stop();
                gone = true;
                throw Cancelled();
            }
            if (process.bytesToWrite() > 0)
                process.waitForBytesWritten(0);
            if (process.waitForReadyRead(
                    static_cast<int>(std::min<qint64>(waitSliceMs, deadline.remainingTime())))) {
                replies.append(process.readAllStandardOutput());
                continue;
            }
            if (process.state() == QProcess::NotRunning) {
                // Output can arrive between the wait and the exit. A frame sent just before
                // exiting, such as a reported failure, takes precedence over the exit status;
                // further whole frames come out of the buffer on later calls.
                replies.append(process.readAllStandardOutput());
                if (std::optional<frames::Frame> last = decode([&] { return replies.next(); }))
                    return std::move(*last);
                gone = true;
                throw damagedFile(path, endedWhy());
            }
            if (deadline.hasExpired())
                giveUp(u"citac ne odgovara " + QString::number(limits.answerTimeoutMs / 1000) +
                       u" s");
        }
    }

    QStringList texts()
    {
        const frames::Frame answer = reply();
        if (answer.kind != frames::Kind::Texts)
            giveUp(QStringLiteral("citac je poslao pogresan odgovor"));
        return decode([&] { return frames::decodeTexts(answer.payload); });
    }
};

MdbReaderProcess::MdbReaderProcess(const QString &path, const MdbReaderLimits &limits,
                                   const std::atomic_bool *cancel)
    : m_child(std::make_unique<Child>())
{
    // These three are set before start, which already uses the path and limits and waits under the
    // cancel flag.
    m_child->path = path;
    m_child->limits = limits;
    m_child->cancel = cancel;
    m_child->start();
    m_child->request(frames::Kind::ListTables);
    m_child->tables = m_child->texts();
}

MdbReaderProcess::~MdbReaderProcess() = default;

QString MdbReaderProcess::program()
{
    const QString chosen = qEnvironmentVariable("ZAZO_MDBREADER");
    if (!chosen.isEmpty())
        return chosen;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("zazo-mdbreader"));
    if (QFileInfo::exists(beside))
        return beside;
    // From /usr/bin this gives /usr/libexec/zazo/zazo-mdbreader. Whether the chosen file can be
    // run is checked in start, not here.
    return QDir::cleanPath(here.filePath(QStringLiteral("../libexec/zazo/zazo-mdbreader")));
}

QString MdbReaderProcess::formatName() const
{
    return m_child->formatName;
}

QStringList MdbReaderProcess::tables() const
{
    return m_child->tables;
}

QStringList MdbReaderProcess::columnNames(const QString &table) const
{
    m_child->request(frames::Kind::ListColumns, table);
    const QStringList names = m_child->texts();
    if (names.size() > frames::maxValues)
        m_child->giveUp(QStringLiteral("previse kolona"));
    return names;
}

void MdbReaderProcess::readRows(const QString &table,
                                const std::function<void(const QVariantList &row)> &onRow) const
{
    // Fetched first because every row is checked against this width, and an unknown table fails
    // here before any row is requested.
    const qsizetype width = columnNames(table).size();
    m_child->request(frames::Kind::ReadRows, table);
    quint64 rows = 0;
    for (;;) {
        const frames::Frame answer = m_child->reply();
        if (answer.kind == frames::Kind::End) {
            // Only an End frame with the matching count finishes the table normally, so a child
            // that dies after 3 of 5 rows causes a Failure instead of passing for a short table.
            if (m_child->decode([&] { return frames::decodeCount(answer.payload); }) != rows)
                m_child->giveUp(QStringLiteral("broj redova se ne slaze"));
            return;
        }
        if (answer.kind != frames::Kind::Row)
            m_child->giveUp(QStringLiteral("citac je poslao pogresan odgovor"));
        const QVariantList row = m_child->decode([&] { return frames::decodeRow(answer.payload); });
        if (row.size() != width)
            m_child->giveUp(
                QStringLiteral("red nema onoliko vrijednosti koliko tabela ima kolona"));
        ++rows;
        try {
            // onRow must not ask this object for columns or rows: the next frame belongs to the
            // current table and would be taken for a wrong answer, ending the child.
            onRow(row);
        } catch (...) {
            // The reader is still sending the rest of the table; it cannot serve again.
            m_child->stop();
            m_child->gone = true;
            throw;
        }
    }
}

} // namespace zazo
