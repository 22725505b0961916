#include "media/call_parts.h"

#include "kit/icons.h"
#include "media/call_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace hvt {

QWidget *runningCallNote(const QString &label, QWidget *parent)
{
    if (label.isEmpty())
        return nullptr;
    auto *pill = new QWidget(parent);
    pill->setObjectName(QStringLiteral("runningCallNote"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(
        QStringLiteral("#runningCallNote { background: rgba(255,255,255,0.16); border-radius: 16px; }"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(new IconView(glyph(CallIcon::call), 18, QColor(0x7C, 0xD9, 0x92)));
    auto *text = new QLabel(label, pill);
    text->setTextFormat(Qt::PlainText);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(pal);
    row->addWidget(text);
    return pill;
}

} // namespace hvt
