// The rental item editor: one INVENTORY row edited in place through the
// store's InvSource, the titles of its disc in the multi-title panel, its
// picture and the film look-up. The command that opens it positions the row
// and puts it into insert or edit state; the editor's buttons post it.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QList>
#include <QPair>
#include <QUrl>

namespace Ui {
class TInvForm;
}
namespace storedb {
class Query;
}
class StoreContext;

class TInvForm : public QDialog {
    Q_OBJECT
public:
    explicit TInvForm(StoreContext &store, QWidget *parent = nullptr);
    ~TInvForm() override;

    // Set up by the command that opens the editor.
    void LockRef();
    void HideSaveAndCopy();
    void DisableHistory();
    // The titles of the disc with their FILMIDs, in the panel's order.
    void SetTitles(const QList<QPair<int, QString>> &titles);
    void SelectState(int state);
    void SelectFormat(int format);
    void ShowTitleCount(int count);

    // The open-picture dialog and the web browser; tests replace them.
    std::function<QString(QWidget *parent)> ChoosePicture;
    std::function<bool(const QUrl &url)> OpenUrl;
    // The address of the film look-up for a title ("" when the title is
    // blank): the film site setting, "/find" and the query q, mx and s.
    static QUrl FilmLookupUrl(const QString &site, const QString &title);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void FormShow();
    void Button1Click();
    void Button10Click();
    void Button3Click();
    void ComboBox1Change();
    void Button4Click();
    void Button5Click();
    void DBEdit22Enter();
    void DBEdit23Exit();
    void Button9Click();
    void Button7Click();
    void Button8Click();
    void Button11Click();
    void Button12Click();
    void Button6Click();

private:
    // Checks and posts the pending row; false when a check refused it.
    bool Save();
    // Prices, costs and discounts as every box's own check wants them; at
    // the first that is not, says why and puts the cursor into its box.
    bool checkAmounts();
    bool Pending() const;
    // Loads the picture box by the item's picture path; false when no file
    // was found (the box then keeps what it shows).
    bool LoadPicture(const QString &path);
    void warnNotSaved();

    StoreContext &m_store;
    std::unique_ptr<Ui::TInvForm> ui;
    storedb::Query *Query1;
};

namespace records {

// Opens the item with that FILMID in the editor, owned by owner: the disc's
// titles, the edit state, the editor shown, the pending edit cancelled unless
// it closed with OK. "Error" when there is no such item.
void openRentalItem(StoreContext &store, QWidget *owner, int filmId);
// Deletes the item with every title of its disc, after the checks and the
// question; "Record not found" when there is no such item.
void deleteRentalItem(StoreContext &store, int filmId);
// Deletes every item with the title of that item, after the question and
// the check that none is out.
void massDeleteTitle(StoreContext &store, int filmId);

} // namespace records
