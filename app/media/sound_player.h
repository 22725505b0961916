#pragma once

// Plays one of the program's packaged sounds (a 16-bit PCM WAV resource such
// as ":/sounds/ringback.wav"), once or looped, on the computer's sound output
// (a silent one in DeviceMode::Test). Errors (a missing resource, no sound
// device) leave it silent; they never reach the caller.

#include <QObject>
#include <QString>

#include <memory>

namespace hvt::media {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    void setLoop(bool loop) { m_loop = loop; }
    bool loops() const { return m_loop; }
    // Starts `resource` from its beginning; false when it cannot play.
    bool play(const QString &resource);
    void stop();
    bool isPlaying() const { return m_playing; }
    const QString &resource() const { return m_resource; }
    // How many times play() started a sound (tests follow the ring with it).
    int startCount() const { return m_starts; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_loop = false;
    bool m_playing = false;
    QString m_resource;
    int m_starts = 0;
};

} // namespace hvt::media
