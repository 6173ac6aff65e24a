// The import wizard: customers, rental items or products from a delimited
// text file, through a preview, into the store in one transaction.
#pragma once

#include <memory>

#include <QWizard>

#include "records/csvimport.h"

namespace Ui {
class TImpForm;
}
class StoreContext;
class TGProgForm;

class TImpForm : public QWizard {
    Q_OBJECT
public:
    explicit TImpForm(StoreContext &store, QWidget *parent = nullptr);
    ~TImpForm() override;

    int FieldCount = 0;
    int LastTarget = 0; // 0 none yet, 1 customers, 2 rental items, 3 products
    int CategoryID = -1;
    TGProgForm *ProgressForm = nullptr;

    // Chooses the file without the file dialog, as Browse does on OK.
    void setFileName(const QString &path);
    // The value cell of mapping row k (from 1).
    void setMapping(int k, const QString &field);
    QString mapping(int k) const;
    int mappingRows() const;
    // What the wizard would read, from its controls.
    csvimport::Settings settings() const;

    bool validateCurrentPage() override;
    void accept() override;

public slots:
    bool Wizard2BeforeNext(int page);
    bool Wizard2FinishClick();
    void BitBtn4Click();
    void Button1Click();

private:
    void RadioButtonClick();
    csvimport::Target target() const;
    void rebuildMapping(int rows, csvimport::Target target);
    void showImportError(const std::exception &e);

    StoreContext &m_store;
    std::unique_ptr<Ui::TImpForm> ui;
};

