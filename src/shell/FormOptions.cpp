/*
 * Shows and saves the store's options, kept in three places: the CLOSDAYS and PDATA rows, the
 * SETUP rows, and members of the StoreContext that go to a settings file. EditOptions drives it:
 * it checks permission, fills the boxes from the store, opens both rows for editing, shows the
 * dialog, and on OK copies the boxes back and saves them. Bound controls write straight into the
 * open rows, so those rows must be in edit state before the dialog shows and be posted or
 * cancelled after it. The OK button checks the input and posts both rows in one transaction before
 * it closes the dialog; the rest is saved after that.
 */
#include "shell/FormOptions.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/codepagecheck.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/storeschema.h"
#include "storedb/table.h"
#include "core/textformat.h"
#include "ui_FormOptions.h"

namespace {


// Stored values of the weekend rule, in the order of the boxes' items.
const char *const kStartValues[] = {"Fri", "Sat"};
const char *const kEndValues[] = {"Sat", "Sun", "Mon"};
// In the order of ComboBox4's items: FormShow turns the stored language into an index here and
// Button1Click turns the index back, so the list and the box must change together. The values are
// lower case because the stored one is lowered before it is compared.
const char *const kLanguages[] = {"english", "french", "custom"};

// Where a logo picture is fitted, keeping its proportions.
const QSize kLogoBox(680, 380);

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The whole numbers a stored integer column holds; none for another column.
std::optional<std::pair<qint64, qint64>> columnRange(const QString &table, const QString &column)
{
    // An unknown table or column ends in no range, just as a column of another type does, and
    // CheckBoundBoxes then sets no limits of its own.
    const storedb::schema::TableDef *def = storedb::schema::table(table);
    const storedb::schema::Column *col = def ? def->column(column) : nullptr;
    if (!col)
        return std::nullopt;
    switch (col->type.kind) {
    case storedb::schema::Sql::Integer:
        return std::pair<qint64, qint64>{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    case storedb::schema::Sql::SmallInt:
        return std::pair<qint64, qint64>{std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    default: return std::nullopt;
    }
}

// The bound control's field name is its object name after the kind prefix.
QString boundField(const QString &objectName)
{
    // DBCheckBoxDRWCONNECTED gives DRWCONNECTED, so renaming a control in the form binds it to
    // another column. No prefix here begins another one, so their order does not matter.
    for (const char *prefix : {"DBEdit", "DBCheckBox", "DBComboBox", "DBDateTimePicker"}) {
        const QString p = QString::fromLatin1(prefix);
        if (objectName.startsWith(p))
            return objectName.mid(p.size());
    }
    return QString();
}

// Binds the form's controls of one kind by their object names. CLOSDAYS is asked first; a field it
// lacks is taken to be PDATA's, without a check that PDATA has it.
template <typename Control>
void bindAll(StoreContext &store, QWidget *form)
{
    for (Control *c : form->findChildren<Control *>()) {
        const QString field = boundField(c->objectName());
        // CLOSDAYS and PDATA share no column a control shows.
        storedb::DataSource *source = store.ClosDays->FindField(field) ? store.ClosSource : store.PDataSource;
        c->setDataSource(source);
        c->setDataField(field);
    }
}

// The SETUP rows the dialog writes, by SID: the store lines and receipt
// settings, with the tax rates split into whole part and fraction times
// 10000 (the fraction computed in binary, so 7.1 gives 7 and 999).
void writeSetupRows(StoreContext &m)
{
    // A rate of 8.25 is stored as 8 and 2500. The two parts go to different rows: TaxRate1 to SID
    // 1 and 5, TaxRate2 to SID 2 and 6.
    auto whole = [](double rate) { return int(std::trunc(rate)); };
    auto fraction = [](double rate) { return int(std::trunc((rate - std::floor(rate)) * 10000)); };
    // The position in this list is the key: entry i is written to SID i + 1, so moving or
    // inserting an entry would put settings into the wrong rows. Where setInt is false the row's
    // INTT is left alone by the update, and the 0 given here is used only if the row has to be
    // inserted.
    const struct {
        QString str;
        bool setInt;
        int intt;
    } rows[10] = {
        {m.StoreName, true, whole(m.TaxRate1)},
        {m.StoreAddress1, true, whole(m.TaxRate2)},
        {m.StoreAddress2, true, m.ReceiptPaper},
        {m.StoreCityState, true, m.BottomFeed},
        {m.StoreZip, true, fraction(m.TaxRate1)},
        {m.StoreTel, true, fraction(m.TaxRate2)},
        {m.PrinterCodesBefore, false, 0},
        {m.PrinterCodesAfter, false, 0},
        {m.ReceiptPrinter, false, 0},
        {m.ReceiptFooter, false, 0},
    };
    storedb::Connection *c = m.DataConn;
    try {
        // One transaction for the ten rows: when one of them fails, none is kept.
        storedb::TransactionGuard transaction(*c);
        for (int i = 0; i < 10; ++i) {
            const int sid = i + 1;
            // The count of changed rows tells whether the row exists: 0 means there is no row with
            // this SID.
            const int changed = rows[i].setInt
                ? c->execute(QStringLiteral("UPDATE SETUP SET STR = ?, INTT = ? WHERE SID = ?"),
                             {rows[i].str, rows[i].intt, sid})
                : c->execute(QStringLiteral("UPDATE SETUP SET STR = ? WHERE SID = ?"), {rows[i].str, sid});
            // A store that lost a row gets it back, so the setting is kept.
            if (changed == 0)
                c->execute(QStringLiteral("INSERT INTO SETUP (SID, STR, INTT) VALUES (?, ?, ?)"),
                           {sid, rows[i].str, rows[i].intt});
        }
        transaction.commit();
    } catch (const std::exception &e) {
        // The error ends here and is not passed on, so the caller does not learn of it and the
        // store's members keep the new values.
        ui::showError(errorText(e));
    }
    // Read again after a failure too, so that the data set shows what the table really holds.
    m.Setup->Refresh();
}

} // namespace

// Binds the controls to the store's rows, fills the printer list and connects the buttons. Texts,
// the day lists and the values kept in store members come later, from EditOptions and FormShow.
// The binding works by object name, so setupUi has to come first.
TOptionsForm::TOptionsForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TOptionsForm)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::FullAndDataCheckBoxes));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint().expandedTo(QSize(740, 512)));

    // Filled here because EditOptions looks the stored printer up in this list right after the
    // form is made.
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        ui->ComboBox2->addItem(name);

    bindAll<ui::DBEdit>(store, this);
    bindAll<ui::DBCheckBox>(store, this);
    bindAll<ui::DBComboBox>(store, this);
    // The pickers are made time pickers before they are bound, so they already have their kind
    // when they get a field.
    for (ui::DBDateTimePicker *p : findChildren<ui::DBDateTimePicker *>())
        p->setKind(ui::DBDateTimePicker::Time);
    bindAll<ui::DBDateTimePicker>(store, this);

    // The store lines and receipt texts go into SETUP's text column.
    const int strSize = m_store.Setup->FieldByName(QStringLiteral("STR"))->size();
    // Edit7 is not among them: its number goes into INTT.
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit8, ui->Edit9,
                         ui->Edit10})
        e->setMaxLength(strSize);

    // Only the value 1 picks the first button of each pair; any other value picks the second,
    // which OK then stores as 2.
    auto portType = [&store](const char *column) {
        return store.PData->FieldByName(QString::fromLatin1(column))->asInteger();
    };
    (portType("POLPORTTYPE") == 1 ? ui->RadioButton4 : ui->RadioButton3)->setChecked(true);
    (portType("DRWPORTTYPE") == 1 ? ui->DrwPar : ui->DrwSer)->setChecked(true);

    // The receipt test prints through the reports data module's receipt.
    ui->Button3->setEnabled(bool(m_store.ReceiptTest));

    connect(ui->Button1, &QPushButton::clicked, this, &TOptionsForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TOptionsForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TOptionsForm::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TOptionsForm::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TOptionsForm::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TOptionsForm::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TOptionsForm::Button7Click);
    // Both day boxes share one slot, which writes both days whichever box was changed.
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TOptionsForm::ComboBox1Change);
    connect(ui->ComboBox3, &QComboBox::currentIndexChanged, this, &TOptionsForm::ComboBox1Change);
    // This goes one way: the spin box writes its number into Edit7, while a number typed into
    // Edit7 does not move the spin box. Edit7 is the one that is checked and saved.
    connect(ui->UpDown1, &QSpinBox::valueChanged, this, [this](int v) { ui->Edit7->setText(QString::number(v)); });
    // The display type is a two-way choice of POLDISPTYPE 1 or 2.
    auto displayType = [this](int value) {
        // The choice goes into PDATA's open row at once and reaches the table when OK posts it;
        // Cancel drops it.
        ui::runOrShowError([this, value] { m_store.PData->FieldByName(QStringLiteral("POLDISPTYPE"))->setAsInteger(value); });
    };
    // The clicked signal comes from the user only, not from setChecked, so ShowDisplayType can set
    // the buttons without writing to the field.
    connect(ui->RadioGroup1Item1, &QRadioButton::clicked, this, [displayType] { displayType(1); });
    connect(ui->RadioGroup1Item2, &QRadioButton::clicked, this, [displayType] { displayType(2); });
}

