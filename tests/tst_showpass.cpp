/*
 * Runs DialogShowPass over a filled dialog and checks that nothing in it changes, then checks that
 * EnglishComposition answers from the store's Language. Both tests point HOME at a temporary
 * folder before constructing TMain. The second test takes its languages and expected answers from
 * a data table.
 */
#include <QtTest>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "answerer.h"
#include "shell/MainForm.h"
#include "teststore.h"

class TstShowPass : public QObject {
    Q_OBJECT
private slots:
    void passKeepsEverything();
    void compositionFollowsLanguage_data();
    void compositionFollowsLanguage();
};

void TstShowPass::passKeepsEverything()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    TMain m;
    QDialog d;
    d.setWindowTitle("&Options");
    auto *l = new QVBoxLayout(&d);
    auto *label = new QLabel("French (Français)", &d);
    auto *edit = new QLineEdit("typed text", &d);
    auto *combo = new QComboBox(&d);
    // An empty entry, a plain word and a mnemonic, with 42 attached to index 1: clearing and
    // refilling the list would lose that data.
    combo->addItems({"", "Daily", "&OK"});
    combo->setItemData(1, 42);
    combo->setCurrentIndex(1);
    auto *button = new QPushButton("&OK", &d);
    for (QWidget *w : std::initializer_list<QWidget *>{label, edit, combo, button})
        l->addWidget(w);
    edit->setCursorPosition(3);
    // Connected after the set-up, so the counters see only what the passes emit. A pass that
    // changed a text and put it back would satisfy the value checks but not these.
    int editSignals = 0, comboSignals = 0;
    connect(edit, &QLineEdit::textChanged, [&] { ++editSignals; });
    connect(combo, &QComboBox::currentIndexChanged, [&] { ++comboSignals; });

    // The passes run in turn on the same dialog, so the checks below cover their combined effect.
    for (ShowPassKinds k : {ShowPassKinds::Full, ShowPassKinds::NoCombos, ShowPassKinds::LoginDialog})
        m.DialogShowPass(&d, k);

    QCOMPARE(d.windowTitle(), QString("&Options"));
    QCOMPARE(label->text(), QString("French (Français)"));
    QCOMPARE(edit->text(), QString("typed text"));
    QCOMPARE(edit->cursorPosition(), 3);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(combo->itemData(1).toInt(), 42);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QString("&OK"));
    QCOMPARE(button->text(), QString("&OK"));
    QCOMPARE(editSignals, 0);
    QCOMPARE(comboSignals, 0);
    QCOMPARE(m.TranslateText(""), QString(""));
}

void TstShowPass::compositionFollowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("english");
    QTest::newRow("english") << "english" << true;
    // The language must match whatever its letter case.
    QTest::newRow("mixed case") << "EnGlIsH" << true;
    QTest::newRow("french") << "french" << false;
    QTest::newRow("custom") << "custom" << false;
}

void TstShowPass::compositionFollowsLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, english);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    TMain m;
    // Set after construction, so the answer has to follow the current value.
    m.Store().Language = language;
    QCOMPARE(m.Store().EnglishComposition(), english);
}

QTEST_MAIN(TstShowPass)
#include "tst_showpass.moc"
