#pragma once

// Shared by the engine and session tests: waiting on the loop, joining two
// peers without a relay, and the SDP rules another engine's parser applies.

#include "media/peer_connection.h"
#include "test_tasks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <deque>
#include <functional>
#include <set>

namespace hvt::testing {

// Runs the loop until `done` holds or the time is up; gives `done()`.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Runs the loop until `value` has not changed for `steadyMs`; false when it
// still changes after `limitMs`. For what a streaming thread is still doing:
// packets in flight, a send buffer draining.
inline bool waitUntilSteady(const std::function<qint64()> &value, int steadyMs, int limitMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer steady;
    steady.start();
    qint64 last = value();
    while (total.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        const qint64 now = value();
        if (now != last) {
            last = now;
            steady.restart();
        } else if (steady.elapsed() >= steadyMs) {
            return true;
        }
    }
    return false;
}

// What RFC 8829 (JSEP) and RFC 8866 (SDP) ask of an offer or answer that a
// browser's or a phone's WebRTC engine must accept: sections in order, each
// with a unique mid, all of them in one BUNDLE group, a data section with its
// SCTP port and message size, and no line outside the standard attributes.
inline QStringList sdpProblems(const QString &sdp, const QStringList &expectedMedia)
{
    static const std::set<QString> sessionAttributes = { "group", "ice-options", "msid-semantic", "fingerprint",
        "setup", "ice-ufrag", "ice-pwd", "extmap-allow-mixed", "ice-lite" };
    static const std::set<QString> mediaAttributes = { "setup", "ice-ufrag", "ice-pwd", "ice-options", "mid",
        "sctp-port", "max-message-size", "fingerprint", "rtcp-mux", "rtcp-mux-only", "rtcp-rsize", "sendrecv",
        "sendonly", "recvonly", "inactive", "rtpmap", "fmtp", "rtcp-fb", "ssrc", "ssrc-group", "msid", "bundle-only",
        "rtcp", "extmap", "candidate", "end-of-candidates", "framerate" };
    QStringList problems;
    const QStringList lines = sdp.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (sdp.contains(QLatin1Char('\n')) && !sdp.contains(QStringLiteral("\r\n")))
        problems << QStringLiteral("lines do not end in CRLF");
    if (lines.isEmpty() || lines.first() != QLatin1String("v=0"))
        problems << QStringLiteral("does not start with v=0");
    QStringList media;
    QStringList mids;
    QStringList bundle;
    std::vector<QStringList> sections;
    for (const QString &line : lines) {
        if (line.size() < 2 || line.at(1) != QLatin1Char('=') || !QStringLiteral("vostcmab").contains(line.at(0))) {
            problems << QStringLiteral("not an SDP line: ") + line;
            continue;
        }
        if (line.startsWith(QLatin1String("m="))) {
            media << line.mid(2).section(QLatin1Char(' '), 0, 0);
            sections.emplace_back();
            mids << QString();
            continue;
        }
        if (!line.startsWith(QLatin1String("a=")))
            continue;
        const QString attribute = line.mid(2).section(QLatin1Char(':'), 0, 0);
        const bool inMedia = !sections.empty();
        if (!(inMedia ? mediaAttributes : sessionAttributes).count(attribute))
            problems << QStringLiteral("attribute outside the standard: ") + line;
        if (inMedia)
            sections.back() << attribute;
        if (attribute == QLatin1String("mid") && inMedia)
            mids.last() = line.mid(6);
        if (attribute == QLatin1String("group") && line.startsWith(QLatin1String("a=group:BUNDLE ")))
            bundle = line.mid(15).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (media != expectedMedia)
        problems << QStringLiteral("media sections %1, expected %2").arg(media.join(','), expectedMedia.join(','));
    for (qsizetype i = 0; i < mids.size(); ++i) {
        if (mids.at(i).isEmpty())
            problems << QStringLiteral("section %1 has no mid").arg(i);
        else if (mids.indexOf(mids.at(i)) != i)
            problems << QStringLiteral("mid %1 is not unique").arg(mids.at(i));
    }
    if (bundle != mids)
        problems << QStringLiteral("BUNDLE group %1 is not the mids in order %2").arg(bundle.join(','), mids.join(','));
    for (qsizetype i = 0; i < media.size(); ++i) {
        if (media.at(i) != QLatin1String("application"))
            continue;
        for (const char *needed : { "sctp-port", "max-message-size" })
            if (!sections.at(i).contains(QString::fromLatin1(needed)))
                problems << QStringLiteral("data section without a=%1").arg(QString::fromLatin1(needed));
        if (!sdp.contains(QLatin1String("UDP/DTLS/SCTP webrtc-datachannel")))
            problems << QStringLiteral("data section without the UDP/DTLS/SCTP profile");
    }
    return problems;
}

// Joins two peers as the relay would: the offerer's description to the
// answerer, its answer back, candidates both ways once each side has the
// other's description.
class PeerLink {
public:
    PeerLink(media::PeerConnection &offerer, media::PeerConnection &answerer)
        : m_offerer(offerer)
        , m_answerer(answerer)
    {
        QObject::connect(&offerer, &media::PeerConnection::localCandidate, &answerer,
            [this](const media::IceCandidate &c) { deliver(m_answerer, m_toAnswerer, m_answererReady, c); });
        QObject::connect(&answerer, &media::PeerConnection::localCandidate, &offerer,
            [this](const media::IceCandidate &c) { deliver(m_offerer, m_toOfferer, m_offererReady, c); });
    }

    // Offer, answer and both descriptions; throws what the engine throws.
    QCoro::Task<media::SessionDescription> negotiate()
    {
        media::SessionDescription offer = co_await m_offerer.createOffer();
        co_await m_offerer.setLocalDescription(offer);
        co_await m_answerer.setRemoteDescription(offer);
        release(m_answerer, m_toAnswerer, m_answererReady);
        media::SessionDescription answer = co_await m_answerer.createAnswer();
        co_await m_answerer.setLocalDescription(answer);
        co_await m_offerer.setRemoteDescription(answer);
        release(m_offerer, m_toOfferer, m_offererReady);
        co_return offer;
    }

    // Candidates that went from one side to the other, as sent.
    std::vector<media::IceCandidate> sentToAnswerer;
    std::vector<media::IceCandidate> sentToOfferer;

private:
    void deliver(media::PeerConnection &to, std::deque<media::IceCandidate> &queue, bool ready,
        const media::IceCandidate &candidate)
    {
        (&to == &m_answerer ? sentToAnswerer : sentToOfferer).push_back(candidate);
        if (ready)
            to.addIceCandidate(candidate);
        else
            queue.push_back(candidate);
    }
    void release(media::PeerConnection &to, std::deque<media::IceCandidate> &queue, bool &ready)
    {
        ready = true;
        for (const auto &c : std::exchange(queue, {}))
            to.addIceCandidate(c);
    }

    media::PeerConnection &m_offerer;
    media::PeerConnection &m_answerer;
    std::deque<media::IceCandidate> m_toAnswerer;
    std::deque<media::IceCandidate> m_toOfferer;
    bool m_answererReady = false;
    bool m_offererReady = false;
};

} // namespace hvt::testing
