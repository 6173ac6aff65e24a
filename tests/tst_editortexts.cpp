// Every editor that stores text refuses a letter outside the store's code
// page, as typed or pasted and the box left, naming the box by its label;
// and nothing of the edit is stored (no "?" in its place).
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "answerer.h"
#include "recordsfixture.h"
#include "platform/dbcontrols.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "testmain.h"

namespace {

// A Cyrillic Zhe: a letter the store's code page lacks (one, as a box of
// one letter takes it).
const QString kForeign = QString(QChar(0x0436));

// Types into the box as the clerk does: the cursor in, the text typed
// over what was there, the box left.
void typeAndLeave(QWidget *box, const QString &text)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
        memo->selectAll();
        memo->insertPlainText(text);
        return;
    }
    QLineEdit *edit = qobject_cast<QLineEdit *>(box);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        edit = combo->lineEdit();
    QVERIFY(edit);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &in);
    edit->selectAll();
    edit->insert(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// The boxes of an editor that write text into a text column: data boxes
// bound to a text field, shown and open to typing.
QStringList textBoxes(QDialog *d)
{
    QStringList names;
    auto textField = [](const storedb::Field *f) {
        return f && (f->dataType() == storedb::FieldType::String || f->dataType() == storedb::FieldType::Memo);
    };
    for (ui::DBEdit *e : d->findChildren<ui::DBEdit *>())
        if (!e->isHidden() && e->isEnabled() && !e->isReadOnly() && textField(e->field()))
            names << e->objectName();
    for (ui::DBMemo *m : d->findChildren<ui::DBMemo *>())
        if (!m->isHidden() && m->isEnabled() && !m->isReadOnly() && textField(m->field()))
            names << m->objectName();
    for (ui::DBComboBox *c : d->findChildren<ui::DBComboBox *>())
        if (!c->isHidden() && c->isEnabled() && c->isEditable() && textField(c->field()))
            names << c->objectName();
    names.sort();
    return names;
}

struct Editor {
    const char *action;     // the main window's command
    const char *save;       // its OK or Save
    QStringList tables;     // what it writes
    QStringList plainBoxes; // text boxes bound to no field, read at OK
};

const QMap<QString, Editor> &editors()
{
    static const QMap<QString, Editor> all{
        {"options", {"Options1", "Button1", {"PDATA", "CLOSDAYS", "SETUP"}, {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                                                                   "Edit8", "Edit9", "Edit10"}}},
        {"customer", {"Newcustomer1", "Button1", {"SUBSCRIBERS", "POINTS"}, {"Edit1"}}},
        {"family", {"EditCustomer1", "Button3", {"FAMILY"}, {}}},
        {"rental item", {"Newitem1", "Button10", {"INVENTORY"}, {}}},
        {"product", {"NewProduct1", "Button1", {"PRODUCTS"}, {}}},
        {"category", {"Categories1", "Button2", {"MEDIACATEGORY", "POINTS"}, {}}},
    };
    return all;
}

// Every text box of every editor: the editor, the box, and its label as the
// refusal names it.
struct TextBox {
    QString editor, box, label;
};

QList<TextBox> textBoxTable()
{
    QList<TextBox> rows;
    auto add = [&rows](const QString &editor, const QList<QPair<QString, QString>> &boxes) {
        for (const auto &[box, label] : boxes)
            rows.append({editor, box, label});
    };
    // Options: every page.
    add("options", {
        {"Edit1", "Store Name"},
        {"Edit2", "Address line 1"},
        {"Edit3", "Address Line 2"},
        {"Edit4", "City, State"},
        {"Edit5", "Zip"},
        {"Edit6", "Tel"},
        {"Edit10", "Footer Text"},
        {"Edit8", "Before Printing"},
        {"Edit9", "After printing"},
        {"DBEditTAX1", "Tax 1 Label"},
        {"DBEditTAX2", "Tax 2 Label"},
        {"DBEditPOLPARITY", "Parity"},
        {"DBEditPOLTRANSSTART1", "Line 1"},
        {"DBEditPOLTRANSSTART2", "Line 2 (if Applicable)"},
        {"DBEditPOLDEFAULT1", "Line 1"},
        {"DBEditPOLDEFAULT2", "Line 2 (if Applicable)"},
        {"DBEditDRWPARITY", "Parity"},
        {"DBComboBoxDRWCONTSTR", "Control String"},
        {"DBEditTNAME", "Store Name"},
        {"DBEditEMAIL", "E-Mail Address"},
    });
    add("customer", {
        {"DBEdit1", "Cust. ID#"},   {"DBEdit2", "First Name"},    {"DBEdit3", "Middle Initial"},
        {"DBEdit4", "Last Name"},   {"DBEdit5", "SSN"},           {"DBEdit6", "Email"},
        {"DBMemo1", "Address"},     {"DBMemo2", "Comments"},      {"DBEdit8", "Tel"},
        {"DBEdit9", "Password"},    {"Edit1", "Credit Card no."}, {"DBEdit13", "Your Data 1"},
        {"DBEdit14", "Your Data 2"}, {"DBEdit15", "Your Data 3"}, {"DBEdit16", "Your Data 4"},
    });
    add("family", {{"DBEdit1", "Name"}});
    add("rental item", {
        {"DBEdit1", "Item Title"},   {"DBEdit2", "Reference #"},  {"DBComboBox1", "Genre"},
        {"DBComboBox2", "Rating"},   {"DBEdit3", "Director"},     {"DBEdit8", "Run Time (mins)"},
        {"DBEdit6", "Studio"},       {"DBEdit7", "Language"},
        {"DBEdit9", "Aspect Ratio"}, {"DBEdit10", "Awards"},
        {"DBEdit11", "Actors [Separate names with comma]"},       {"DBEdit12", "Your Data 1"},
        {"DBEdit13", "Your Data 2"}, {"DBEdit14", "Your Data 3"}, {"DBEdit21", "Location"},
        {"DBMemo1", "Additional Information/Synopsis"},           {"DBMemo2", "Notes"},
    });
    add("product", {
        {"DBEdit1", "Reference #"}, {"DBEdit2", "Product Name"}, {"DBComboBox1", "Category"},
        {"DBMemo1", "Description"}, {"DBEdit10", "Supplier"},    {"DBEdit11", "Supplier Phone"},
        {"DBEdit12", "Supplier Stock no."},
    });
    add("category", {{"DBEdit1", "Category Name"}});
    return rows;
}

} // namespace

