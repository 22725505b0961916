#pragma once

// What every harness shares: the input as text or JSON, the exceptions a
// reader may throw at hostile input (anything else escapes and is reported),
// and a check that stops the run with a message when an invariant breaks.

#include "json_support.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace hvt::fuzz {

[[noreturn]] inline void broken(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

// Like assert, but also in release builds and with the condition's text.
#define HVT_FUZZ_CHECK(condition)                                                                                      \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::hvt::fuzz::broken(#condition, __FILE__, __LINE__);                                                       \
    } while (false)

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString text(FuzzedDataProvider &in, size_t maxBytes = 64)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QString::fromStdString(s);
}

// Runs a reader on hostile input: a wrong type or a malformed text is the
// reader's answer, not a fault; any other exception escapes and the fuzzer
// reports it.
template <class Read> bool readsOrRefuses(Read &&read)
{
    try {
        read();
        return true;
    } catch (const TypeError &) {
    } catch (const FormatError &) {
    }
    return false;
}

// The JSON document of the input, or none when it does not parse.
inline std::optional<Json> document(const uint8_t *data, size_t size)
{
    try {
        return json::parse(bytes(data, size));
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

} // namespace hvt::fuzz
