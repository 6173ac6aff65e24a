// The Options dialog: the store's name and address, closed days and weekend
// rule, tax rates and labels, receipt printer, pole display, cash drawer,
// e-mail sender, return times, logo and the unlimited plan's price.
//
// The CLOSDAYS and PDATA rows are edited in place through bound controls
// while the dialog is open; the store's settings and store rows are copied
// in before it is shown and back after OK by EditOptions.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TOptionsForm;
}
namespace storedb {
class DataSet;
}
class StoreContext;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(StoreContext &store, QWidget *parent = nullptr);
    ~TOptionsForm() override;

    // The "Options..." command on the store: the rights check, the dialog
    // filled from the store and shown, and after OK the settings taken
    // back, the machine settings saved and the SETUP rows written.
    static void EditOptions(StoreContext &store, QWidget *owner);

    // A tax rate as the dialog shows it and reads it back (the decimal
    // separator in force); false when the text is no number.
    static QString RateText(double rate);
    static bool RateValue(const QString &text, double &rate);

    // Saves the machine settings to their file; when that fails, says so,
    // naming the file, and returns false.
    static bool SaveMachineSettings(const StoreContext &store);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void ComboBox1Change();
    void Button6Click();
    void Button7Click();

private:
    // Writes what is typed into the bound boxes of a row into its fields;
    // throws when a field refuses it.
    void PutBoundEdits(storedb::DataSet *dataSet);
    // Posts CLOSDAYS then PDATA in one transaction; on failure both stay
    // pending as they were and the error is shown.
    bool PostRows();
    // The bottom feed lines: false after the message when the text is no
    // number; outside 0 to 20 the text silently becomes "0".
    bool CheckBottomFeed();
    // The bound boxes against their columns, before anything is written: a
    // number within its column's range, a value where the column needs one.
    // False after the message naming the box by its label, the box focused.
    bool CheckBoundBoxes();
    void ShowLogo(const QString &path);
    void ShowDisplayType();

    StoreContext &m_store;
    std::unique_ptr<Ui::TOptionsForm> ui;
};
