#include "records/Form2.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_Form2.h"

namespace {

// The columns the filters may search, in the order of the drop-down lists;
// only these names ever reach the statement.
const char *const kFilterColumns[] = {"FIRSTNAME", "LASTNAME", "TEL", "EMAIL", "ID"};

QString filterColumn(int index)
{
    if (index < 0 || index >= int(std::size(kFilterColumns)))
        index = 0;
    return QString::fromLatin1(kFilterColumns[index]);
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent), Subscribers(new storedb::Query(this, Main ? Main->DataConn : nullptr)), ui(new Ui::TForm2),
      DataSource1(new storedb::DataSource(this, Subscribers))
{
    ui->setupUi(this);
    Subscribers->setObjectName(QStringLiteral("Subscribers"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    SelectedID.clear();
    records::fixDialog(this, 829, 480);
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("FIRSTNAME"), QStringLiteral("FirstName"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("INITIAL"), QStringLiteral("Initial"));
    ui->DBGrid1->addColumn(QStringLiteral("LASTNAME"), QStringLiteral("LastName"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TEL"), QStringLiteral("Tel"), 70);
    ui->DBGrid1->addColumn(QStringLiteral("EMAIL"), QStringLiteral("Email"), 200);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBNavigator1->setDataSource(DataSource1);
    for (int k = 1; k <= 3; ++k) {
        connect(searchBox(k), &QLineEdit::textChanged, this, &TForm2::Edit1Change);
        connect(fieldBox(k), &QComboBox::currentIndexChanged, this, &TForm2::Edit1Change);
        searchBox(k)->installEventFilter(this);
    }
    ui->Edit1->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TForm2::~TForm2() = default;

QComboBox *TForm2::fieldBox(int k) const { return k == 1 ? ui->ComboBox1 : k == 2 ? ui->ComboBox2 : ui->ComboBox3; }

QLineEdit *TForm2::searchBox(int k) const { return k == 1 ? ui->Edit1 : k == 2 ? ui->Edit2 : ui->Edit3; }

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm2::FormShow()
{
    {
        const QSignalBlocker b1(ui->ComboBox1), b2(ui->ComboBox2), b3(ui->ComboBox3);
        ui->ComboBox1->setCurrentIndex(0);
        ui->ComboBox2->setCurrentIndex(1);
        ui->ComboBox3->setCurrentIndex(2);
    }
    ui::guarded([this] {
        Subscribers->Close();
        Subscribers->setSQL(QStringLiteral("select id,firstname,subsid,lastname,initial,tel,email from subscribers"
                                           " order by ")
                            + filterColumn(ui->ComboBox1->currentIndex()) + QStringLiteral(" asc"));
        Subscribers->Open();
    });
}

QString TForm2::FilterSql(QStringList *texts) const
{
    // Filter 2 counts only while filter 1 has a search text, filter 3 only
    // while both do. The texts are matched untrimmed, anywhere in the field,
    // and reach the database as parameters: each whole pattern is one, which
    // the database compiles once rather than for every row.
    QString condition;
    QString ordering = filterColumn(ui->ComboBox1->currentIndex()) + QStringLiteral(" asc");
    texts->clear();
    for (int k = 1; k <= 3; ++k) {
        const QString s = searchBox(k)->text().toLower();
        if (s.trimmed().isEmpty())
            break;
        const QString column = filterColumn(fieldBox(k)->currentIndex());
        condition += (k == 1 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + QStringLiteral("lower(") + column
            + QStringLiteral(") like :s%1").arg(k);
        if (k > 1)
            ordering += QStringLiteral(", ") + column + QStringLiteral(" asc");
        texts->append(QLatin1Char('%') + s + QLatin1Char('%'));
    }
    return QStringLiteral("select id,firstname,lastname,initial,subsid,tel,email from subscribers") + condition
        + QStringLiteral(" order by ") + ordering;
}

void TForm2::Edit1Change()
{
    ui::guarded([this] {
        QStringList texts;
        const QString sql = FilterSql(&texts);
        Subscribers->Close();
        Subscribers->setSQL(sql);
        for (int k = 0; k < texts.size(); ++k)
            Subscribers->ParamByName(QStringLiteral("s%1").arg(k + 1)).setAsString(texts[k]);
        Subscribers->Open();
    });
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down in a search box move the grid; the box keeps the key too.
    if (event->type() == QEvent::KeyPress && Subscribers->Active()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down)
            ui::guarded([this] { Subscribers->Next(); });
        else if (key == Qt::Key_Up)
            ui::guarded([this] { Subscribers->Prior(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::Button1Click()
{
    bool chosen = false;
    ui::guarded([&] {
        if (!Subscribers->Active() || Subscribers->IsEmpty())
            return;
        SelectedID = Subscribers->FieldByName(QStringLiteral("ID"))->asString();
        SelectedSubsID = int(Subscribers->FieldByName(QStringLiteral("SUBSID"))->asInteger());
        chosen = true;
    });
    if (chosen) {
        done(ui::mrOk);
        return;
    }
    ui::messageBox(Main->TranslateText(QStringLiteral("No Subscriber Selected")), QStringLiteral("Subscriber"),
                   ui::Icon::Warning, ui::Buttons::Ok);
}
