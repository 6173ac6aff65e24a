// The splash picture shown while the program builds its long-lived windows.
#pragma once

#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPixmap>

namespace Ui {
class Splash;
}

class TSplash : public QDialog {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);
    ~TSplash() override;

    // Shows the picture centred on the screen, paints it at once and then
    // holds the thread for the given time without handling any other event,
    // so the picture stays up while start-up goes on.
    void showAndHold(int milliseconds = 2000);

    // The splash picture, drawn for the given size.
    static QPixmap picture(const QSize &size);

    QLabel *Image1 = nullptr; // the picture, filling the window

private:
    std::unique_ptr<Ui::Splash> ui;
};
