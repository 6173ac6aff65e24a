// The special offer settings: six dialogs over the OFFERS row and, for
// offers 1, 3 and 5, one flag per rental category. A dialog shows the
// stored values and hands back what the clerk set; OK stores the row's
// columns and the category flags together in one transaction, Cancel
// stores nothing. Offers 2, 4 and 5 exclude one another.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class StoreContext;
namespace storedb {
class Connection;
}

namespace counter {

// One category's flag for an offer.
struct CategoryFlag {
    qint32 catid = 0;
    QString name;
    bool on = false;
};

// The values of one dialog: its OFFERS columns and, with a category list,
// the flag column and each category's flag.
struct OfferValues {
    QList<QPair<QString, QVariant>> columns;
    QString categoryColumn; // OFFER1, OFFER3, OFFER5 or empty
    std::vector<CategoryFlag> categories;
};

// Writes the values in one transaction.
void storeOfferValues(storedb::Connection &conn, const OfferValues &values);

} // namespace counter

// What the six dialogs share: the controls that carry an OFFERS column (a
// "column" property in the layout) filled from the store and read back,
// and the category list.
class TOfferDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the stored values of the dialog's columns.
    void Load(storedb::Connection &conn);
    // The values as the controls hold them.
    counter::OfferValues Values() const;

protected:
    explicit TOfferDialog(QWidget *parent);
    // Wires OK and Cancel once the layout is set up.
    void Finish();
};

#define VANTOREL_OFFER_DIALOG(N)                                                                                      \
    namespace Ui {                                                                                                    \
    class TFOffer##N;                                                                                                 \
    }                                                                                                                 \
    class TFOffer##N : public TOfferDialog {                                                                          \
    public:                                                                                                           \
        explicit TFOffer##N(QWidget *parent = nullptr);                                                               \
        ~TFOffer##N() override;                                                                                       \
                                                                                                                      \
    private:                                                                                                          \
        std::unique_ptr<Ui::TFOffer##N> ui;                                                                           \
    };
VANTOREL_OFFER_DIALOG(1)
VANTOREL_OFFER_DIALOG(2)
VANTOREL_OFFER_DIALOG(3)
VANTOREL_OFFER_DIALOG(4)
VANTOREL_OFFER_DIALOG(5)
VANTOREL_OFFER_DIALOG(6)
#undef VANTOREL_OFFER_DIALOG

namespace counter {

// The commands of File > Special Offers. Each refuses while an offer it
// excludes is active, shows its dialog and stores its values on OK.
void Get1freeAfterxrentals1Click(StoreContext &store, QWidget *parent);
void Rentxforyamount1Click(StoreContext &store, QWidget *parent);
void Rentxgety1Click(StoreContext &store, QWidget *parent);
void Rent1nexthalfprice1Click(StoreContext &store, QWidget *parent);
void Rentxforpriceof11Click(StoreContext &store, QWidget *parent);
void Halfpricedays1Click(StoreContext &store, QWidget *parent);

} // namespace counter
