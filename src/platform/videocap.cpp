/*
 * Shows a camera's picture in a widget and saves one frame of it as a bitmap. Frames reach the
 * source through a video sink, which keeps the newest; a timer copies that into the preview, and a
 * grab waits for one when none has come yet. The widget talks to a CaptureSource only, either the
 * installed one or its own camera source made on first use. A driver index must be set before
 * opening, and a grab must succeed before saving.
 */
#include "platform/videocap.h"

#include "core/workingfile.h"

#include <stdexcept>

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QTimerEvent>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace ui {

namespace {

// Not owned. While set, it takes the place of the cameras for all VideoCap widgets.
CaptureSource *g_source = nullptr;

constexpr int kMaxDrivers = 10;

// The machine's cameras through Qt Multimedia.
class CameraSource : public CaptureSource {
public:
    static QStringList cameraNames()
    {
        QStringList names;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            names << d.description();
        return names;
    }

    QStringList drivers() override { return cameraNames(); }

    bool open(int index) override
    {
        close();
        // The list is read afresh, so an index taken from an earlier list may be out of range by
        // now.
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        if (index < 0 || index >= inputs.size())
            return false;
        m_camera = std::make_unique<QCamera>(inputs.at(index));
        m_sink = std::make_unique<QVideoSink>();
        // Each new frame overwrites the last, so frame() returns at once. With the sink as context
        // object the connection ends when the sink is destroyed.
        QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                         [this](const QVideoFrame &f) { m_last = f.toImage(); });
        m_session.setCamera(m_camera.get());
        m_session.setVideoSink(m_sink.get());
        m_camera->start();
        if (m_camera->error() != QCamera::NoError) {
            close();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (m_camera)
            m_camera->stop();
        // The session does not own the camera or the sink, so it lets go of both before they are
        // deleted.
        m_session.setCamera(nullptr);
        m_session.setVideoSink(nullptr);
        m_camera.reset();
        m_sink.reset();
        // Without this a reopened source would hand out the previous camera's last picture as its
        // first.
        m_last = QImage();
    }

    bool isOpen() const override { return m_camera != nullptr; }

    QImage frame() override { return m_last; }

private:
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
    QImage m_last;
};

} // namespace

void setCaptureSource(CaptureSource *source) { g_source = source; }

VideoCap::VideoCap(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole area, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoCap::~VideoCap()
{
    // A running timer means this widget opened the source; otherwise source() might create one
    // just to close it.
    if (m_previewTimer)
        source().close();
}

CaptureSource &VideoCap::source()
{
    if (g_source)
        return *g_source;
    if (!m_cameras)
        m_cameras = std::make_unique<CameraSource>();
    return *m_cameras;
}

QStringList VideoCap::GetDriverList()
{
    if (g_source)
        return g_source->drivers().mid(0, kMaxDrivers);
    return CameraSource::cameraNames().mid(0, kMaxDrivers);
}

void VideoCap::setDriverIndex(int index)
{
    if (index == m_driverIndex)
        return;
    // The old camera is closed while its index still holds. The new one is not opened here; the
    // caller does that.
    setDriverOpen(false);
    m_driverIndex = index;
}

// The timer id doubles as the open flag: 0 means closed.
bool VideoCap::DriverOpen() const { return m_previewTimer != 0; }

void VideoCap::setDriverOpen(bool open)
{
    if (open == DriverOpen())
        return;
    if (!open) {
        killTimer(m_previewTimer);
        m_previewTimer = 0;
        source().close();
        m_preview = QImage();
        update();
        return;
    }
    if (m_driverIndex < 0)
        throw std::runtime_error("No capture driver selected");
    if (!source().open(m_driverIndex))
        throw std::runtime_error("Can not connect capture driver with capture window");
    // The timer starts only after a successful open, so a throw above leaves the state closed. 100
    // ms gives about ten pictures a second.
    m_previewTimer = startTimer(100);
}

bool VideoCap::GrabFrame()
{
    // Dropped first, so that after a failed grab SaveAsDIB returns false instead of writing an
    // older picture.
    m_grabbed = QImage();
    if (!DriverOpen())
        return false;
    // A camera just opened needs a moment for its first frame.
    QDeadlineTimer deadline(2000);
    m_grabbed = source().frame();
    while (m_grabbed.isNull() && source().isOpen() && !deadline.hasExpired()) {
        // Frames arrive as events, so the loop must run while waiting: rounds of 20 ms, about 100
        // at most in the 2 seconds. Other events run too, hence the repeated isOpen() test.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        m_grabbed = source().frame();
    }
    m_preview = m_grabbed;
    update();
    return !m_grabbed.isNull();
}

bool VideoCap::SaveAsDIB()
{
    if (!DriverOpen() || m_grabbed.isNull())
        return false;
    // The picture replaces an earlier one of that name only when written
    // whole and flushed to disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty result from replaceFile counts as success.
    return m_grabbed.save(&buffer, "BMP") && core::replaceFile(SingleImageFile, bytes).isEmpty();
}

void VideoCap::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_previewTimer)
        return QWidget::timerEvent(event);
    // The preview follows the camera without waiting for it.
    if (source().isOpen()) {
        m_preview = source().frame();
        update();
    }
}

void VideoCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_preview.isNull()) {
        // A 640x480 frame in a 400x240 area becomes 320x240, drawn 40 pixels from the left and 0
        // from the top.
        const QImage scaled = m_preview.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }
}

} // namespace ui
