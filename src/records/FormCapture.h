// The photo capture dialog: takes the member's photograph with a webcam and
// saves it as a bitmap file under the path the caller gives. The camera
// chosen is remembered in the machine settings (CapDriver).
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TFormCapture;
}
namespace ui {
class VideoCap;
}
class StoreContext;

class TFormCapture : public QDialog {
    Q_OBJECT
public:
    explicit TFormCapture(StoreContext &store, QWidget *parent = nullptr);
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

    StoreContext &m_store;
    std::unique_ptr<Ui::TFormCapture> ui;
};
