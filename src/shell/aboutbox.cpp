/*
 * Shows the about box, with a picture painted in code instead of loaded from an image. The
 * constructor builds the widgets and paints the picture once; each show started by the program
 * then centres the box and passes its captions through the translator. A translator therefore has
 * to be set before the box is shown to affect that showing.
 */
#include "shell/aboutbox.h"
#include "ui_aboutbox.h"

#include <utility>

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

namespace {

QString identity(const QString &text) { return text; }

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::AboutBox>()), m_translate(identity)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Label3 = ui->Label3;
    Label7 = ui->Label7;
    Label2 = ui->Label2;
    Label4 = ui->Label4;
    Label5 = ui->Label5;
    Image1 = ui->Image1;
    OKButton = ui->OKButton;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    Image1->setPixmap(picture(Image1->size()));
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::accept);
}

TAboutBox::~TAboutBox() = default;

// An empty function is replaced by identity, so m_translate can be called without a check.
void TAboutBox::setTranslator(Translator translate)
{
    m_translate = translate ? std::move(translate) : Translator(identity);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; skipping them leaves the box where the user moved it.
    if (!event->spontaneous()) {
        // Centred on the screen rather than on the main window.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), frameGeometry().size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        FormShow();
    }
    QDialog::showEvent(event);
}

void TAboutBox::FormShow()
{
    // The box's own short pass: captions of labels and buttons only, and no
    // registering of texts.
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // A label that shows the picture has no caption to translate, and
            // setting one would drop the picture.
            if (label->pixmap().isNull())
                label->setText(m_translate(label->text()));
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            button->setText(m_translate(button->text()));
        }
    }
    OKButton->setText(m_translate(OKButton->text()));
    // Set after the loop, which would otherwise translate the finished line as one text.
    Label7->setText(m_translate(QStringLiteral("Version")) + QLatin1Char(' ') + QStringLiteral(VANTOREL_VERSION));
    Label2->setText(m_translate(QStringLiteral("Copyright (C)")) + QStringLiteral(" 2026 Tamrivest"));
}

QPixmap TAboutBox::picture(const QSize &size)
{
    QPixmap pixmap(size);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, w, 0);
    band.setColorAt(0.0, QColor(48, 92, 158));
    band.setColorAt(1.0, QColor(150, 185, 230));
    // A new pixmap holds undefined pixels, so the band has to cover all of it.
    p.fillRect(QRectF(0, 0, w, h), band);

    // Three discs in a row, each a ring with its hole.
    for (int i = 0; i < 3; ++i) {
        // Places the discs from right to left. At 300 by 100 the centres are at x 245, 175 and 105
        // with radius 36, so neighbours overlap by 2 pixels.
        const QPointF centre(w - h * 0.55 - i * h * 0.7, h / 2);
        const qreal r = h * 0.36;
        p.setPen(QPen(QColor(40, 50, 70), 1));
        p.setBrush(QColor(225, 230, 240));
        p.drawEllipse(centre, r, r);
        // The hole is painted in the band's left-end colour, not cut through.
        p.setBrush(QColor(48, 92, 158));
        p.drawEllipse(centre, r * 0.18, r * 0.18);
    }

    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(qRound(h * 0.4));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Drawn last, so the name lies over any disc it meets.
    p.drawText(QRectF(h * 0.25, 0, w * 0.6, h), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vantorel"));
    return pixmap;
}
