// The photo capture dialog: takes the member's photograph with a webcam and
// saves it as a bitmap file under the path the caller gives.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormCapture;
}
namespace ui {
class VideoCap;
}

class TFormCapture : public QDialog {
    Q_OBJECT
public:
    explicit TFormCapture(QWidget *parent = nullptr);
    ~TFormCapture() override;

    ui::VideoCap *VideoCap1() const;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void FormClose();
    void ComboBox1Change(int index);
    void Button1Click();

private:
    void OpenDriver();

    std::unique_ptr<Ui::TFormCapture> ui;
};

// The one capture dialog of the run, made with the main form's commands.
extern TFormCapture *FormCapture;
