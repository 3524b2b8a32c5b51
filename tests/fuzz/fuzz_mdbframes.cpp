// Fuzzes what the program reads from the Access reader process: whatever bytes come down
// the pipe, the frame buffer and the decoders must refuse them cleanly (Malformed) or
// give values that encode back to exactly the bytes they came from.
#include "data/mdbframes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zazo::mdbframes;

namespace {

void mustEqual(const QByteArray &again, const QByteArray &payload, const char *what)
{
    if (again != payload) {
        std::fprintf(stderr, "%s does not encode back to its bytes\n", what);
        std::abort();
    }
}

void decode(const Frame &frame)
{
    switch (frame.kind) {
    case Kind::Opened:
    case Kind::ListColumns:
    case Kind::ReadRows:
        mustEqual(encodeText(decodeText(frame.payload)), frame.payload, "a text");
        return;
    case Kind::Texts:
        mustEqual(encodeTexts(decodeTexts(frame.payload)), frame.payload, "a list of names");
        return;
    case Kind::Row:
        mustEqual(encodeRow(decodeRow(frame.payload)), frame.payload, "a row");
        return;
    case Kind::End:
        mustEqual(encodeCount(decodeCount(frame.payload)), frame.payload, "a row count");
        return;
    case Kind::Failed: {
        const FailureReply failure = decodeFailure(frame.payload);
        mustEqual(encodeFailure(failure.code, failure.description), frame.payload, "a failure");
        return;
    }
    case Kind::ListTables:
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses how the bytes arrive: pipes hand them over in any pieces.
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));
    FrameBuffer buffer;
    try {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            buffer.append(bytes.sliced(at, std::min(piece, bytes.size() - at)));
            while (const std::optional<Frame> frame = buffer.next())
                decode(*frame);
        }
    } catch (const Malformed &) {
    }
    return 0;
}