// Defined here, where Ui::TOptionsForm is a complete type, as deleting it requires.
TOptionsForm::~TOptionsForm() = default;

// Fifteen digits hide the binary remainder, so 7.1 shows as 7.1. The separator in force replaces
// the point, giving "7,1" where that is a comma, which is the form RateValue reads back.
QString TOptionsForm::RateText(double rate)
{
    QString text = QString::number(rate, 'g', 15);
    text.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return text;
}

// Reads a rate as RateText writes it. On false the caller's rate is left untouched, and
// EditOptions counts on that to keep the old rate.
bool TOptionsForm::RateValue(const QString &text, double &rate)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only the decimal separator in force counts as a decimal point.
    const QChar sep = formatSettings().decimalSeparator;
    // With a comma in force "7,25" becomes "7.25" and is read as 7.25, while a typed "7.25" is
    // refused.
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(sep, QLatin1Char('.'));
    }
    // A comma still here is not the decimal separator; it is refused so that it cannot pass for a
    // thousands mark.
    if (t.contains(QLatin1Char(',')))
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The conversion also takes words such as "inf" and "nan", which are no rates.
    if (!ok || !std::isfinite(v))
        return false;
    rate = v;
    return true;
}

// Runs inside showModal, so after EditOptions has filled its own boxes; what FormShow sets is set
// last.
void TOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TOptionsForm::FormShow()
{
    ui->RadioGroup1Item1->setText(shell::tx(QStringLiteral("Default")));
    // Filling an empty box selects its first item. Unblocked, that would call ComboBox1Change and
    // write the first day over the stored one. The blocks last to the end of the method and so
    // cover setting the stored choice too.
    const QSignalBlocker block1(ui->ComboBox1);
    const QSignalBlocker block3(ui->ComboBox3);
    ui->ComboBox1->clear();
    for (const char *day : {"Friday", "Saturday"})
        ui->ComboBox1->addItem(shell::tx(QString::fromLatin1(day)));
    ui->ComboBox3->clear();
    for (const char *day : {"Saturday", "Sunday", "Monday"})
        ui->ComboBox3->addItem(shell::tx(QString::fromLatin1(day)));
    // A stored value the list does not know gives -1, which leaves the box without a choice.
    // ComboBox1Change and Button1Click pass over -1, so the stored value stays until the user
    // picks another.
    auto indexOf = [](const QString &value, const char *const *values, int count) {
        for (int i = 0; i < count; ++i)
            if (value == QLatin1String(values[i]))
                return i;
        return -1;
    };
    ui->ComboBox1->setCurrentIndex(indexOf(m_store.ClosDays->FieldByName(QStringLiteral("START"))->asString(), kStartValues, 2));
    ui->ComboBox3->setCurrentIndex(indexOf(m_store.ClosDays->FieldByName(QStringLiteral("ENDD"))->asString(), kEndValues, 3));

    ui->CheckBox2->setChecked(m_store.DoBackup);
    ui->ComboBox4->setCurrentIndex(indexOf(m_store.Language.toLower(), kLanguages, 3));
    ui->Edit12->setText(m_store.LogoPath);
    // The path of a file that is gone still shows in the box, but without a picture; OK then
    // clears it unless the file is back.
    if (!m_store.LogoPath.isEmpty() && QFileInfo::exists(m_store.LogoPath))
        ShowLogo(m_store.LogoPath);
    ShowDisplayType();
}

