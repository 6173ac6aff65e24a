/*
 * Turns a text into a Code 128 symbol with libzint and converts the library's vector rectangles
 * into bars measured in inches. The text is checked and encoded first; the rectangles are then
 * walked twice, once for the scale and the outer edges and once to place the bars. Failures throw
 * ReportError, while an empty text or a symbol without usable bars gives an empty result.
 */
#include "reports/engine/barcode128.h"

#include <memory>

#include <zint.h>

#include "reports/engine/reportproject.h"

namespace reports {

BarcodeBars code128(const QString &text, double module, double height)
{
    BarcodeBars out;
    if (text.isEmpty())
        return out;
    // The deleter frees the symbol, with its vector, on every return and throw below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw ReportError(QStringLiteral("Out of memory for a bar code"));
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->input_mode = DATA_MODE;
    // Code 128 carries Latin-1 bytes only; any other character would turn
    // into another one, and the code would scan to another reference.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw ReportError(QStringLiteral("The reference \"%1\" cannot be printed as a bar code: Code 128 cannot "
                                             "carry the character \"%2\".")
                                  .arg(text, QString(c)));
    const QByteArray data = text.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                                     int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw ReportError(QStringLiteral("Bar code \"%1\": %2").arg(text, QString::fromLatin1(symbol->errtxt)));
    // Every Code 128 start character holds a bar one module wide, so the
    // narrowest bar gives the scale.
    float narrowest = 0, left = 0, right = 0;
    bool firstRect = true;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (firstRect || r->width < narrowest)
            narrowest = r->width;
        if (firstRect || r->x < left)
            left = r->x;
        if (firstRect || r->x + r->width > right)
            right = r->x + r->width;
        firstRect = false;
    }
    if (firstRect || narrowest <= 0)
        return out;
    // With module 0.01 and a narrowest bar of 2 units the scale is 0.005, so a bar 6 units wide
    // becomes 0.03 inches.
    const double scale = module / narrowest;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        out.bars.emplace_back((r->x - left) * scale, 0.0, r->width * scale, height);
    out.width = (right - left) * scale;
    return out;
}

} // namespace reports
