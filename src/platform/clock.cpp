/*
 * Paints an analog clock on a 200-unit square centred in the widget, whatever its size. A
 * one-second timer asks for the repaint, and each paint reads the time afresh.
 */
#include "platform/clock.h"

#include <QPainter>
#include <QPalette>
#include <QTime>

TClock::TClock(QWidget *parent) : QWidget(parent)
{
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_tick.start(1000);
}

void TClock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(side / 200.0, side / 200.0);

    const QColor navy(0, 0, 128);
    p.setPen(QPen(navy, 3));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(QPointF(0, 0), 95, 95);
    for (int i = 0; i < 60; ++i) {
        p.setPen(QPen(navy, i % 5 == 0 ? 3 : 1));
        p.drawLine(QPointF(0, i % 5 == 0 ? -80 : -86), QPointF(0, -90));
        // Sixty turns of 6 degrees make a full circle, so the hands below start upright again.
        p.rotate(6.0);
    }
    const QTime now = QTime::currentTime();
    auto hand = [&](double angle, double length, double width, const QColor &color) {
        p.save();
        p.rotate(angle);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 8), QPointF(0, -length));
        p.restore();
    };
    // The hour hand creeps with the minutes: 15:30 gives 30 * (3 + 0.5) = 105 degrees clockwise
    // from twelve.
    hand(30.0 * ((now.hour() % 12) + now.minute() / 60.0), 50, 6, navy);
    hand(6.0 * (now.minute() + now.second() / 60.0), 72, 4, navy);
    hand(6.0 * now.second(), 80, 1.5, QColor(200, 0, 0));
}
