// Stands in for zazo-mdbreader in tests: the name of the file it is given (without its
// folder) says how it behaves, so the program's side of the reader can be tried against
// every way a reader fails.
//   hang       opens nothing and answers nothing
//   spin       burns processor time without answering
//   eatmemory  allocates until the memory limit stops it
//   crash      opens, then dies of SIGSEGV on the first request
//   garbage    answers with bytes that are no frame
//   oversized  announces a frame above the bound
//   badrow     serves a table whose row has fewer values than columns
//   shop       serves a small old shop: one seller, one article, 1500 lines
//   stall      the same, but stops answering after 1500 lines of Stavke
#include "data/mdbframes.h"

#include <QDate>
#include <QTime>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
namespace frames = zazo::mdbframes;

namespace {

void send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            std::_Exit(3);
        done += written;
    }
}

void send(frames::Kind kind, const QByteArray &payload = {})
{
    send(frames::frame(kind, payload));
}

std::optional<frames::Frame> request(frames::FrameBuffer &buffer)
{
    char bytes[512];
    for (;;) {
        if (std::optional<frames::Frame> next = buffer.next())
            return next;
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0)
            return std::nullopt;
        buffer.append(QByteArrayView(bytes, got));
    }
}

[[noreturn]] void hang()
{
    for (;;)
        ::pause();
}

const QStringList prodavac{u"Sifra"_s,  u"Naziv"_s,   u"Mjesto"_s,
                           u"Adresa"_s, u"PDVBroj"_s, u"NemaPDV"_s};
const QStringList artikal{u"SifArt"_s,      u"NazArt"_s,       u"JedMjere"_s,
                          u"CijenaSaPDV"_s, u"CijenaBezPDV"_s, u"StopaPDV"_s,
                          u"Zaduzenje"_s,   u"Promet"_s,       u"Inventura"_s};
const QStringList stavke{u"BrDok"_s,       u"BrBlok"_s,        u"BrStavka"_s,     u"Datum"_s,
                         u"Vrijeme"_s,     u"SifArt"_s,        u"Kolicina"_s,     u"CijenaJed"_s,
                         u"CijenaSaPDV"_s, u"StopaPDV"_s,      u"Odobren"_s,      u"Operater"_s,
                         u"Prodavac"_s,    u"IznosGotovina"_s, u"IznosKartica"_s, u"IznosCek"_s,
                         u"IznosVirman"_s};

void serveShop(const frames::Frame &ask, bool badRow, bool stall)
{
    const QString table = frames::decodeText(ask.payload);
    const QStringList columns = table == u"Prodavac"  ? prodavac
                                : table == u"Artikal" ? artikal
                                                      : stavke;
    if (ask.kind == frames::Kind::ListColumns) {
        send(frames::Kind::Texts, frames::encodeTexts(columns));
        return;
    }
    if (table == u"Prodavac") {
        send(frames::Kind::Row,
             frames::encodeRow({u"1"_s, u"Stara radnja"_s, u"Tuzla"_s, u""_s, u""_s, u""_s}));
        send(frames::Kind::End, frames::encodeCount(1));
    } else if (table == u"Artikal") {
        if (badRow) {
            send(frames::Kind::Row, frames::encodeRow({u"101"_s}));
            return;
        }
        send(frames::Kind::Row, frames::encodeRow({u"101"_s, u"Hljeb"_s, u"kom"_s, 1.5f, 1.28f,
                                                   17.0f, 10.0, 2.0, 0.0f}));
        send(frames::Kind::End, frames::encodeCount(1));
    } else {
        // Enough rows for the import to have written some and told its progress.
        for (int i = 1; i <= 1500; ++i)
            send(frames::Kind::Row,
                 frames::encodeRow({1, 1, i, QDate(2020, 1, 2), QTime(8, 0), u"101"_s, 1.0f, 1.5f,
                                    1.5f, 17.0, u""_s, u"Ana"_s, u"1"_s, 1, 0, 0, 0}));
        if (stall)
            hang();
        send(frames::Kind::End, frames::encodeCount(1500));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const char *path = argc > 1 ? argv[1] : "";
    const char *slash = std::strrchr(path, '/');
    const char *mode = slash ? slash + 1 : path;
    if (std::strcmp(mode, "hang") == 0)
        hang();
    if (std::strcmp(mode, "spin") == 0) {
        std::atomic_ulong turns = 0;
        for (;;)
            turns.fetch_add(1, std::memory_order_relaxed);
    }
    if (std::strcmp(mode, "eatmemory") == 0) {
        std::vector<char *> blocks;
        for (;;) {
            char *block = static_cast<char *>(std::malloc(1 << 20));
            if (!block)
                std::abort();
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
    }
    if (std::strcmp(mode, "garbage") == 0) {
        send(QByteArray("Jet 4 is fine, trust me\n"));
        hang();
    }
    if (std::strcmp(mode, "oversized") == 0) {
        send(QByteArray("T\xff\xff\xff\x7f", 5));
        hang();
    }
    send(frames::Kind::Opened, frames::encodeText(u"Jet 4"_s));
    frames::FrameBuffer buffer;
    while (const std::optional<frames::Frame> ask = request(buffer)) {
        if (std::strcmp(mode, "crash") == 0)
            std::raise(SIGSEGV);
        if (ask->kind == frames::Kind::ListTables)
            send(frames::Kind::Texts,
                 frames::encodeTexts({u"Prodavac"_s, u"Artikal"_s, u"Stavke"_s}));
        else
            serveShop(*ask, std::strcmp(mode, "badrow") == 0, std::strcmp(mode, "stall") == 0);
    }
    return 0;
}
