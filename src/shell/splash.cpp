/*
 * Paints a splash picture in code and keeps it on the screen for a set time. The constructor
 * renders the picture once into the label; showAndHold then centres the window, forces its first
 * paint and puts the calling thread to sleep. The drawing is static and uses no window state, so
 * it can be made for another size without a splash window.
 */
#include "shell/splash.h"
#include "core/texts.h"
#include "ui_splash.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QThread>

namespace {

// A disc seen from above: a silver face, a darker data ring and the hole.
void drawDisc(QPainter &p, const QPointF &centre, qreal radius)
{
    // The focal point sits up and to the left of the centre, so the highlight falls there and the
    // disc looks lit from that side.
    QRadialGradient face(centre, radius, centre - QPointF(radius / 3, radius / 3));
    face.setColorAt(0.0, QColor(250, 250, 252));
    face.setColorAt(0.6, QColor(190, 200, 215));
    face.setColorAt(1.0, QColor(120, 135, 160));
    p.setPen(QPen(QColor(70, 80, 100), 1.5));
    p.setBrush(face);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(150, 160, 180), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius * 0.62, radius * 0.62);
    p.setBrush(QColor(48, 92, 158));
    p.drawEllipse(centre, radius * 0.16, radius * 0.16);
}

} // namespace

TSplash::TSplash(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::Splash>())
{
    ui->setupUi(this);
    Image1 = ui->Image1;
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(400, 300);
    Image1->setPixmap(picture(Image1->size()));
}

TSplash::~TSplash() = default;

void TSplash::showAndHold(int milliseconds)
{
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    // Let the window system map the window and deliver its first paint; the
    // hold below deliberately handles nothing else.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Paints at once instead of queuing an update, which the sleeping thread could not handle.
    repaint();
    // Zero or less skips the hold; a negative value cast to unsigned would become a huge wait.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QPixmap TSplash::picture(const QSize &size)
{
    // A new pixmap has undefined content; the sky gradient below fills all of it before anything
    // else is drawn.
    QPixmap pixmap(size);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(48, 92, 158));
    sky.setColorAt(1.0, QColor(14, 28, 60));
    p.fillRect(QRectF(0, 0, w, h), sky);

    // A strip of film along the bottom.
    const QRectF strip(0, h * 0.72, w, h * 0.16);
    p.fillRect(strip, QColor(20, 20, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 225));
    const qreal hole = strip.height() * 0.18;
    // At 400 by 300 the strip is 48 high, a hole 8.64 and the step about 19. Both rows keep 0.6 of
    // a hole to the strip's edge, as the lower one starts 1.6 holes above the bottom.
    for (qreal x = 6; x < w; x += hole * 2.2) {
        p.drawRect(QRectF(x, strip.top() + hole * 0.6, hole, hole));
        p.drawRect(QRectF(x, strip.bottom() - hole * 1.6, hole, hole));
    }

    drawDisc(p, QPointF(w * 0.78, h * 0.36), h * 0.22);
    // Drawn last so that it lies on top: at 400 by 300 the centres are 70 apart and the radii 66
    // and 45.
    drawDisc(p, QPointF(w * 0.64, h * 0.50), h * 0.15);

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(qRound(h * 0.16));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(w * 0.06, h * 0.14, w * 0.6, h * 0.22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vantorel"));
    QFont sub(QStringLiteral("Arial"));
    sub.setPixelSize(qRound(h * 0.05));
    p.setFont(sub);
    p.setPen(QColor(205, 220, 245));
    p.drawText(QRectF(w * 0.06, h * 0.36, w * 0.6, h * 0.08), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Video and DVD rental"));
    p.drawText(QRectF(0, h * 0.9, w - 10, h * 0.1), Qt::AlignRight | Qt::AlignVCenter,
               kMessageCaption);
    return pixmap;
}
