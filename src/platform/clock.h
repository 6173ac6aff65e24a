// The analog clock of the main window: it keeps itself current.
#pragma once

#include <QTimer>
#include <QWidget>

class TClock : public QWidget {
    Q_OBJECT
public:
    explicit TClock(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(168, 137); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_tick;
};
