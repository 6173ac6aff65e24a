/*
 * Fills the format list from one table of renderers and turns the dialog's widgets into a
 * destination, format, file name and copy count. The widgets hold the only state: each getter
 * reads them afresh, so the slots use the same getters as the caller does after OK. A change of
 * destination or file name runs UpdateControls, and OK passes through OkClick, which may still
 * complete the name.
 */
#include "reports/outputoptions.h"

#include <QFileDialog>
#include <QFileInfo>

#include "core/paths.h"
#include "ui_outputoptions.h"

namespace {

struct Renderer {
    const char *name;
    const char *mask;
};
// Indexed by Format, and the list is filled in this order, so enum value, row and list index must
// stay equal.
const Renderer kRenderers[] = {
    {"Adobe Acrobat (PDF)", "*.pdf"},
    {"Web Page (HTML)", "*.html;*.htm"},
    {"Rich Text Format (RTF)", "*.rtf"},
};

} // namespace

TOutputOptions::TOutputOptions(QWidget *parent) : QDialog(parent), ui(new Ui::TOutputOptions)
{
    ui->setupUi(this);
    for (const Renderer &r : kRenderers)
        ui->Format->addItem(QString::fromLatin1(r.name));
    connect(ui->Browse, &QPushButton::clicked, this, &TOutputOptions::BrowseClick);
    connect(ui->OkButton, &QPushButton::clicked, this, &TOutputOptions::OkClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton *b : {ui->Printer, ui->Preview, ui->File})
        connect(b, &QRadioButton::toggled, this, &TOutputOptions::UpdateControls);
    connect(ui->FileName, &QLineEdit::textChanged, this, &TOutputOptions::UpdateControls);
    // The widgets took their first values before the signals were connected, so the enabled states
    // are set once by hand.
    UpdateControls();
}

// Defined here because unique_ptr needs the complete Ui::TOutputOptions to delete it.
TOutputOptions::~TOutputOptions() = default;

QString TOutputOptions::formatName(Format format) { return QString::fromLatin1(kRenderers[format].name); }
QString TOutputOptions::formatMask(Format format) { return QString::fromLatin1(kRenderers[format].mask); }

TOutputOptions::Destination TOutputOptions::destination() const
{
    return ui->Printer->isChecked() ? ToPrinter : ui->File->isChecked() ? ToFile : ToPreview;
}

// With nothing selected currentIndex() is -1; that counts as the first format, so the result stays
// a valid index into kRenderers.
TOutputOptions::Format TOutputOptions::format() const { return Format(qMax(0, ui->Format->currentIndex())); }
QString TOutputOptions::fileName() const
{
    // A name typed without a folder goes where the file dialog starts.
    const QString typed = ui->FileName->text().trimmed();
    return typed.isEmpty() ? typed : documentsFilePath(typed);
}

QString TOutputOptions::startFolder() { return documentsFolder(); }
int TOutputOptions::copies() const { return ui->Copies->value(); }

void TOutputOptions::UpdateControls()
{
    const bool file = ui->File->isChecked();
    ui->Format->setEnabled(file);
    ui->FileName->setEnabled(file);
    ui->Browse->setEnabled(file);
    ui->Copies->setEnabled(ui->Printer->isChecked());
    // A file output needs a file name.
    ui->OkButton->setEnabled(!file || !fileName().isEmpty());
}

void TOutputOptions::BrowseClick()
{
    const Format f = format();
    // Qt parts patterns by blanks, so the HTML filter reads "Web Page (HTML) (*.html *.htm)".
    const QString filter = QStringLiteral("%1 (%2)").arg(formatName(f), formatMask(f).replace(QLatin1Char(';'), QLatin1Char(' ')));
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), fileName().isEmpty() ? startFolder() : fileName(), filter);
    if (!name.isEmpty())
        ui->FileName->setText(name);
}

// The extension is the first pattern of the mask less its asterisk: for HTML, "sales" becomes
// "sales.html".
void TOutputOptions::OkClick()
{
    if (destination() == ToFile && fileName().isEmpty())
        return;
    // A file name typed without an extension gets the renderer's own.
    if (destination() == ToFile && QFileInfo(fileName()).suffix().isEmpty())
        ui->FileName->setText(ui->FileName->text().trimmed() + formatMask(format()).section(QLatin1Char(';'), 0, 0).mid(1));
    accept();
}