class TstEditorTexts : public QObject, private RecordsFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableNamesEveryTextBox_data();
    void tableNamesEveryTextBox();
    void letterOutsideCodePageRefused_data();
    void letterOutsideCodePageRefused();
    void familyMemberRefusedHoweverPosted_data();
    void familyMemberRefusedHoweverPosted();

private:
    // Opens the editor and hands its dialog to `step`; the editor is then
    // left unsaved (its Cancel or Close, and the dialogs that led to it).
    void inEditor(const QString &editor, const std::function<void(QDialog *)> &step);
    // Every row of the tables, every column, as text.
    QStringList snapshot(const QStringList &tables);
};

void TstEditorTexts::initTestCase()
{
    start();
    // A customer to edit (and give family members), a category the item
    // editor offers.
    exec("INSERT INTO SUBSCRIBERS (SUBSID, ID, FIRSTNAME, LASTNAME) VALUES (1, '1', 'Pat', 'Doe')");
    exec("INSERT INTO POINTS (SUBSID, PTS) VALUES (1, 0)");
    exec("SET GENERATOR GEN_SUBSCRIBERS_ID TO 1");
    exec("INSERT INTO FAMILY (FAMID, SUBSID, NAME) VALUES (1, 1, 'Sam')");
    exec("INSERT INTO MEDIACATEGORY (CATID, NAME, DEFAULTT) VALUES (1, 'Regular', 3)");
    m_store->Subscribers->Refresh();
    m_store->MediaCategory->Refresh();
}

void TstEditorTexts::cleanupTestCase() { stop(); }

