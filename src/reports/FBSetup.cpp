/*
 * Edits the stored layout of a label, its bar code and four text lines, and mirrors it in a
 * preview. The constructor groups the controls of each line in m_info, connects the preview
 * handlers and then lets FormCreate() load the layout, so filling the boxes already draws most of
 * the picture. The handlers skip text they cannot read, which leaves the picture alone while a
 * number is half typed. ReadControls() is the strict reader: it stops at the first box it refuses,
 * and Button1Click() writes the layout and closes only after it has passed.
 */
#include "reports/FBSetup.h"

#include <cmath>

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "ui_FBSetup.h"

namespace {

const int kTopCap = 200;
const int kLabelCap = 211;
// Bounds the preview alone: a font size of 48 is drawn at 30 and saved as 48.
const int kFontCap = 30;
// The bar stands on the label: no taller than the tallest label the preview
// draws, and at least one pixel.
const int kBarLeast = 1;
const int kBarMost = kLabelCap;

// A typed number: the C form ("2.5") or the machine's own. Both read "nan"
// and "inf" as numbers; no label has such a size.
bool readNumber(const QLineEdit *edit, double &value)
{
    const QString text = edit->text().trimmed();
    bool ok = false;
    // The C form goes first, so "2.5" reads alike on every machine; "2,5" fails here and is read
    // by the second try where the comma is the decimal sign.
    value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale::system().toDouble(text, &ok);
    if (value == 0)
        value = 0; // "-0" is zero, never a negative zero
    return ok && std::isfinite(value);
}

bool readWhole(const QLineEdit *edit, int &value)
{
    bool ok = false;
    // Overwritten with 0 when the text is no whole number, as with "2.5" or an empty box, so
    // callers must go by the result, not the value.
    value = edit->text().trimmed().toInt(&ok);
    return ok;
}

// Fifteen significant digits show a stored 0.1 as "0.1", without binary rounding noise. The
// decimal point is a dot on any machine, the form readNumber() tries first.
QString numberText(double value) { return QString::number(value, 'g', 15); }

Qt::Alignment lineAlignment(int index)
{
    switch (index) {
    case 0: return Qt::AlignLeft | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    // Index 1, and also -1 when nothing is selected.
    default: return Qt::AlignHCenter | Qt::AlignVCenter;
    }
}

// A few bars standing for the label's bar code, from the picture's left
// edge to its right edge, so that the picture stands where the bars do.
QPixmap sampleBars()
{
    // Bar, space, bar, ...: an odd count, a bar at each end.
    const int widths[] = {2, 1, 1, 3, 2, 1, 1, 2, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 1, 2, 2, 1, 3, 1};
    // Pixels per unit of width: the widths add up to 46, so the picture is 138 pixels wide.
    const int module = 3;
    int total = 0;
    for (int w : widths)
        total += w * module;
    QPixmap bars(total, 40);
    bars.fill(Qt::white);
    QPainter p(&bars);
    int x = 0;
    bool black = true;
    for (int w : widths) {
        // Spaces only move x on; the white fill already shows there.
        if (black)
            p.fillRect(x, 0, w * module, 40, Qt::black);
        x += w * module;
        black = !black;
    }
    return bars;
}

} // namespace

TFBSetup::TFBSetup(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TFBSetup)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    // The position in m_info is also the line's position in layout.info, and its tab is that
    // position plus one, since tab 0 holds the bar code and the label height.
    m_info[0] = {ui->Align1, ui->FontSize1, ui->InfoShow1, ui->YPos1, ui->Visible1, ui->Bold1, ui->Label1};
    m_info[1] = {ui->Align2, ui->FontSize2, ui->InfoShow2, ui->YPos2, ui->Visible2, ui->Bold2, ui->Label2};
    m_info[2] = {ui->Align3, ui->FontSize3, ui->InfoShow3, ui->YPos3, ui->Visible3, ui->Bold3, ui->Label3};
    m_info[3] = {ui->Align4, ui->FontSize4, ui->InfoShow4, ui->YPos4, ui->Visible4, ui->Bold4, ui->Label4};
    const QPixmap bars = sampleBars();
    ui->Image1->setPixmap(bars);
    // BarAlignmentChanged() works out the free space from this width, so it must be set before
    // FormCreate().
    ui->Image1->resize(bars.width(), ui->Image1->height());
    for (const InfoControls &c : m_info)
        c.line->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TFBSetup::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the load, so that setting the boxes in FormCreate() runs the handlers.
    ConnectPreview();
    FormCreate();
}

TFBSetup::~TFBSetup() = default;

