// The editor of one member e-mail template (a MAIL row): subject,
// introduction and sign-off, with a preview built as a real message body.
// Closing drops what was not saved.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TConfMail;
}
class StoreContext;

class TConfMail : public QDialog {
    Q_OBJECT
public:
    TConfMail(StoreContext &store, int mailKind, QWidget *parent = nullptr);
    ~TConfMail() override;

    const int MailKind;

private slots:
    void Button3Click(); // Preview
    void Button1Click(); // Save
    void Button2Click(); // Save and Exit

private:
    // Writes the texts when they changed since the last save (or the row is
    // missing); false when they could not be written.
    bool Save();

    std::unique_ptr<Ui::TConfMail> ui;
    StoreContext &m_store;
    bool m_rowExists = false;
    bool m_changed = false;
};
