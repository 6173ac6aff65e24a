#include "shell/finput.h"
#include "ui_finput.h"

#include <QFont>

#include "core/texts.h"
#include "platform/dialogs.h"
#include "shell/codepagecheck.h"

namespace {

// The text without its leading and trailing blanks and control characters
// (every character up to the space): a number made only of them counts as
// nothing typed.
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
    done(ui::mrCancel);
}

void TFInput::Button1Click()
{
    // The caller gets the text as typed; the trim only decides whether
    // anything was typed at all.
    if (trimmedOfBlanks(Edit1->text()).isEmpty()) {
        ui::messageBox(QStringLiteral("Enter valid data"), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    }
    // The answer goes into the store, which keeps only its code page's
    // letters: another is refused here, naming the prompt.
    if (!checkStoreCodePage({Edit1}, codePageRefusal(Label1->text())))
        return;
    accept();
}