void TFBSetup::ConnectPreview()
{
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TFBSetup::BarHeightChanged);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TFBSetup::BarTopChanged);
    connect(ui->Edit3, &QLineEdit::textChanged, this, &TFBSetup::LabelHeightChanged);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TFBSetup::BarAlignmentChanged);
    for (int n = 0; n < 4; ++n) {
        const InfoControls &c = m_info[n];
        connect(c.ypos, &QLineEdit::textChanged, this, [this, n] { InfoTopChanged(n); });
        connect(c.fontSize, &QLineEdit::textChanged, this, [this, n] { InfoFontSizeChanged(n); });
        connect(c.align, &QComboBox::currentIndexChanged, this, [this, n] { InfoAlignmentChanged(n); });
        connect(c.show, &QComboBox::currentIndexChanged, this, [this, n] { InfoShowChanged(n); });
        connect(c.visible, &QCheckBox::toggled, this, [this, n] { InfoVisibleChanged(n); });
        connect(c.bold, &QCheckBox::toggled, this, [this, n] { InfoBoldChanged(n); });
    }
}

void TFBSetup::FormCreate()
{
    const reports::LabelLayout layout = reports::readLabelLayout(*m_store.DataConn);
    // A stored value outside the list is moved to the nearest choice: 7 shows as 2, and saving
    // then stores 2.
    ui->ComboBox1->setCurrentIndex(qBound(0, layout.bar.alignment, 2));
    ui->Edit1->setText(QString::number(layout.bar.height));
    ui->Edit2->setText(numberText(layout.bar.top));
    ui->Edit3->setText(numberText(layout.bar.labelHeight));
    for (int n = 0; n < 4; ++n) {
        const reports::LabelInfoLine &line = layout.info[size_t(n)];
        const InfoControls &c = m_info[n];
        c.align->setCurrentIndex(qBound(0, line.alignment, 2));
        c.ypos->setText(numberText(line.top));
        c.fontSize->setText(QString::number(line.fontSize));
        c.show->setCurrentIndex(qBound(0, line.infoShow, 3));
        c.visible->setChecked(line.visible);
        c.bold->setChecked(line.bold);
        // Set directly, because setChecked() emits nothing when the box already has that state,
        // and the calls below do not cover visibility.
        c.line->setVisible(line.visible);
    }
    // The updates a setter may not have run (an index or state unchanged).
    BarAlignmentChanged();
    for (int n = 0; n < 4; ++n) {
        InfoShowChanged(n);
        InfoAlignmentChanged(n);
    }
    BarHeightChanged();
}

// ---------------------------------------------------------------- preview

void TFBSetup::BarHeightChanged()
{
    int pixels = 0;
    if (ui->Edit1->text().trimmed().isEmpty() || !readWhole(ui->Edit1, pixels))
        return;
    // The preview accepts 0, while ReadControls() refuses it; 300 is drawn as 211.
    ui->Image1->resize(ui->Image1->width(), qBound(0, pixels, kBarMost));
}

void TFBSetup::BarTopChanged()
{
    double inches = 0;
    if (ui->Edit2->text().trimmed().isEmpty() || !readNumber(ui->Edit2, inches))
        return;
    ui->Image1->move(ui->Image1->x(), reports::previewPixels(inches, kTopCap));
}

void TFBSetup::LabelHeightChanged()
{
    double inches = 0;
    if (ui->Edit3->text().trimmed().isEmpty() || !readNumber(ui->Edit3, inches))
        return;
    // A negative height is drawn as 0; the width stays, so the bars need no new alignment.
    ui->Panel1->resize(ui->Panel1->width(), qMax(0, reports::previewPixels(inches, kLabelCap)));
}

void TFBSetup::BarAlignmentChanged()
{
    // With 100 pixels left beside the bars, centred puts them at x = 50 and right at x = 100.
    const int free = ui->Panel1->width() - ui->Image1->width();
    int x = 0;
    switch (ui->ComboBox1->currentIndex()) {
    case 1: x = free / 2; break;
    case 2: x = free; break;
    default: break;
    }
    ui->Image1->move(x, ui->Image1->y());
}

void TFBSetup::InfoTopChanged(int n)
{
    const InfoControls &c = m_info[n];
    double inches = 0;
    if (c.ypos->text().trimmed().isEmpty() || !readNumber(c.ypos, inches))
        return;
    c.line->move(c.line->x(), reports::previewPixels(inches, kTopCap));
}

