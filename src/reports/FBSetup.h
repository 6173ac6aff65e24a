// "Setup Barcode": the store's label layout (the bar and four info lines)
// with a live preview of one label, kept in the five BARCODE rows.
#pragma once

#include <memory>

#include <QDialog>

#include "reports/labellayout.h"

namespace Ui {
class TFBSetup;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class StoreContext;

class TFBSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFBSetup(StoreContext &store, QWidget *parent = nullptr);
    ~TFBSetup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Button1Click();

private:
    struct InfoControls {
        QComboBox *align;
        QLineEdit *fontSize;
        QComboBox *show;
        QLineEdit *ypos;
        QCheckBox *visible;
        QCheckBox *bold;
        QLabel *line;
    };

    void FormCreate();
    void ConnectPreview();
    void BarHeightChanged();
    void BarTopChanged();
    void LabelHeightChanged();
    void BarAlignmentChanged();
    void InfoTopChanged(int n);
    void InfoFontSizeChanged(int n);
    void InfoAlignmentChanged(int n);
    void InfoShowChanged(int n);
    void InfoVisibleChanged(int n);
    void InfoBoldChanged(int n);
    // The boxes read into a layout; false (the box named and focused) when
    // one does not hold the number it must.
    bool ReadControls(reports::LabelLayout &layout);

    StoreContext &m_store;
    std::unique_ptr<Ui::TFBSetup> ui;
    InfoControls m_info[4];
};