void TstEditorTexts::inEditor(const QString &editor, const std::function<void(QDialog *)> &step)
{
    if (editor == "family") {
        // The customer number, then the editor's "Family" button.
        m_answers->onDialog([](QDialog *d) {
            d->findChild<QLineEdit *>("Edit1")->setText("1");
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        m_answers->onDialog([](QDialog *d) {
            pressButton(d, "Button4");
            pressButton(d, "Button2");
            return ui::mrCancel;
        });
        m_answers->onDialog([step](QDialog *d) {
            step(d);
            pressButton(d, "Button4");
            return ui::mrCancel;
        });
    } else if (editor == "category") {
        // The category list's Insert, then the list closed.
        m_answers->onDialog([](QDialog *d) {
            pressButton(d, "Insert");
            pressButton(d, "Button1");
            return ui::mrCancel;
        });
        m_answers->onDialog([step](QDialog *d) {
            step(d);
            pressButton(d, "Button3");
            return ui::mrCancel;
        });
    } else {
        m_answers->onDialog([step](QDialog *d) {
            step(d);
            pressButton(d, "Button2");
            return ui::mrCancel;
        });
    }
    m_main->findChild<QAction *>(editors().value(editor).action)->trigger();
}

QStringList TstEditorTexts::snapshot(const QStringList &tables)
{
    QStringList out;
    for (const QString &table : tables) {
        auto cursor = m_store->DataConn->openCursor("SELECT * FROM " + table);
        QVariantList row;
        while (cursor->fetch(row)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << table + ": " + cells.join('|');
        }
    }
    out.sort();
    return out;
}

// The table below holds every text box of every editor.
void TstEditorTexts::tableNamesEveryTextBox_data()
{
    QTest::addColumn<QString>("editor");
    for (auto it = editors().begin(); it != editors().end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TstEditorTexts::tableNamesEveryTextBox()
{
    QFETCH(QString, editor);
    QStringList found{"not opened"};
    inEditor(editor, [&](QDialog *d) { found = textBoxes(d); });
    QStringList inTable;
    for (const TextBox &row : textBoxTable())
        if (row.editor == editor && !editors().value(editor).plainBoxes.contains(row.box))
            inTable << row.box;
    inTable.sort();
    QCOMPARE(found.join(" "), inTable.join(" "));
}

void TstEditorTexts::letterOutsideCodePageRefused_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    for (const TextBox &row : textBoxTable())
        QTest::newRow(qPrintable(row.editor + " " + row.box)) << row.editor << row.box << row.label;
}

void TstEditorTexts::letterOutsideCodePageRefused()
{
    QFETCH(QString, editor);
    QFETCH(QString, box);
    QFETCH(QString, label);
    const Editor &e = editors().value(editor);
    const QStringList before = snapshot(e.tables);
    m_answers->clear();
    bool found = false;
    QString shown;
    inEditor(editor, [&](QDialog *d) {
        QWidget *w = d->findChild<QWidget *>(box);
        found = w != nullptr;
        if (!w)
            return;
        if (editor == "family")
            pressButton(d, "Button1"); // a new family member
        typeAndLeave(w, kForeign);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            shown = edit->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            shown = combo->currentText();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            shown = memo->toPlainText();
        // Its Save or OK.
        pressButton(d, e.save);
    });
    QVERIFY(found);
    // The box keeps what was typed, the refusal names it, nothing is stored.
    QCOMPARE(shown, kForeign);
    QCOMPARE(m_answers->texts(), QStringList{"The field " + label + " may only hold letters of the Windows code page."});
    QCOMPARE(snapshot(e.tables), before);
}

// A family member's name is stored by Save, by Add (the row being typed is
// stored before the new one starts) and by choosing another row in the
// list: each refuses the letter, and no member is stored.
void TstEditorTexts::familyMemberRefusedHoweverPosted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save") << "Button3";
    QTest::newRow("Add") << "Button1";
    QTest::newRow("another row chosen") << "grid";
}

void TstEditorTexts::familyMemberRefusedHoweverPosted()
{
    QFETCH(QString, how);
    const QStringList before = snapshot({"FAMILY"});
    m_answers->clear();
    inEditor("family", [&](QDialog *d) {
        pressButton(d, "Button1"); // a new member beside "Sam"
        typeAndLeave(d->findChild<QWidget *>("DBEdit1"), "Jo" + kForeign);
        if (how != "grid") {
            pressButton(d, qPrintable(how));
            return;
        }
        auto *grid = d->findChild<QTableView *>("DBGrid1");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == "Sam")
                grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect);
    });
    QCOMPARE(m_answers->texts(), QStringList{"The field Name may only hold letters of the Windows code page."});
    QCOMPARE(snapshot({"FAMILY"}), before);
}

VANTOREL_TEST_MAIN(TstEditorTexts)
#include "tst_editortexts.moc"
