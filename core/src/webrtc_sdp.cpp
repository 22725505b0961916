/*
 * Edits session descriptions as plain text, one line at a time. Each function splits at the line
 * ending the text uses and joins with the same one, so lines it does not change come back exactly.
 * The codec path first collects VP8 payload types, then the retransmission types that point at
 * them, and only then reorders the video lines.
 */
#include "webrtc_sdp.h"

#include <QRegularExpression>
#include <QStringList>

#include <set>

namespace hvt {

namespace {

using PayloadSet = std::set<QString>;

// Payload types stay strings because they are compared with the text fields of the media line:
// "a=rtpmap:96 VP8/90000" gives "96". They are gathered over the whole description, not per
// section.
PayloadSet vp8Types(const QStringList &lines)
{
    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:([0-9]+) ([^/]+)/"));
    PayloadSet out;
    for (const QString &line : lines) {
        const auto m = rtpmap.match(line);
        if (m.hasMatch() && m.captured(2).toUpper() == QLatin1String("VP8"))
            out.insert(m.captured(1));
    }
    return out;
}

// Needs the finished VP8 set: "a=fmtp:97 apt=96" adds "97" only when "96" is in it.
PayloadSet rtxTypes(const QStringList &lines, const PayloadSet &vp8)
{
    static const QRegularExpression fmtp(QStringLiteral("^a=fmtp:([0-9]+) apt=([0-9]+)"));
    PayloadSet out;
    for (const QString &line : lines) {
        const auto m = fmtp.match(line);
        if (m.hasMatch() && vp8.contains(m.captured(2)))
            out.insert(m.captured(1));
    }
    return out;
}

QString separatorOf(const QString &sdp)
{
    // One CRLF anywhere decides for the whole text. Splitting such text at a bare newline would
    // leave a carriage return on the last payload type, which would then match no set.
    return sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

QString reorderVideoLine(const QString &line, const PayloadSet &vp8, const PayloadSet &rtx)
{
    const QStringList fields = line.split(QLatin1Char(' '));
    // The first three fields are media, port and protocol; without a fourth there is nothing to
    // reorder.
    if (fields.size() <= 3)
        return line;
    QStringList out = fields.mid(0, 3);
    const QStringList formats = fields.mid(3);
    // Three passes put each format in exactly one group and keep the order within it: with VP8 96
    // and retransmission 97, "102 96 97" becomes "96 97 102".
    for (const QString &f : formats)
        if (vp8.contains(f))
            out.append(f);
    for (const QString &f : formats)
        if (!vp8.contains(f) && rtx.contains(f))
            out.append(f);
    for (const QString &f : formats)
        if (!vp8.contains(f) && !rtx.contains(f))
            out.append(f);
    return out.join(QLatin1Char(' '));
}

} // namespace

QString preferVideoCodec(const QString &sdp)
{
    const QString separator = separatorOf(sdp);
    QStringList lines = sdp.split(separator);
    const PayloadSet vp8 = vp8Types(lines);
    if (vp8.empty())
        return sdp;
    const PayloadSet rtx = rtxTypes(lines, vp8);
    for (QString &line : lines)
        if (line.startsWith(QLatin1String("m=video ")))
            line = reorderVideoLine(line, vp8, rtx);
    return lines.join(separator);
}

QStringList sdpMids(const QString &sdp)
{
    QStringList mids;
    const QStringList lines = sdp.split(separatorOf(sdp));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("m=")))
            mids.append(QString());
        else if (!mids.isEmpty() && line.startsWith(QLatin1String("a=mid:")))
            mids.last() = line.mid(6).trimmed();
    }
    return mids;
}

QString withMaxMessageSize(const QString &sdp, qint64 bytes)
{
    const QString separator = separatorOf(sdp);
    const QStringList lines = sdp.split(separator);
    QStringList out;
    bool inData = false;
    bool declared = false;
    qsizetype insertAt = -1;
    // Insertion waits for the end of the section, since an existing size line may follow the port
    // line. A section without a port line gets nothing.
    auto close = [&] {
        if (inData && !declared && insertAt >= 0)
            out.insert(insertAt, QStringLiteral("a=max-message-size:%1").arg(bytes));
    };
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("m="))) {
            // Must run before the flags are reset and the new media line is appended, while they
            // still describe the section that ended.
            close();
            inData = line.startsWith(QLatin1String("m=application ")) && line.contains(QLatin1String("SCTP"));
            declared = false;
            insertAt = -1;
        } else if (inData && line.startsWith(QLatin1String("a=max-message-size:"))) {
            declared = true;
        }
        out.append(line);
        // The port line is already in the output, so this index is the place right after it.
        if (inData && line.startsWith(QLatin1String("a=sctp-port:")))
            insertAt = out.size();
    }
    // No media line follows the last section, so it is closed here.
    close();
    return out.join(separator);
}

} // namespace hvt