void TFBSetup::InfoFontSizeChanged(int n)
{
    const InfoControls &c = m_info[n];
    int size = 0;
    // Qt takes only point sizes above zero, so anything else keeps the last font.
    if (c.fontSize->text().trimmed().isEmpty() || !readWhole(c.fontSize, size) || size <= 0)
        return;
    QFont font = c.line->font();
    font.setPointSize(qMin(size, kFontCap));
    c.line->setFont(font);
}

void TFBSetup::InfoAlignmentChanged(int n)
{
    m_info[n].line->setAlignment(lineAlignment(m_info[n].align->currentIndex()));
}

void TFBSetup::InfoShowChanged(int n)
{
    QString sample;
    switch (m_info[n].show->currentIndex()) {
    case 0: sample = m_store.StoreName; break;
    case 1: sample = QStringLiteral("Shelf 4"); break;
    case 2: sample = QStringLiteral("12345"); break;
    // Choice 3 and no selection share this sample; choice 0 alone shows the store's own data.
    default: sample = QStringLiteral("Hulk"); break;
    }
    m_info[n].line->setText(sample);
}

void TFBSetup::InfoVisibleChanged(int n) { m_info[n].line->setVisible(m_info[n].visible->isChecked()); }

void TFBSetup::InfoBoldChanged(int n)
{
    // Starts from the line's current font, so the size set by InfoFontSizeChanged() survives; that
    // method keeps the bold state in the same way.
    QFont font = m_info[n].line->font();
    font.setBold(m_info[n].bold->isChecked());
    m_info[n].line->setFont(font);
}

bool TFBSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int n = 0; n < 4; ++n)
            if (watched == m_info[n].line) {
                // A click on a line in the preview opens the tab with its settings.
                ui->PageControl1->setCurrentIndex(n + 1);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- save

bool TFBSetup::ReadControls(reports::LabelLayout &layout)
{
    auto refuseText = [this](int tab, QLineEdit *edit, const QString &text) {
        // The tab comes first, since a box on a hidden page cannot show its focus. The false
        // returned lets callers refuse and return in one statement.
        ui->PageControl1->setCurrentIndex(tab);
        edit->setFocus();
        edit->selectAll();
        ui::messageBox(text, kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
        return false;
    };
    auto refuse = [this, refuseText](int tab, QLineEdit *edit, const QString &box, bool whole) {
        const QString text = whole ? QStringLiteral("\"%1\" on \"%2\" must be a whole number.")
                                   : QStringLiteral("\"%1\" on \"%2\" must be a number.");
        return refuseText(tab, edit, text.arg(shell::tx(box), ui->PageControl1->tabText(tab)));
    };
    // The layout is filled while the boxes are checked, so after a refusal it is only partly set
    // and must not be written.
    layout.bar.alignment = ui->ComboBox1->currentIndex();
    const QString barBox = QStringLiteral("Barcode Height (pixels)");
    if (!readWhole(ui->Edit1, layout.bar.height))
        return refuse(0, ui->Edit1, barBox, true);
    // Both ends are allowed: 1 and 211 pass, 0 and 212 are refused.
    if (layout.bar.height < kBarLeast || layout.bar.height > kBarMost)
        return refuseText(0, ui->Edit1,
                          QStringLiteral("\"%1\" on \"%2\" must be a whole number from %3 to %4.")
                              .arg(shell::tx(barBox), ui->PageControl1->tabText(0))
                              .arg(kBarLeast)
                              .arg(kBarMost));
    if (!readNumber(ui->Edit2, layout.bar.top))
        return refuse(0, ui->Edit2, QStringLiteral("Top"), false);
    if (!readNumber(ui->Edit3, layout.bar.labelHeight))
        return refuse(0, ui->Edit3, QStringLiteral("Label Height"), false);
    for (int n = 0; n < 4; ++n) {
        const InfoControls &c = m_info[n];
        reports::LabelInfoLine &line = layout.info[size_t(n)];
        line.alignment = c.align->currentIndex();
        if (!readNumber(c.ypos, line.top))
            return refuse(n + 1, c.ypos, QStringLiteral("Y Position"), false);
        if (!readWhole(c.fontSize, line.fontSize))
            return refuse(n + 1, c.fontSize, QStringLiteral("Font Size"), true);
        line.infoShow = c.show->currentIndex();
        line.visible = c.visible->isChecked();
        line.bold = c.bold->isChecked();
    }
    return true;
}

void TFBSetup::Button1Click()
{
    reports::LabelLayout layout;
    if (!ReadControls(layout))
        return;
    ui::runOrShowError([&] {
        // If the write throws, done() is skipped: the error is shown and the dialog stays open
        // with the typed values.
        reports::writeLabelLayout(*m_store.DataConn, layout);
        done(ui::mrOk);
    });
}
