// zazo-mdbreader FILE: reads an old Access database for the program, in a process of its
// own so that a damaged file can only ever bring this process down. The program starts
// it under memory, CPU and time limits, asks for tables, columns and rows on standard
// input and takes the answers as frames from standard output (data/mdbframes.h).
// Everything else the Access library prints goes nowhere.
#include "data/failure.h"
#include "data/mdbframes.h"
#include "data/mdbreader.h"
#include "data/mdbsandbox.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace zazo;
namespace frames = zazo::mdbframes;

namespace {

// Frames out in large writes: rows are small and come by the thousand.
class Output
{
public:
    explicit Output(int fd)
        : m_fd(fd)
    {}

    void send(frames::Kind kind, QByteArrayView payload = {})
    {
        m_pending.append(frames::frame(kind, payload));
        if (m_pending.size() >= 64 * 1024)
            flush();
    }

    void flush()
    {
        qsizetype done = 0;
        while (done < m_pending.size()) {
            const ssize_t written = ::write(m_fd, m_pending.constData() + done,
                                            static_cast<size_t>(m_pending.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                ::_exit(3); // the program has gone
            done += written;
        }
        m_pending.clear();
    }

private:
    int m_fd;
    QByteArray m_pending;
};

std::optional<frames::Frame> nextRequest(frames::FrameBuffer &buffer)
{
    char bytes[4096];
    for (;;) {
        if (std::optional<frames::Frame> request = buffer.next())
            return request;
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        buffer.append(QByteArrayView(bytes, got));
    }
}

void answer(const MdbReader &reader, const frames::Frame &request, Output &out)
{
    switch (request.kind) {
    case frames::Kind::ListTables:
        out.send(frames::Kind::Texts, frames::encodeTexts(reader.tables()));
        return;
    case frames::Kind::ListColumns:
        out.send(frames::Kind::Texts,
                 frames::encodeTexts(reader.columnNames(frames::decodeText(request.payload))));
        return;
    case frames::Kind::ReadRows: {
        quint64 rows = 0;
        reader.readRows(frames::decodeText(request.payload), [&](const QVariantList &row) {
            out.send(frames::Kind::Row, frames::encodeRow(row));
            ++rows;
        });
        out.send(frames::Kind::End, frames::encodeCount(rows));
        return;
    }
    default:
        throw frames::Malformed{QStringLiteral("nepoznat zahtjev")};
    }
}

void fail(Output &out, qint32 code, const QString &description)
{
    out.send(frames::Kind::Failed, frames::encodeFailure(code, description));
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // The frames keep the real standard output; the library's own prints (hex dumps of
    // pages it does not understand among them) go to /dev/null with standard error.
    const int frameFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (frameFd < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0 ||
        ::dup2(nowhere, STDERR_FILENO) < 0)
        return 2;
    Output out(frameFd);

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        fail(out, FailureCode::BadFileName, QStringLiteral("Upotreba: zazo-mdbreader DATOTEKA"));
        return 2;
    }

    std::unique_ptr<MdbReader> reader;
    try {
        reader = std::make_unique<MdbReader>(arguments.at(1), [] {
            if (!mdbsandbox::confineToOpenFiles())
                throw Failure(FailureCode::CannotOpenDatabase,
                              QStringLiteral("citac Access baza se ne moze ograniciti na svoju "
                                             "datoteku (jezgro ne prima seccomp filter)"));
        });
    } catch (const Failure &failure) {
        fail(out, failure.code(), failure.description());
        return 1;
    }
    out.send(frames::Kind::Opened, frames::encodeText(reader->formatName()));
    out.flush();

    frames::FrameBuffer requests;
    try {
        while (const std::optional<frames::Frame> request = nextRequest(requests)) {
            try {
                answer(*reader, *request, out);
            } catch (const Failure &failure) {
                // A missing table is an answer; the reader goes on serving.
                out.send(frames::Kind::Failed,
                         frames::encodeFailure(failure.code(), failure.description()));
            }
            out.flush();
        }
    } catch (const frames::Malformed &malformed) {
        fail(out, FailureCode::BadFileMode, malformed.what);
        return 2;
    }
    return 0;
}
