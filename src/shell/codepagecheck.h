// The store keeps 8-bit Windows code page texts (WIN1252): a letter outside
// that code page cannot be stored, and Firebird refuses the whole row.
#pragma once

#include <QList>
#include <QString>

class QWidget;

// Checks the texts of the boxes (line edits, combo boxes) in order. At the
// first that the store cannot keep, shows the refusal (caption "Tamrivest")
// and puts the cursor into that box, bringing its page forward; true when
// every text fits.
bool checkStoreCodePage(const QList<QWidget *> &boxes, const QString &refusal);
// The same, the refusal naming the box by its caption (ui::boxCaption).
bool checkStoreCodePage(const QList<QWidget *> &boxes);

// The refusal that names a field whose text the store cannot keep.
QString codePageRefusal(const QString &field);
