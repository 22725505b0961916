#include "reports/screenshots_tab.h"

#include "reports/day_strip.h"
#include "reports/report_model.h"
#include "reports/report_texts.h"
#include "reports/reports_icons.h"
#include "reports/shot_images.h"
#include "reports/shot_viewer.h"

#include "kit/animation.h"
#include "kit/chip.h"
#include "kit/error_boundary.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace hvt {

using namespace reports;

namespace {

QWidget *centredPanel(QWidget *top, const QString &title, const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(10);
    column->addStretch(1);
    if (top)
        column->addWidget(top, 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        auto *label = new Label(title, currentTheme().titleMedium, role::onSurface);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    auto *body = new Label(text, currentTheme().bodyMedium, role::onSurfaceVariant);
    body->setObjectName(QStringLiteral("panelText"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(2);
    return box;
}

} // namespace

// ---- GalleryCanvas ----

GalleryCanvas::GalleryCanvas(ShotImages &images, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_images(images)
    , m_scrollAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("galleryCanvas"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    connect(m_scrollAnim, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
    connect(&m_images, &ShotImages::ready, this, [this](qint64) { viewport()->update(); });
}

void GalleryCanvas::setShots(QList<ScreenshotRef> sorted, QList<ShotGroup> groups, int interval)
{
    m_sorted = std::move(sorted);
    m_groups = std::move(groups);
    m_interval = interval;
    if (m_current >= m_groups.size())
        m_current = 0;
    updateRange();
    viewport()->update();
}

void GalleryCanvas::updateRange()
{
    const GalleryGeometry g = geometry();
    const int total = int(std::ceil(g.totalHeight(m_groups)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void GalleryCanvas::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void GalleryCanvas::scrollContentsBy(int, int)
{
    const qsizetype now = geometry().groupAt(m_groups, verticalScrollBar()->value());
    if (now != m_current) {
        m_current = now;
        Q_EMIT currentGroupChanged(now);
    }
    viewport()->update();
}

void GalleryCanvas::scrollToGroup(qsizetype index)
{
    const int target = std::min(int(geometry().offsetOf(m_groups, index)), verticalScrollBar()->maximum());
    m_scrollAnim->stop();
    m_scrollAnim->setDuration(scaledDuration(350));
    m_scrollAnim->setEasingCurve(QEasingCurve::OutCubic);
    m_scrollAnim->setStartValue(verticalScrollBar()->value());
    m_scrollAnim->setEndValue(target);
    if (m_scrollAnim->duration() == 0)
        verticalScrollBar()->setValue(target);
    else
        m_scrollAnim->start();
}

QRectF GalleryCanvas::tileRect(qsizetype shot) const
{
    const GalleryGeometry g = geometry();
    qreal top = -verticalScrollBar()->value();
    for (const ShotGroup &group : m_groups) {
        if (shot >= group.start && shot < group.start + group.count) {
            const qsizetype k = shot - group.start;
            const int row = int(k / g.columns);
            int col = int(k % g.columns);
            if (layoutDirection() == Qt::RightToLeft)
                col = g.columns - 1 - col;
            return QRectF(GalleryGeometry::padding + col * (g.tileWidth + GalleryGeometry::spacing),
                top + GalleryGeometry::headerHeight + GalleryGeometry::padding
                    + row * (g.tileHeight + GalleryGeometry::spacing),
                g.tileWidth, g.tileHeight);
        }
        top += GalleryGeometry::headerHeight + g.gridHeight(group.count);
    }
    return {};
}

qsizetype GalleryCanvas::shotAt(const QPointF &pos) const
{
    const GalleryGeometry g = geometry();
    if (g.gridWidth <= 0)
        return -1;
    qreal top = -verticalScrollBar()->value();
    for (const ShotGroup &group : m_groups) {
        const qreal height = GalleryGeometry::headerHeight + g.gridHeight(group.count);
        if (pos.y() >= top && pos.y() < top + height) {
            const qreal y = pos.y() - top - GalleryGeometry::headerHeight - GalleryGeometry::padding;
            qreal x = pos.x() - GalleryGeometry::padding;
            if (y < 0 || x < 0)
                return -1;
            const int row = int(y / (g.tileHeight + GalleryGeometry::spacing));
            int col = int(x / (g.tileWidth + GalleryGeometry::spacing));
            if (col >= g.columns || y - row * (g.tileHeight + GalleryGeometry::spacing) > g.tileHeight
                || x - col * (g.tileWidth + GalleryGeometry::spacing) > g.tileWidth)
                return -1;
            if (layoutDirection() == Qt::RightToLeft)
                col = g.columns - 1 - col;
            const qsizetype k = qsizetype(row) * g.columns + col;
            return k < group.count ? group.start + k : -1;
        }
        top += height;
    }
    return -1;
}

void GalleryCanvas::paintHeader(QPainter &p, const ShotGroup &group, qreal y) const
{
    const Theme &t = currentTheme();
    const QRectF r(0, y, viewport()->width(), GalleryGeometry::headerHeight);
    p.fillRect(r, t.scheme.surface);
    p.fillRect(QRectF(0, r.bottom() - 2, r.width(), 2), t.scheme.primary);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon(rtl ? r.right() - 12 - 18 : 12, y + 13, 18, 18);
    paintIcon(p, glyph(Icon::schedule), icon, t.scheme.primary);
    QFont title = TextStyle { 15, 700 }.font();
    p.setFont(title);
    p.setPen(t.scheme.primary);
    const QString text
        = twoDigits(group.hour) + QStringLiteral(":00 – ") + twoDigits(group.hour) + QStringLiteral(":59");
    const QRectF textRect = rtl ? QRectF(12, y, r.width() - 12 - 18 - 8 - 12, r.height() - 2)
                                : QRectF(12 + 18 + 8, y, r.width() - 12 - 18 - 8 - 12, r.height() - 2);
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
    p.setFont(t.bodySmall.font());
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), l10n::texts().soAnh(group.count));
}

void GalleryCanvas::paintTile(QPainter &p, qsizetype shot, const QRectF &tile)
{
    const Theme &t = currentTheme();
    const ScreenshotRef &ref = m_sorted[shot];
    const QRectF thumb(tile.left(), tile.top(), tile.width(), tile.height() - GalleryGeometry::captionHeight);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 10, 10);
    p.save();
    p.setClipPath(clip);
    p.fillRect(thumb, t.scheme.surfaceContainerHigh);
    const qreal dpr = devicePixelRatioF();
    const QSize wanted = (thumb.size() * dpr).toSize();
    ++m_visible;
    if (std::optional<QImage> image = m_images.image(ref.id, wanted)) {
        const QSizeF fitted = QSizeF(image->size()).scaled(thumb.size(), Qt::KeepAspectRatio);
        const QRectF target(thumb.center().x() - fitted.width() / 2, thumb.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *image);
        ++m_painted;
    } else if (m_images.failed(ref.id)) {
        ++m_painted; // an image that fails leaves its tile empty
    }
    p.restore();
    QString caption = hhmm(ref.takenAt);
    const int gap = gapMinutes(m_sorted, shot, m_interval);
    if (gap > 0)
        caption += QStringLiteral("  ") + l10n::texts().cachPhut(gap);
    QFont font = TextStyle { 12 }.font();
    p.setFont(font);
    p.setPen(t.scheme.onSurfaceVariant);
    const QRectF captionRect(tile.left(), thumb.bottom(), tile.width(), GalleryGeometry::captionHeight);
    p.drawText(captionRect, Qt::AlignCenter, QFontMetrics(font).elidedText(caption, Qt::ElideRight, int(tile.width())));
}

void GalleryCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = currentTheme();
    p.fillRect(viewport()->rect(), t.scheme.surface);
    const GalleryGeometry g = geometry();
    const qreal scroll = verticalScrollBar()->value();
    const qreal height = viewport()->height();
    m_visible = 0;
    m_painted = 0;
    qreal top = -scroll;
    for (qsizetype gi = 0; gi < m_groups.size(); ++gi) {
        const ShotGroup &group = m_groups[gi];
        const qreal groupHeight = GalleryGeometry::headerHeight + g.gridHeight(group.count);
        if (top > height)
            break;
        if (top + groupHeight >= 0 && g.gridWidth > 0) {
            const qreal gridTop = top + GalleryGeometry::headerHeight + GalleryGeometry::padding;
            const qreal rowHeight = g.tileHeight + GalleryGeometry::spacing;
            const int rows = (group.count + g.columns - 1) / g.columns;
            const int firstRow = std::max(0, int(std::floor((-gridTop) / rowHeight)));
            const int lastRow = std::min(rows - 1, int(std::floor((height - gridTop) / rowHeight)));
            for (int row = firstRow; row <= lastRow; ++row)
                for (int col = 0; col < g.columns; ++col) {
                    const qsizetype k = qsizetype(row) * g.columns + col;
                    if (k >= group.count)
                        break;
                    const int x = layoutDirection() == Qt::RightToLeft ? g.columns - 1 - col : col;
                    paintTile(p, group.start + k,
                        QRectF(GalleryGeometry::padding + x * (g.tileWidth + GalleryGeometry::spacing),
                            gridTop + row * rowHeight, g.tileWidth, g.tileHeight));
                }
        }
        top += groupHeight;
    }
    // The current group's header stays pinned at the top until the next one pushes it up.
    top = -scroll;
    for (qsizetype gi = 0; gi < m_groups.size(); ++gi) {
        const qreal groupHeight = GalleryGeometry::headerHeight + g.gridHeight(m_groups[gi].count);
        if (top > height)
            break;
        if (top + groupHeight > 0) {
            const qreal y = std::min(std::max(top, 0.0), top + groupHeight - GalleryGeometry::headerHeight);
            paintHeader(p, m_groups[gi], y);
        }
        top += groupHeight;
    }
    Q_EMIT painted();
}

void GalleryCanvas::mouseMoveEvent(QMouseEvent *event)
{
    viewport()->setCursor(shotAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void GalleryCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const qsizetype at = shotAt(event->position());
    if (event->button() == Qt::LeftButton && at >= 0)
        Q_EMIT opened(at);
}

bool GalleryCanvas::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- HourGallery ----

HourGallery::HourGallery(ShotImages &images, QList<ScreenshotRef> shots, int interval, Open onOpen, QWidget *parent)
    : QWidget(parent)
    , m_interval(interval)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("hourGallery"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_chipArea = new QScrollArea;
    m_chipArea->setObjectName(QStringLiteral("galleryChips"));
    m_chipArea->setFrameShape(QFrame::NoFrame);
    m_chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setWidgetResizable(true);
    column->addWidget(m_chipArea);
    m_canvas = new GalleryCanvas(images);
    column->addWidget(m_canvas, 1);
    connect(m_canvas, &GalleryCanvas::currentGroupChanged, this, &HourGallery::setCurrent);
    connect(m_canvas, &GalleryCanvas::opened, this, [this](qsizetype index) {
        if (m_onOpen)
            m_onOpen(m_sorted, index);
    });
    setShots(std::move(shots));
}

void HourGallery::setShots(QList<ScreenshotRef> shots)
{
    m_sorted = newestFirst(std::move(shots));
    m_groups = groupShots(m_sorted);
    if (m_current >= m_groups.size())
        m_current = 0;
    m_canvas->setShots(m_sorted, m_groups, m_interval);
    rebuildChips();
}

void HourGallery::rebuildChips()
{
    m_chips.clear();
    if (QWidget *old = m_chipArea->takeWidget())
        old->deleteLater();
    m_chipArea->setVisible(m_groups.size() >= 2);
    if (m_groups.size() < 2)
        return;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        auto *chip = new Chip(l10n::texts().gioTron(twoDigits(m_groups[i].hour)));
        chip->setCheckable(true);
        chip->setShowCheckmark(false);
        chip->setChecked(i == m_current);
        QFont f = chip->font();
        chip->setFont(f);
        connect(chip, &QAbstractButton::clicked, this, [this, i] { jump(i); });
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addStretch(1);
    m_chipArea->setWidget(row);
    m_chipArea->setFixedHeight(row->sizeHint().height());
}

void HourGallery::jump(qsizetype group)
{
    setCurrent(group);
    m_canvas->scrollToGroup(group);
}

void HourGallery::setCurrent(qsizetype index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_current = index;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == index);
    if (Chip *chip = m_chips.value(index)) {
        // Centre the current hour's chip in its row.
        QScrollBar *bar = m_chipArea->horizontalScrollBar();
        const int centre = chip->geometry().center().x() - m_chipArea->viewport()->width() / 2;
        auto *anim = new QVariantAnimation(bar);
        anim->setDuration(scaledDuration(200));
        anim->setStartValue(bar->value());
        anim->setEndValue(std::clamp(centre, 0, bar->maximum()));
        connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
        if (anim->duration() == 0) {
            bar->setValue(anim->endValue().toInt());
            delete anim;
        } else {
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}

// ---- ScreenshotsTab ----

ScreenshotsTab::ScreenshotsTab(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_day(DayStrip::today())
    , m_images(std::make_shared<ShotImages>(store, device))
    , m_offline(store.offline())
{
    setObjectName(QStringLiteral("screenshotsTab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(4);
    QPointer<ScreenshotsTab> self(this);
    m_strip = new DayStrip(
        m_day,
        [self](const QDate &d) {
            if (self)
                self->pick(d);
        },
        std::nullopt, 7);
    m_column->addWidget(m_strip);
    m_shotEvents = store.shotEvents().listen(this, [self](const QString &deviceId) {
        if (self)
            self->onShot(deviceId);
    });
    QCoro::Task<void> list = load();
    QCoro::Task<void> days = loadDays();
    Q_UNUSED(list);
    Q_UNUSED(days);
    // A newer policy of the device (screenshots switched on or off) redraws the tab.
    connect(&store, &FamilyStore::updated, this, [self](const StoreChange &change) {
        if (self && (change.areas & ChangeArea::connection))
            self->onConnection();
        if (!self || change.deviceId != self->m_device.id)
            return;
        for (const Device &d : self->m_store.devices())
            if (d.id == self->m_device.id
                && !(d.policy.screenshots == self->m_device.policy.screenshots
                    && d.status.shotsState == self->m_device.status.shotsState)) {
                self->m_device = d;
                self->draw();
            }
    });
}

ScreenshotsTab::~ScreenshotsTab() = default;

void ScreenshotsTab::setDevice(const Device &device)
{
    const bool other = device.id != m_device.id;
    m_device = device;
    if (!other) {
        draw();
        return;
    }
    m_images = std::make_shared<ShotImages>(m_store, device);
    m_gallery = nullptr;
    m_galleryDay.clear();
    QCoro::Task<void> list = load();
    QCoro::Task<void> days = loadDays();
    Q_UNUSED(list);
    Q_UNUSED(days);
}

void ScreenshotsTab::pick(const QDate &day)
{
    m_day = day;
    m_strip->setSelected(day);
    QCoro::Task<void> list = load();
    Q_UNUSED(list);
}

void ScreenshotsTab::onShot(const QString &deviceId)
{
    if (deviceId != m_device.id || m_day != DayStrip::today())
        return;
    QCoro::Task<void> list = load();
    Q_UNUSED(list);
}

// Back on line: a list that could not be read is read again, and so is
// today's, whose shot events may have been missed meanwhile; the days with
// shots may have been read as none.
void ScreenshotsTab::onConnection()
{
    const bool wasOffline = std::exchange(m_offline, m_store.offline());
    if (!wasOffline || m_offline)
        return;
    if (m_error || m_day == DayStrip::today()) {
        QCoro::Task<void> list = load();
        Q_UNUSED(list);
    }
    QCoro::Task<void> days = loadDays();
    Q_UNUSED(days);
}

QCoro::Task<void> ScreenshotsTab::load()
{
    ++m_loads;
    m_loading = true;
    draw();
    std::optional<LatestLoad::Outcome<QList<ScreenshotRef>>> outcome
        = co_await m_latest.run(m_store.historyOps().screenshotsOn(m_device, m_day));
    // The newest load wins; a shot event that came meanwhile replaced this one.
    if (!outcome)
        co_return;
    m_loading = false;
    m_error = outcome->failure ? std::optional(noteFailure(outcome->failure)) : std::nullopt;
    m_shots = std::move(outcome->value);
    draw();
}

QCoro::Task<void> ScreenshotsTab::loadDays()
{
    return m_strip->markDaysFrom(m_store.historyOps().historyDays(m_device), &HistoryDays::shots);
}

QWidget *ScreenshotsTab::listArea()
{
    const S &txt = l10n::texts();
    if (m_loading && !m_gallery) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(new Spinner, 0, Qt::AlignHCenter);
        column->addStretch(2);
        return box;
    }
    if (m_error)
        return centredPanel(nullptr, QString(), *m_error);
    if (!m_shots)
        return new QWidget;
    if (m_shots->isEmpty()) {
        QString text = txt.khongCoAnhNgay(dayMonth(m_day));
        if (m_day == DayStrip::today())
            if (const auto reason = shotsReason(m_device))
                text += QStringLiteral("\n\n") + *reason;
        return centredPanel(nullptr, QString(), text);
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *hint = new QHBoxLayout;
    hint->setContentsMargins(16, 0, 16, 0);
    hint->setSpacing(8);
    hint->addWidget(new IconView(Icon::info, 16, role::onSurfaceVariant), 0, Qt::AlignTop);
    auto *hintText = new Label(txt.chiLuuKhiManHinhDoi(), currentTheme().bodySmall, role::onSurfaceVariant);
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
    QPointer<ScreenshotsTab> self(this);
    m_gallery = new HourGallery(*m_images, *m_shots, m_device.policy.screenshots.intervalSec,
        [self](const QList<ScreenshotRef> &sorted, qsizetype index) {
            if (self)
                self->openViewer(sorted, index);
        });
    m_galleryDay = dateKey(m_day);
    column->addWidget(m_gallery, 1);
    return box;
}

void ScreenshotsTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The gallery and its notes are made again in the new language.
        m_galleryDay.clear();
        draw();
    }
}

void ScreenshotsTab::draw()
{
    const S &txt = l10n::texts();
    const bool off = !m_device.policy.screenshots.enabled;
    m_strip->setVisible(!off);
    // A reload of the same day regroups the gallery in place: the scroll position stays.
    if (!off && m_gallery && !m_loading && m_shots && !m_shots->isEmpty() && !m_error && m_galleryDay == dateKey(m_day)
        && m_body) {
        m_gallery->setShots(*m_shots);
        Q_EMIT drawn();
        return;
    }
    if (!off && m_loading && m_gallery && m_galleryDay == dateKey(m_day))
        return; // the gallery stays while today's list reloads
    m_gallery = nullptr;
    QWidget *next;
    if (off) {
        auto *icon = new IconView(ReportsIcon::camera, 48, role::onSurfaceVariant);
        next = centredPanel(icon, txt.chupAnhManHinhDang(), txt.batTrongMucDieuKhien());
        next->setObjectName(QStringLiteral("shotsOff"));
    } else {
        next = listArea();
    }
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_column->addWidget(next, 1);
    Q_EMIT drawn();
}

void ScreenshotsTab::openViewer(const QList<ScreenshotRef> &sorted, qsizetype index)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    nav->pushPage(new ScreenshotViewer(sorted, int(index), m_images));
}

} // namespace hvt
