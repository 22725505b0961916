#include "transfer_sink.h"

#include <QIODevice>

#include <algorithm>

namespace hvt {

// -------------------------------------------------------------- MemorySink

MemorySink::MemorySink(std::optional<QString> path)
    : m_path(std::move(path))
{
}

void MemorySink::run(std::function<void()> op)
{
    if (m_deferred)
        m_waiting.push_back(std::move(op));
    else
        op();
}

void MemorySink::add(const QByteArray &bytes, std::function<void(bool ok)> done)
{
    ++m_adds;
    run([this, bytes, done = std::move(done)] {
        if (m_failAdds)
            return done(false);
        m_data += bytes;
        done(true);
    });
}

void MemorySink::close(std::function<void(bool ok, std::optional<QString> path)> done)
{
    run([this, done = std::move(done)] {
        if (m_failClose)
            return done(false, std::nullopt);
        m_closed = true;
        done(true, m_path);
    });
}

void MemorySink::abort(std::function<void()> done)
{
    run([this, done = std::move(done)] {
        m_aborted = true;
        m_data.clear();
        done();
    });
}

bool MemorySink::completeNext()
{
    if (m_waiting.empty())
        return false;
    auto op = std::move(m_waiting.front());
    m_waiting.pop_front();
    op();
    return true;
}

void MemorySink::completeAll()
{
    while (completeNext()) { }
}

// -------------------------------------------------------------- ByteStream

namespace {

class BytesStream final : public ByteStream {
public:
    BytesStream(QByteArray bytes, qsizetype blockSize)
        : m_bytes(std::move(bytes))
        , m_blockSize(std::max<qsizetype>(1, blockSize))
    {
    }
    void next(std::function<void(Read)> done) override
    {
        if (m_pos >= m_bytes.size())
            return done(Read { {}, true, false });
        const qsizetype n = std::min(m_blockSize, m_bytes.size() - m_pos);
        Read r { m_bytes.mid(m_pos, n), false, false };
        m_pos += n;
        done(std::move(r));
    }

private:
    QByteArray m_bytes;
    qsizetype m_blockSize;
    qsizetype m_pos = 0;
};

class DeviceStream final : public ByteStream {
public:
    DeviceStream(std::unique_ptr<QIODevice> device, qsizetype blockSize)
        : m_device(std::move(device))
        , m_blockSize(std::max<qsizetype>(1, blockSize))
    {
    }
    void next(std::function<void(Read)> done) override
    {
        QByteArray block(m_blockSize, Qt::Uninitialized);
        const qint64 n = m_device ? m_device->read(block.data(), m_blockSize) : -1;
        if (n < 0)
            return done(Read { {}, false, true });
        if (n == 0)
            return done(Read { {}, true, false });
        block.truncate(n);
        done(Read { std::move(block), false, false });
    }

private:
    std::unique_ptr<QIODevice> m_device;
    qsizetype m_blockSize;
};

} // namespace

std::unique_ptr<ByteStream> ByteStream::fromBytes(QByteArray bytes, qsizetype blockSize)
{
    return std::make_unique<BytesStream>(std::move(bytes), blockSize);
}

std::unique_ptr<ByteStream> ByteStream::fromDevice(std::unique_ptr<QIODevice> device, qsizetype blockSize)
{
    return std::make_unique<DeviceStream>(std::move(device), blockSize);
}

} // namespace hvt
