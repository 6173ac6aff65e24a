/*
 * Takes one picture from a webcam and saves it to the file set on the capture control. Showing the
 * dialog fills the camera list and opens the remembered camera; choosing another one remembers and
 * opens that instead. Button1Click closes with OK only after both grabbing and saving have worked.
 * Ending the dialog closes the camera.
 */
#include "records/FormCapture.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/videocap.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "ui_FormCapture.h"

TFormCapture::TFormCapture(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TFormCapture)
{
    ui->setupUi(this);
    records::fixDialog(this, 497, 312);
    // The activated signal comes only from the user's choice, so the index set in FormShow does
    // not overwrite the remembered camera.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TFormCapture::ComboBox1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormCapture::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // Finished follows every done(), whether OK or Cancel, so the camera is released either way.
    connect(this, &QDialog::finished, this, &TFormCapture::FormClose);
}

TFormCapture::~TFormCapture() = default;

ui::VideoCap *TFormCapture::VideoCap1() const { return ui->VideoCap1; }

void TFormCapture::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormCapture::FormShow()
{
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(ui::VideoCap::GetDriverList());
    // A remembered camera that is gone selects nothing, and opening then
    // says that no driver is selected.
    ui->ComboBox1->setCurrentIndex(m_store.CapDriver < ui->ComboBox1->count() ? m_store.CapDriver : -1);
    // A negative CapDriver opens nothing. With 2 remembered and two cameras listed, 2 < 2 fails
    // and the box gets -1, but CapDriver keeps its 2 for when the camera is back.
    if (m_store.CapDriver >= 0) {
        ui->VideoCap1->setDriverIndex(ui->ComboBox1->currentIndex());
        OpenDriver();
    }
}

void TFormCapture::ComboBox1Change(int index)
{
    if (ui->ComboBox1->count() == 0 || index < 0)
        return;
    m_store.CapDriver = index;
    ui->VideoCap1->setDriverIndex(index);
    OpenDriver();
}

void TFormCapture::OpenDriver()
{
    ui::runOrShowError([this] { ui->VideoCap1->setDriverOpen(true); });
}

void TFormCapture::Button1Click()
{
    // Without a picture saved there is nothing for the customer's record to
    // point at: the dialog says so and stays open.
    if (!ui->VideoCap1->GrabFrame()) {
        records::message(QStringLiteral("No camera is open, or it gave no picture: no photograph was taken."),
                         ui::Icon::Warning);
        return;
    }
    if (!ui->VideoCap1->SaveAsDIB()) {
        records::message(QStringLiteral("The photograph could not be saved as %1.").arg(ui->VideoCap1->SingleImageFile),
                         ui::Icon::Warning);
        return;
    }
    done(ui::mrOk);
}

void TFormCapture::FormClose() { ui->VideoCap1->setDriverOpen(false); }
