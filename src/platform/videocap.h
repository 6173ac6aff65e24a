// Webcam capture for the member photograph: the machine's cameras listed by
// index, one opened into a preview area, a frame grabbed and saved as a
// bitmap file. The cameras come from Qt Multimedia; tests put a source of
// their own in its place, as they answer the dialogs.
#pragma once

#include <memory>

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace ui {

// Where frames come from.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // One name per camera, by index.
    virtual QStringList drivers() = 0;
    // Opens the camera of that index; false when it cannot be opened.
    virtual bool open(int index) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The newest frame, null while the camera has given none.
    virtual QImage frame() = 0;
};

// Installs (or with nullptr removes) a source in place of the machine's
// cameras; the caller keeps ownership.
void setCaptureSource(CaptureSource *source);

// The capture area: shows the open camera's picture on black.
class VideoCap : public QWidget {
    Q_OBJECT
public:
    explicit VideoCap(QWidget *parent = nullptr);
    ~VideoCap() override;

    // The cameras of the machine, at most ten, by index.
    static QStringList GetDriverList();

    void setDriverIndex(int index);
    bool DriverOpen() const;
    // Opening throws std::runtime_error with "No capture driver selected" or
    // "Can not connect capture driver with capture window"; closing never
    // throws. Setting the state that already holds does nothing.
    void setDriverOpen(bool open);

    // Grabs the open camera's frame; false when no camera is open or it gave
    // no frame.
    bool GrabFrame();
    // Writes the grabbed frame as a bitmap to SingleImageFile; false when
    // there is no frame or the file cannot be written.
    bool SaveAsDIB();
    QString SingleImageFile = QStringLiteral("Capture.bmp");

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    CaptureSource &source();

    std::unique_ptr<CaptureSource> m_cameras;
    int m_driverIndex = -1;
    QImage m_grabbed;
    QImage m_preview;
    int m_previewTimer = 0;
};

} // namespace ui