void TOptionsForm::ShowDisplayType()
{
    const qint64 type = m_store.PData->FieldByName(QStringLiteral("POLDISPTYPE"))->asInteger();
    ui->RadioGroup1Item1->setChecked(type == 1);
    ui->RadioGroup1Item2->setChecked(type == 2);
}

// The box only limits the size, so a small picture is not enlarged. One of 1360 by 380 is first
// bounded to 680 by 380 and then, keeping its proportions, comes out 680 by 190. A file that
// cannot be read leaves the image empty.
void TOptionsForm::ShowLogo(const QString &path)
{
    const QPixmap picture(path);
    ui->Image1->setPixmap(picture.isNull() ? QPixmap()
                                           : picture.scaled(picture.size().boundedTo(kLogoBox), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
    // Needed after Button7Click, which hides the image.
    ui->Image1->show();
}

void TOptionsForm::ComboBox1Change()
{
    // Both writes share one guard: if the end day is refused, the start day is not tried.
    ui::runOrShowError([this] {
        const int end = ui->ComboBox3->currentIndex();
        if (end >= 0 && end < 3)
            m_store.ClosDays->FieldByName(QStringLiteral("ENDD"))->setAsString(QString::fromLatin1(kEndValues[end]));
        const int start = ui->ComboBox1->currentIndex();
        if (start >= 0 && start < 2)
            m_store.ClosDays->FieldByName(QStringLiteral("START"))->setAsString(QString::fromLatin1(kStartValues[start]));
    });
}

// Brings the fields of one data set up to date with its controls. PostRows calls it for both rows,
// the drawer and pole tests for PDATA only. It throws on the first refused value, leaving those
// before it in the open row.
void TOptionsForm::PutBoundEdits(storedb::DataSet *dataSet)
{
    // A bound box writes its text when it is left; what is still being
    // typed (or was refused) goes in now, and a refusal stops the caller.
    for (ui::DBEdit *e : findChildren<ui::DBEdit *>()) {
        storedb::Field *f = e->field();
        if (!f || f->dataSet() != dataSet)
            continue;
        // The box may show the raw or the formatted text; either counts as unchanged, so an
        // untouched field is not written again from its display form.
        if (e->text() != f->asString() && e->text() != f->displayText())
            f->setAsString(e->text());
    }
    for (ui::DBComboBox *c : findChildren<ui::DBComboBox *>()) {
        storedb::Field *f = c->field();
        if (f && f->dataSet() == dataSet && c->isEditable() && c->currentText() != f->asString())
            f->setAsString(c->currentText());
    }
    for (ui::DBCheckBox *b : findChildren<ui::DBCheckBox *>()) {
        storedb::Field *f = b->field();
        // Compares states, not texts: a field that holds neither of the two values stays as it is
        // while its box is unchecked.
        if (f && f->dataSet() == dataSet && b->isChecked() != (f->asString() == b->valueChecked()))
            f->setAsString(b->isChecked() ? b->valueChecked() : b->valueUnchecked());
    }
}

// Posts both rows or neither. On false the error has been shown and the dialog is meant to stay
// open with the user's entries.
bool TOptionsForm::PostRows()
{
    storedb::DataSet *clos = m_store.ClosDays;
    storedb::DataSet *pdata = m_store.PData;
    try {
        PutBoundEdits(clos);
        PutBoundEdits(pdata);
    } catch (const std::exception &e) {
        ui::showError(errorText(e));
        return false;
    }
    // What CLOSDAYS holds now, to put back should PDATA be refused after it.
    QVariantList pending;
    // Fields that are not stored get an empty place in the list, so that the positions match when
    // the values are put back below.
    for (storedb::Field *f : clos->Fields())
        pending << (f->fieldKind() == storedb::FieldKind::Data ? f->value() : QVariant());
    // Optional so that the handler can end it early: the rollback has to come before the row is
    // read again, or Refresh would still see the posted values.
    std::optional<storedb::TransactionGuard> transaction;
    try {
        transaction.emplace(*m_store.DataConn);
        clos->Post();
        pdata->Post();
        transaction->commit();
        return true;
    } catch (const std::exception &e) {
        transaction.reset(); // rolls back what was posted
        try {
            // Browse state means CLOSDAYS was already posted when the failure came. Its row is
            // read back, opened again and given the kept values, so the user can correct the entry
            // and press OK once more. If its own Post was refused, the row is still being edited
            // and needs none of this.
            if (clos->State() == storedb::DataSetState::Browse) {
                clos->Refresh();
                clos->Edit();
                int i = 0;
                for (storedb::Field *f : clos->Fields()) {
                    if (f->fieldKind() == storedb::FieldKind::Data)
                        f->setValue(pending.value(i));
                    ++i;
                }
            }
        } catch (const std::exception &) {
            // The first error is the one worth reporting.
        }
        ui::showError(errorText(e));
        return false;
    }
}

void TOptionsForm::Button1Click()
{
    // Everything is checked before anything is applied, so Cancel after a
    // refused OK leaves every setting as it was.
    for (QLineEdit *box : {ui->Tax, ui->Tax2}) {
        double rate = 0;
        // Both ends are allowed. The number read here is dropped; EditOptions reads the same text
        // again after the dialog closes.
        if (RateValue(box->text(), rate) && rate >= 0 && rate <= 100)
            continue;
        ui::messageBox(shell::tx(QStringLiteral("Invalid tax rate! \"%1\" must be a number from 0 to 100."))
                           .arg(ui::boxCaption(box)),
                       kMessageCaption, ui::Icon::None, ui::Buttons::Ok);
        ui::focusBox(box);
        return;
    }
    if (!CheckBottomFeed())
        return;
    if (!CheckBoundBoxes())
        return;
    // Every text that goes into the store, before the settings file or a
    // row is written.
    QList<QWidget *> storeTexts{ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5,
                                ui->Edit6, ui->Edit8, ui->Edit9, ui->Edit10, ui->ComboBox2};
    for (ui::DBEdit *e : findChildren<ui::DBEdit *>())
        storeTexts << e;
    for (ui::DBComboBox *c : findChildren<ui::DBComboBox *>())
        storeTexts << c;
    if (!checkStoreCodePage(storeTexts))
        return;

    if (!ui::runOrShowError([this] {
            // Written to the open row only; PostRows below is what brings them into the table.
            m_store.PData->FieldByName(QStringLiteral("POLPORTTYPE"))->setAsInteger(ui->RadioButton4->isChecked() ? 1 : 2);
            m_store.PData->FieldByName(QStringLiteral("DRWPORTTYPE"))->setAsInteger(ui->DrwPar->isChecked() ? 1 : 2);
        }))
        return;
    // Last step that can refuse. The members below are changed only after it, and EditOptions
    // saves them once the dialog has closed with mrOk.
    if (!PostRows())
        return;

    m_store.DoBackup = ui->CheckBox2->isChecked();
    const QString logo = ui->Edit12->text().trimmed();
    // A path whose file does not exist is stored as no logo.
    m_store.LogoPath = !logo.isEmpty() && QFileInfo::exists(logo) ? logo : QString();
    const int language = ui->ComboBox4->currentIndex();
    if (language >= 0 && language < 3)
        m_store.Language = QString::fromLatin1(kLanguages[language]);
    done(ui::mrOk);
}

// Refuses text that is no whole number, an empty box included. A number outside 0 to 20 is not
// refused but replaced: 25 becomes 0 in the box, and the result is still true. Callers read Edit7
// afterwards without a check of their own.
bool TOptionsForm::CheckBottomFeed()
{
    bool ok = false;
    const int feed = ui->Edit7->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::messageBox(shell::tx(QStringLiteral("Invalid value in the bottom feed lines field!")), kMessageCaption,
                       ui::Icon::None, ui::Buttons::Ok);
        return false;
    }
    if (feed < 0 || feed > 20)
        ui->Edit7->setText(QStringLiteral("0"));
    return true;
}

// Checks the bound text boxes before anything is posted, and stops at the first bad one with a
// message and the focus on it.
bool TOptionsForm::CheckBoundBoxes()
{
    for (ui::DBEdit *box : findChildren<ui::DBEdit *>()) {
        const storedb::Field *field = box->field();
        if (!field)
            continue;
        const bool number = field->dataType() == storedb::FieldType::Integer;
        // Read as the field reads it: a number with blanks around it, a text
        // as it stands.
        const QString text = number ? box->text().trimmed() : box->text();
        QString refusal;
        // An empty box is fine unless its column must have a value, and it skips the range test.
        if (text.isEmpty()) {
            if (field->required())
                refusal = shell::tx(QStringLiteral("\"%1\" must have a value.")).arg(ui::boxCaption(box));
        } else if (number) {
            const storedb::Table *table = field->dataSet() == m_store.ClosDays ? m_store.ClosDays : m_store.PData;
            // A SMALLINT column takes -32768 to 32767, so 40000 is refused here with the limits
            // named, before the engine has to refuse it.
            const auto range = columnRange(table->TableName(), field->fieldName());
            bool ok = false;
            // Read as 64 bits, so that a number too big for the column can still be compared with
            // its range; one too big even for that fails to convert and is refused as well.
            const qint64 value = text.toLongLong(&ok);
            if (range && (!ok || value < range->first || value > range->second))
                refusal = shell::tx(QStringLiteral("\"%1\" takes a whole number from %2 to %3."))
                              .arg(ui::boxCaption(box))
                              .arg(range->first)
                              .arg(range->second);
        }
        if (refusal.isEmpty())
            continue;
        ui::messageBox(refusal, kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        ui::focusBox(box);
        return false;
    }
    return true;
}

void TOptionsForm::Button2Click() { done(ui::mrCancel); }

void TOptionsForm::Button3Click()
{
    if (!ui->RadioButton1->isChecked()) {
        ui::showMessage(shell::tx(QStringLiteral("Till paper receipt printer has not been selected!")));
        return;
    }
    if (!CheckBottomFeed())
        return;
    // The printer settings are taken at once, whatever the dialog's end.
    m_store.ReceiptPrinter = ui->ComboBox2->currentText();
    m_store.PrinterCodesBefore = ui->Edit8->text().trimmed();
    m_store.PrinterCodesAfter = ui->Edit9->text().trimmed();
    m_store.BottomFeed = ui->Edit7->text().trimmed().toInt();
    try {
        // The test gets no arguments, so the members have to be set from the boxes before this
        // call.
        m_store.ReceiptTest();
    } catch (const std::exception &) {
        ui::showMessage(
            shell::tx(QStringLiteral("Error printing receipt! To setup receipt printer go to file options")));
        return;
    }
    ui::showMessage(shell::tx(QStringLiteral("Receipt printed!")));
}

void TOptionsForm::Button4Click()
{
    if (!ui->DBCheckBoxDRWCONNECTED->isChecked()) {
        ui::showMessage(shell::tx(QStringLiteral("Drawer connected check box is unchecked")));
        return;
    }
    try {
        // The choices on the screen go into PDATA's open row, unposted, before the drawer is
        // opened; Cancel still drops them. A refused box ends in the same message as a drawer that
        // fails.
        m_store.PData->FieldByName(QStringLiteral("DRWPORTTYPE"))->setAsInteger(ui->DrwPar->isChecked() ? 1 : 2);
        PutBoundEdits(m_store.PData);
        m_store.OpenCashDrawer();
    } catch (const std::exception &) {
        ui::showMessage(shell::tx(QStringLiteral("Error opening drawer check configuration")));
    }
}

void TOptionsForm::Button5Click()
{
    if (!ui->DBCheckBoxPOLCONNECTED->isChecked()) {
        ui::showMessage(shell::tx(QStringLiteral("Pole connected check box is unchecked")));
        return;
    }
    try {
        // As for the drawer, the row takes the unsaved choices first.
        m_store.PData->FieldByName(QStringLiteral("POLPORTTYPE"))->setAsInteger(ui->RadioButton4->isChecked() ? 1 : 2);
        PutBoundEdits(m_store.PData);
        // Blank the display, then show the test message.
        m_store.WritePole(QLatin1Char('\r') + QString(40, QLatin1Char(' ')) + QLatin1Char('\r'));
        m_store.WritePole(ui->Edit16->text() + QLatin1Char('\r'));
    } catch (const std::exception &) {
        ui::showMessage(shell::tx(QStringLiteral("Error sending data to pole check configuration")));
    }
}

void TOptionsForm::Button6Click()
{
    QFileDialog dialog(this, shell::tx(QStringLiteral("Select Logo")));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    const QString current = ui->Edit12->text().trimmed();
    if (!current.isEmpty()) {
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(current);
    }
    // Choosing a file only changes the box and the picture; LogoPath changes when OK is pressed.
    if (ui::showModal(&dialog) != ui::mrOk || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    ui->Edit12->setText(file);
    if (QFileInfo::exists(file))
        ShowLogo(file);
}

void TOptionsForm::Button7Click()
{
    // With the box empty, OK stores no logo.
    ui->Edit12->clear();
    ui->Image1->hide();
}

// ---------------------------------------------------------------- command

void TOptionsForm::EditOptions(StoreContext &store, QWidget *owner)
{
    // Asked before the form is made or a row is opened, so a refusal has nothing to undo.
    if (!store.Allowed(GuardedAction::Options))
        return;
    TOptionsForm form(store, owner);
    Ui::TOptionsForm *f = form.ui.get();

    f->CheckBox1->setChecked(store.PasswordChecking);
    f->Edit1->setText(store.StoreName);
    f->Edit2->setText(store.StoreAddress1);
    f->Edit3->setText(store.StoreAddress2);
    f->Edit4->setText(store.StoreCityState);
    f->Edit5->setText(store.StoreZip);
    f->Edit6->setText(store.StoreTel);
    f->Tax->setText(TOptionsForm::RateText(store.TaxRate1));
    f->Tax2->setText(TOptionsForm::RateText(store.TaxRate2));
    // A period the list does not hold leaves it without a choice, and the
    // member is then kept as it is.
    f->DuBox->setCurrentIndex(store.DefaultDays >= 0 && store.DefaultDays < f->DuBox->count() ? store.DefaultDays : -1);
    f->Symbol->setCurrentText(store.CurrencySymbol);
    f->PR->setChecked(store.PrintReceipts);
    (store.ReceiptPaper == 1 ? f->RadioButton1 : f->RadioButton2)->setChecked(true);
    f->Edit7->setText(QString::number(store.BottomFeed));
    {
        // Blocked because the spin box keeps its value within its own range: a stored number
        // outside it would be changed and then written over Edit7's text.
        const QSignalBlocker block(f->UpDown1);
        f->UpDown1->setValue(store.BottomFeed);
    }
    f->Edit8->setText(store.PrinterCodesBefore);
    f->Edit9->setText(store.PrinterCodesAfter);
    f->Edit10->setText(store.ReceiptFooter);
    // The first printer stands in when the stored one is not in the list, and OK then stores that
    // one.
    if (f->ComboBox2->count() > 0)
        f->ComboBox2->setCurrentIndex(0);
    const int printer = f->ComboBox2->findText(store.ReceiptPrinter, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (printer >= 0)
        f->ComboBox2->setCurrentIndex(printer);

    // The rows are opened before the dialog shows because its controls write into them. If either
    // cannot be opened, both are cancelled, so the first is not left in edit state.
    if (!ui::runOrShowError([&store] {
            store.ClosDays->Edit();
            store.PData->Edit();
        })) {
        store.ClosDays->Cancel();
        store.PData->Cancel();
        return;
    }
    f->UpDown2->setValue(store.PrintTimes);
    // Closing the window counts as Cancel. The printer settings taken by a receipt test are not
    // put back, as they went straight into the store's members.
    if (ui::showModal(&form) != ui::mrOk) {
        store.ClosDays->Cancel();
        store.PData->Cancel();
        return;
    }

    store.PrintTimes = f->UpDown2->value();
    store.ReceiptPaper = f->RadioButton1->isChecked() ? 1 : 2;
    store.ReceiptFooter = f->Edit10->text();
    store.ReceiptPrinter = f->ComboBox2->currentText();
    store.PrinterCodesBefore = f->Edit8->text().trimmed();
    store.PrinterCodesAfter = f->Edit9->text().trimmed();
    // Button1Click has checked this text, so it converts to a number from 0 to 20.
    store.BottomFeed = f->Edit7->text().trimmed().toInt();
    store.StoreName = f->Edit1->text();
    store.StoreAddress1 = f->Edit2->text();
    store.StoreAddress2 = f->Edit3->text();
    store.StoreCityState = f->Edit4->text();
    store.StoreZip = f->Edit5->text();
    store.StoreTel = f->Edit6->text();
    store.PasswordChecking = f->CheckBox1->isChecked();
    store.CurrencySymbol = f->Symbol->currentText();
    // Currency texts follow the chosen symbol from now on; an empty choice
    // keeps the one in force rather than printing amounts without any.
    if (!store.CurrencySymbol.isEmpty()) {
        formatSettings().currencyString = store.CurrencySymbol;
        formatSettings().currencyAfter = false;
    }
    // The results need no test: Button1Click has already accepted both texts.
    TOptionsForm::RateValue(f->Tax->text(), store.TaxRate1);
    TOptionsForm::RateValue(f->Tax2->text(), store.TaxRate2);
    if (f->DuBox->currentIndex() >= 0)
        store.DefaultDays = f->DuBox->currentIndex();
    store.PrintReceipts = f->PR->isChecked();
    // The settings file and the SETUP rows are saved independently: a failure of the file is
    // shown, and the rows are still written.
    SaveMachineSettings(store);
    writeSetupRows(store);
}

// False means the file was not written; the members keep their new values, so the running program
// goes on using them.
bool TOptionsForm::SaveMachineSettings(const StoreContext &store)
{
    QString why;
    if (store.save(store.SettingsPath, &why))
        return true;
    ui::showError(shell::tx(QStringLiteral("The settings could not be written to %1 (%2). They hold only until the"
                                           " program ends."))
                      .arg(QDir::toNativeSeparators(store.SettingsPath), why));
    return false;
}
