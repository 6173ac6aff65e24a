/*
 * Checks form texts against the store's code page before they are saved. Both checks stop at the
 * first box that does not fit, so one message appears at a time; the one-argument form calls the
 * other with a single box.
 */
#include "shell/codepagecheck.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/dialogs.h"
#include "core/textformat.h"
#include "core/texts.h"

namespace {

QString boxText(const QWidget *box)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(box))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(box))
        return memo->toPlainText();
    // A widget of another kind counts as empty text.
    return QString();
}

} // namespace

bool checkStoreCodePage(const QList<QWidget *> &boxes, const QString &refusal)
{
    for (QWidget *box : boxes) {
        if (fitsWin1252(boxText(box)))
            continue;
        ui::messageBox(refusal, kMessageCaption, ui::Icon::Information, ui::Buttons::Ok);
        ui::focusBox(box);
        return false;
    }
    return true;
}

bool checkStoreCodePage(const QList<QWidget *> &boxes)
{
    // Boxes go in one by one because each refusal carries that box's own caption.
    for (QWidget *box : boxes)
        if (!checkStoreCodePage({box}, codePageRefusal(ui::boxCaption(box))))
            return false;
    return true;
}

QString codePageRefusal(const QString &field)
{
    // The field name goes in after translation, so the text looked up is the same for every field.
    return ui::translate(QStringLiteral("The field %1 may only hold letters of the Windows code page.")).arg(field);
}
