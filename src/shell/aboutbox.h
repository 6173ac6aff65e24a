// The about box of the Help menu: product, maker, version and notices.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>

namespace Ui {
class AboutBox;
}

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    using Translator = std::function<QString(const QString &)>;

    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    // The text hook every shown text passes through; the identity until the
    // main window supplies its own.
    void setTranslator(Translator translate);

    // The picture along the bottom of the panel, drawn for the given size.
    static QPixmap picture(const QSize &size);

    QLabel *Label1 = nullptr; // maker
    QLabel *Label3 = nullptr; // product
    QLabel *Label7 = nullptr; // version line
    QLabel *Label2 = nullptr; // maker's notice line
    QLabel *Label4 = nullptr; // "Warning:"
    QLabel *Label5 = nullptr; // legal notice
    QLabel *Image1 = nullptr; // picture along the panel's bottom
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();

private:
    std::unique_ptr<Ui::AboutBox> ui;
    Translator m_translate;
};
