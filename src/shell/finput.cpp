#include "shell/finput.h"
#include "ui_finput.h"

#include <QFont>
#include <QMessageBox>

namespace {

// Leading and trailing blanks and control characters, as the check has always
// ignored them.
QString trimmedOfBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// The dialog's one message; the dialog layer can take it over.
void warn(QWidget *owner, const QString &text)
{
    QMessageBox::warning(owner, QStringLiteral("Tamrivest"), text);
}

} // namespace

TFInput::TFInput(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::FInput>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    Edit1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &TFInput::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFInput::reject);
}

TFInput::~TFInput() = default;

void TFInput::reject()
{
    done(ResultCancel);
}

void TFInput::Button1Click()
{
    // The caller gets the text as typed; the trim only decides whether
    // anything was typed at all.
    if (trimmedOfBlanks(Edit1->text()).isEmpty()) {
        warn(this, QStringLiteral("Enter valid data"));
        return;
    }
    accept();
}
