#include "reports/engine/reportlayout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>

#include "reports/engine/barcode128.h"
#include "core/money.h"
#include "core/textformat.h"

namespace reports {

namespace {

constexpr double kEpsilon = 1e-9;

// The height of one line of text: the font size and the usual leading.
double lineHeight(const FontStyle &font) { return font.size * 1.2 / 72.0; }

// Text widths in inches, measured at a fine resolution so that hinting does
// not count; a text fits a box when it leaves a hair of it free, since
// outputs round glyph advances to their own resolutions.
class TextMeasure {
public:
    TextMeasure() : m_device(1, 1, QImage::Format_Mono)
    {
        m_device.setDotsPerMeterX(kDotsPerMeter);
        m_device.setDotsPerMeterY(kDotsPerMeter);
    }

    // A long report measures the same texts again and again (a row's texts
    // are measured to see whether they fit, then cut, and its dates, names
    // and captions repeat down the pages), and shaping a text is the layout's
    // costliest step: each style keeps the widths it measured, up to a bound
    // so that a report of any length holds no more of them.
    double width(const FontStyle &style, const QString &text)
    {
        Metrics &m = metrics(style);
        const auto known = m.widths.constFind(text);
        if (known != m.widths.constEnd())
            return *known;
        if (m.widths.size() >= kWidthsKept)
            m.widths.clear();
        const double w = m.font.horizontalAdvance(text) / m_device.logicalDpiX();
        m.widths.insert(text, w);
        return w;
    }

    bool fits(const FontStyle &style, const QString &text, double boxWidth)
    {
        return width(style, text) <= boxWidth * 0.98 + kEpsilon;
    }

    // The largest size, in tenths of a point and no smaller than the given
    // part of the style's size, at which the text fits the box; 0 when even
    // the smallest is too wide.
    double sizeToFit(const FontStyle &style, const QString &text, double boxWidth, double smallest)
    {
        const double w = width(style, text);
        if (w <= 0)
            return style.size;
        // Widths grow with the size (no hinting at this resolution), so the
        // first guess nearly always fits.
        FontStyle smaller = style;
        double size = std::min(style.size, std::floor(style.size * boxWidth * 0.98 / w * 10) / 10);
        for (; size >= style.size * smallest - kEpsilon && size > 0; size -= 0.1) {
            smaller.size = std::round(size * 10) / 10;
            if (fits(smaller, text, boxWidth))
                return smaller.size;
        }
        return 0;
    }

    // The smallest size a text prints at, in tenths of a point: the given
    // part of the style's size.
    static double smallest(const FontStyle &style, double part)
    {
        return std::ceil(style.size * part * 10 - kEpsilon) / 10;
    }

    // The longest beginning of the text that fits (no blanks at its end).
    QString cut(const FontStyle &style, const QString &text, double boxWidth)
    {
        if (fits(style, text, boxWidth))
            return text;
        qsizetype low = 0, high = text.size(); // low fits, high does not
        while (high - low > 1) {
            const qsizetype mid = (low + high) / 2;
            if (fits(style, text.left(mid), boxWidth))
                low = mid;
            else
                high = mid;
        }
        // Never split a surrogate pair.
        if (low > 0 && text.at(low - 1).isHighSurrogate())
            --low;
        QString out = text.left(low);
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        return out;
    }

    // The text broken into lines that fit: at blanks, filled from the end
    // so that the last words stay together (a due stamp's time with its AM
    // or PM under its date), and a word wider than the box broken where it
    // no longer fits, so nothing is lost.
    QStringList wrap(const FontStyle &style, const QString &text, double boxWidth)
    {
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList lines;
        QString line;
        for (qsizetype i = words.size() - 1; i >= 0; --i) {
            const QString &word = words.at(i);
            const QString joined = line.isEmpty() ? word : word + QLatin1Char(' ') + line;
            if (fits(style, joined, boxWidth)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.prepend(line);
            line = word;
            if (fits(style, line, boxWidth))
                continue;
            QStringList pieces;
            while (!line.isEmpty()) {
                QString head = cut(style, line, boxWidth);
                if (head.isEmpty())
                    head = line.left(line.at(0).isHighSurrogate() ? 2 : 1);
                pieces << head;
                line = line.mid(head.size());
            }
            // What comes before a broken word goes above its pieces.
            for (qsizetype k = pieces.size() - 1; k >= 0; --k)
                lines.prepend(pieces.at(k));
        }
        if (!line.isEmpty())
            lines.prepend(line);
        return lines;
    }

private:
    static constexpr int kDotsPerMeter = 47244; // 1200 dots per inch
    static constexpr qsizetype kWidthsKept = 4096;

    struct Metrics {
        FontStyle style;
        QFontMetricsF font;
        QHash<QString, double> widths; // inches
    };

    Metrics &metrics(const FontStyle &style)
    {
        for (auto &m : m_metrics)
            if (m.style == style)
                return m;
        QFont font(style.face);
        font.setPointSizeF(style.size);
        font.setBold(style.bold);
        font.setItalic(style.italic);
        font.setUnderline(style.underline);
        m_metrics.push_back(Metrics{style, QFontMetricsF(font, &m_device), {}});
        return m_metrics.back();
    }

    QImage m_device;
    std::deque<Metrics> m_metrics;
};

// A text too wide for its box prints smaller, down to this part of its
// size, before it takes more lines: a date, a number or an amount prints
// whole on its line where it can.
constexpr double kSmallestPart = 0.6;

// What a text prints: its lines, and the style they print in.
struct Fitted {
    FontStyle style;
    QStringList lines;

    // The height its lines take, one under the other.
    double height() const { return double(lines.size()) * lineHeight(style); }
};

// Counts and sums of the rows a data band printed, for calculated texts.
struct Accumulator {
    QString controller;
    QString field;
    qint64 count = 0;
    Money sum;
};

// How far the items of a band move down for the texts above them that
// print on more lines than one: an item whose top is at or below the end of
// such a text's first line moves down by what that text needs more, added
// to what the text itself moved. Items beside the text's first line stay.
class Growth {
public:
    void add(double from, double by) { m_steps.push_back({from, by}); }

    // How far an item whose top is at y moves down.
    double at(double y) const
    {
        double by = 0;
        for (const Step &s : m_steps)
            if (y >= s.from)
                by = std::max(by, s.by);
        return by;
    }

    // How much taller the band prints.
    double extra() const
    {
        double by = 0;
        for (const Step &s : m_steps)
            by = std::max(by, s.by);
        return by;
    }

    // The same as seen by the items of a section placed at y, which moves
    // down as a whole by at(y) already.
    Growth within(double y) const
    {
        Growth g;
        const double base = at(y);
        for (const Step &s : m_steps)
            if (s.by > base)
                g.add(s.from - y, s.by - base);
        return g;
    }

private:
    struct Step {
        double from;
        double by;
    };
    std::vector<Step> m_steps;
};

// A text of a band as it prints this time: what it says, and its lines.
struct Measured {
    const Item *item;
    QString text;
    Fitted fitted;
};

// One printing of a band made ready before it is placed: what its hook
// changed, its texts, how far those that take more lines move what lies
// below them, and how tall the band prints.
struct Prepared {
    BandPrint state;
    bool hooked = false;
    bool fixed = false;
    std::vector<Measured> texts;
    Growth grown;
    double height = 0;
};

// How the items of a band, or of a section on it, are placed.
struct Placement {
    const BandPrint *state = nullptr;
    const Growth *grown = nullptr;
    const std::vector<Measured> *texts = nullptr;
    bool fixed = false;
};

class Layouter {
public:
    Layouter(const Project &project, const ReportDef &report, RunContext &context, PageOutput &output)
        : m_project(project), m_report(report), m_ctx(context), m_out(output)
    {
        m_doc.title = context.title.isEmpty() ? report.name : context.title;
        m_dateShort = QLocale().toString(context.printedAt.date(), QLocale::ShortFormat);
        // The program's one time format: 9:05 PM.
        m_timeShort = formatLongTime(context.printedAt.time());
    }

    void run()
    {
        for (const PageDef &page : m_report.pages) {
            m_pageDef = &page;
            m_doc.customPaper = m_doc.customPaper || page.customPaper;
            newPage();
            registerCalcs(page);
            for (const Region &region : page.regions)
                runRegion(region);
        }
        finishPage();
        m_out.finish(m_doc);
    }

private:
    // ------------------------------------------------------------ pages

    // A roll page ends below its last band or item, with the same gap as
    // above its first region.
    static void fitToContent(Page &page, double bottom, const PageDef &def)
    {
        for (const Primitive &p : page.items)
            bottom = std::max(bottom, p.box.bottom());
        const double gap = def.regions.empty() ? 0 : def.regions.front().y;
        page.size.setHeight(std::min(def.height, bottom + gap));
    }

    // The page in hand goes to the output and is let go.
    void finishPage()
    {
        if (!m_hasPage)
            return;
        if (m_currentDef->fitContent)
            fitToContent(m_page, m_contentBottom, *m_currentDef);
        m_hasPage = false;
        m_out.page(m_doc, m_page);
        m_page = Page();
    }

    void newPage()
    {
        finishPage();
        m_hasPage = true;
        ++m_pageCount;
        m_contentBottom = 0;
        m_currentDef = m_pageDef;
        m_page.size = QSizeF(m_pageDef->width, m_pageDef->height);
        emitItems(m_pageDef->items, 0, 0, nullptr, Placement());
    }

    // ------------------------------------------------------------ regions

    struct Flow {
        const Region *region = nullptr;
        double y = 0;
        std::vector<const Band *> repeated;
    };

    bool fits(const Flow &f, double height) const
    {
        // A band at the top of an empty region prints even when too tall,
        // so a long band never turns into an endless run of pages.
        return f.y + height <= f.region->y + f.region->height + kEpsilon || f.y <= f.region->y + kEpsilon;
    }

    void breakPage(Flow &f)
    {
        newPage();
        f.y = f.region->y;
        for (const Band *b : f.repeated)
            put(f, *b, nullptr);
    }

    void put(Flow &f, const Band &band, DataView *view) { place(f, band, view, prepare(band, view)); }

    void place(Flow &f, const Band &band, DataView *view, const Prepared &ready)
    {
        if (!fits(f, ready.height))
            breakPage(f);
        Placement where;
        where.state = ready.hooked ? &ready.state : nullptr;
        where.grown = &ready.grown;
        where.texts = &ready.texts;
        where.fixed = ready.fixed;
        emitItems(band.items, f.region->x, f.y, view, where);
        f.y += ready.height;
        m_contentBottom = std::max(m_contentBottom, f.y);
    }

    // The band's hook run, its texts read and fitted, and how much taller
    // the band prints for those that take more lines than one: what lies
    // below such a text (a caption's rule, the next row of texts) moves
    // down, so its lines never run into it. A band that keeps its height
    // does not grow.
    Prepared prepare(const Band &band, DataView *view)
    {
        Prepared ready;
        ready.fixed = band.fixed;
        ready.height = band.height;
        if (!band.beforePrint.isEmpty()) {
            const auto hook = m_ctx.hooks.constFind(band.beforePrint.toLower());
            if (hook == m_ctx.hooks.constEnd())
                throw ReportError(QStringLiteral("Report %1: no script \"%2\" for band %3")
                                      .arg(m_report.name, band.beforePrint, band.name));
            ready.state.height = band.height;
            ready.state.params = &m_ctx.params;
            (*hook)(ready.state);
            ready.hooked = true;
            ready.height = ready.state.height;
        }
        std::vector<Grower> growers;
        measure(band.items, 0, view, ready.hooked ? &ready.state : nullptr, ready, growers);
        // Top down, so that what moves a text is known before it.
        std::sort(growers.begin(), growers.end(), [](const Grower &a, const Grower &b) { return a.top < b.top; });
        for (const Grower &t : growers)
            ready.grown.add(t.firstLineEnd, ready.grown.at(t.top) + t.more);
        ready.height += ready.grown.extra();
        return ready;
    }

    // A text that takes more lines than one: where it starts, where its
    // first line ends, and how much more room it takes than that line.
    struct Grower {
        double top;
        double firstLineEnd;
        double more;
    };

    void measure(const std::vector<Item> &items, double dy, DataView *view, const BandPrint *state, Prepared &ready,
                 std::vector<Grower> &growers)
    {
        for (const Item &item : items) {
            if (item.kind != Item::Text && item.kind != Item::Calc && item.kind != Item::SectionRef)
                continue;
            double y = item.y;
            if (!shown(item, state, view))
                continue;
            y += dy;
            if (item.kind == Item::SectionRef) {
                measure(item.section->items, y, view, nullptr, ready, growers);
                continue;
            }
            QString text = item.kind == Item::Calc ? calcText(item) : eval(item.value, view);
            if (text.isEmpty())
                continue;
            Fitted fitted = fit(item, text, ready.fixed);
            const double line = lineHeight(item.font);
            const double more = fitted.height() - line;
            if (more > kEpsilon)
                growers.push_back({y, y + line - kEpsilon, more});
            ready.texts.push_back({&item, std::move(text), std::move(fitted)});
        }
    }

    // Whether the item prints this time: its hook did not hide it and its
    // conditions hold.
    bool shown(const Item &item, const BandPrint *state, DataView *view) const
    {
        if (state && !item.name.isEmpty() && state->hidden(item.name))
            return false;
        return item.visibleIf.empty() || visible(item, view);
    }

    void runRegion(const Region &region)
    {
        Flow f;
        f.region = &region;
        f.y = region.y;
        const Band *data = nullptr;
        std::vector<const Band *> headers, groups, footers;
        for (const Band &b : region.bands) {
            switch (b.kind) {
            case Band::BodyHeader: headers.push_back(&b); break;
            case Band::GroupHeader: groups.push_back(&b); break;
            case Band::Data:
                if (!data)
                    data = &b;
                break;
            case Band::BodyFooter: footers.push_back(&b); break;
            }
        }
        for (const Band *b : headers)
            if (b->repeat)
                f.repeated.push_back(b);
        for (const Band *b : headers)
            put(f, *b, nullptr);
        if (data) {
            DataView *view = viewNamed(data->view);
            std::vector<QString> keys(groups.size());
            bool firstRow = true;
            std::vector<Accumulator *> accs;
            for (Accumulator &a : m_accs)
                if (a.controller.isEmpty() || a.controller == data->name.toLower())
                    accs.push_back(&a);
            for (view->first(); !view->eof(); view->next()) {
                size_t from = groups.size();
                for (size_t g = 0; g < groups.size(); ++g) {
                    QString key = eval(groups[g]->groupKey, view);
                    if (firstRow || key != keys[g]) {
                        from = std::min(from, g);
                    }
                    keys[g] = std::move(key);
                }
                firstRow = false;
                // The group headers read before the row counts, the data
                // band after; all of them move to a new page together.
                std::vector<Prepared> heads;
                double needed = 0;
                for (size_t g = from; g < groups.size(); ++g) {
                    heads.push_back(prepare(*groups[g], view));
                    needed += heads.back().height;
                }
                for (Accumulator *a : accs) {
                    ++a->count;
                    if (!a->field.isEmpty())
                        a->sum += view->money(a->field);
                }
                const Prepared row = prepare(*data, view);
                needed += row.height;
                if (!fits(f, needed))
                    breakPage(f);
                for (size_t g = from; g < groups.size(); ++g)
                    place(f, *groups[g], view, heads[g - from]);
                place(f, *data, view, row);
            }
            view->close();
        }
        for (const Band *b : footers)
            put(f, *b, nullptr);
    }

    DataView *viewNamed(const QString &name)
    {
        const DataViewDef *def = m_project.dataView(name);
        if (!def)
            throw ReportError(QStringLiteral("Report %1: unknown data view \"%2\"").arg(m_report.name, name));
        DataView *view = m_ctx.connections.value(def->connection.toLower());
        if (!view)
            throw ReportError(QStringLiteral("Report %1: data view %2 has no connection \"%3\"")
                                  .arg(m_report.name, def->name, def->connection));
        return view;
    }

    // ------------------------------------------------------------ calculations

    void registerCalcs(const PageDef &page)
    {
        auto visit = [this](const std::vector<Item> &items, auto &self) -> void {
            for (const Item &it : items) {
                if (it.kind == Item::SectionRef)
                    self(it.section->items, self);
                if (it.kind != Item::Calc || m_accIndex.count(&it))
                    continue;
                m_accs.push_back(Accumulator{it.controller, it.field, 0, Money()});
                m_accIndex[&it] = m_accs.size() - 1;
            }
        };
        visit(page.items, visit);
        for (const Region &r : page.regions)
            for (const Band &b : r.bands)
                visit(b.items, visit);
    }

    QString calcText(const Item &item) const
    {
        const auto it = m_accIndex.find(&item);
        if (it == m_accIndex.end())
            return QString();
        const Accumulator &a = m_accs[it->second];
        if (item.op == Item::Sum) {
            // Without a format a sum shows the decimals it has, none for a whole amount.
            return a.sum.format(item.format.isEmpty() ? QStringLiteral("0.####") : item.format);
        }
        if (!item.format.isEmpty())
            return Money::fromInt(a.count).format(item.format);
        return QString::number(a.count);
    }

    // ------------------------------------------------------------ values

    QString term(const Expression::Term &t, DataView *view) const
    {
        switch (t.kind) {
        case Expression::Term::Literal: return t.name;
        case Expression::Term::Param: return m_ctx.params.value(t.name);
        case Expression::Term::Run:
            if (t.name == QLatin1String("currentpage"))
                return QString::number(m_pageCount);
            return t.name == QLatin1String("dateshort") ? m_dateShort : m_timeShort;
        case Expression::Term::Field: {
            DataView *v = view;
            if (!t.view.isEmpty()) {
                const DataViewDef *def = m_project.dataView(t.view);
                v = def ? m_ctx.connections.value(def->connection.toLower()) : nullptr;
            }
            return v && !v->eof() ? v->text(t.name) : QString();
        }
        }
        return QString();
    }

    QString eval(const Expression &e, DataView *view) const
    {
        if (e.terms.size() == 1)
            return term(e.terms.front(), view);
        QString s;
        for (const Expression::Term &t : e.terms)
            s += term(t, view);
        return s;
    }

    bool visible(const Item &item, DataView *view) const
    {
        for (const Condition &c : item.visibleIf) {
            const QString v = eval(c.value, view);
            if (c.notEmpty && v.isEmpty())
                return false;
            if (!c.equals.isEmpty() && v.compare(c.equals, Qt::CaseInsensitive) != 0)
                return false;
        }
        return true;
    }

    int fontOf(const Item &item)
    {
        const auto it = m_fontIndex.find(&item);
        if (it != m_fontIndex.end())
            return it->second;
        const int index = m_doc.fontIndex(item.font);
        m_fontIndex[&item] = index;
        return index;
    }

    // ------------------------------------------------------------ items

    void emitItems(const std::vector<Item> &items, double ox, double oy, DataView *view, const Placement &place)
    {
        static const Growth none;
        const Growth &grown = place.grown ? *place.grown : none;
        for (const Item &item : items) {
            double y = item.y;
            if (!shown(item, place.state, view))
                continue;
            // A rectangle or line that reaches below a text taking more
            // lines stretches with it (a band's shading, a column's rule).
            const double top = y + grown.at(y);
            const double bottom = y + item.height + grown.at(y + item.height);
            const double x = ox + item.x;
            y = oy + top;
            Primitive p;
            switch (item.kind) {
            case Item::Text:
            case Item::Calc:
            case Item::Memo: {
                const Measured *known = measured(place, item);
                p.kind = Primitive::Text;
                p.text = known ? known->text : item.kind == Item::Calc ? calcText(item) : eval(item.value, view);
                if (p.text.isEmpty())
                    continue;
                p.wrap = item.kind == Item::Memo;
                if (p.wrap)
                    p.text = printed(p.text);
                p.box = QRectF(x, y, item.width, p.wrap ? item.height : lineHeight(item.font));
                p.font = fontOf(item);
                p.align = item.align;
                p.color = item.color;
                if (!p.wrap) {
                    emitLines(p, item, known ? known->fitted : fit(item, p.text, place.fixed));
                    continue;
                }
                break;
            }
            case Item::Line:
                p.kind = Primitive::Line;
                p.box = QRectF(x, y, item.width, bottom - top);
                p.penWidth = item.penWidth;
                p.color = item.color;
                break;
            case Item::Rect:
                p.kind = Primitive::Rect;
                p.box = QRectF(x, y, item.width, bottom - top);
                p.penWidth = item.penWidth;
                p.fill = item.fill;
                p.border = item.border;
                break;
            case Item::Picture: {
                const QString path = eval(item.value, view);
                if (path.isEmpty())
                    continue;
                QImage image(path);
                if (image.isNull())
                    continue;
                p.kind = Primitive::Image;
                p.box = QRectF(x, y, item.width, item.height);
                p.image = image;
                break;
            }
            case Item::Barcode:
                emitBarcode(item, x, y, view);
                continue;
            case Item::SectionRef: {
                const Growth within = grown.within(item.y);
                Placement inside = place;
                inside.state = nullptr;
                inside.grown = &within;
                emitItems(item.section->items, x, y, view, inside);
                continue;
            }
            }
            m_page.items.push_back(std::move(p));
        }
    }

    // What a line prints: the marks that kept words together are blanks.
    static QString printed(QString line) { return line.replace(QChar(kKeepTogether), QLatin1Char(' ')); }

    // A text that fits its box prints as it is. One too wide prints
    // smaller, whole on its line, down to the smallest size; past that it
    // breaks into lines at its blanks, at the largest size at which its
    // widest word fits, and a word too wide even at the smallest size is
    // broken where it no longer fits, so nothing is lost. A growing text
    // breaks at its blanks before it prints smaller. In a band that keeps
    // its height a text too wide even at the smallest size is cut at its box.
    Fitted fit(const Item &item, const QString &text, bool fixed)
    {
        if (m_measure.fits(item.font, text, item.width))
            return {item.font, {text}};
        FontStyle style = item.font;
        if (!item.grow || fixed) {
            style.size = m_measure.sizeToFit(item.font, text, item.width, kSmallestPart);
            if (style.size > 0)
                return {style, {text}};
            if (fixed)
                return {item.font, {m_measure.cut(item.font, text, item.width)}};
            style.size = item.font.size;
        }
        QString widest;
        double widestWidth = -1;
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const double w = m_measure.width(style, word);
            if (w > widestWidth) {
                widest = word;
                widestWidth = w;
            }
        }
        if (!m_measure.fits(style, widest, item.width)) {
            const double size = m_measure.sizeToFit(item.font, widest, item.width, kSmallestPart);
            style.size = size > 0 ? size : TextMeasure::smallest(item.font, kSmallestPart);
        }
        return {style, m_measure.wrap(style, text, item.width)};
    }

    // The text of the item as the band's printing read it; null for an
    // item read only as it prints (the page's own texts).
    static const Measured *measured(const Placement &place, const Item &item)
    {
        if (!place.texts)
            return nullptr;
        for (const Measured &m : *place.texts)
            if (m.item == &item)
                return &m;
        return nullptr;
    }

    // A one-line text: one primitive per line, each under the one before.
    void emitLines(Primitive p, const Item &item, const Fitted &fitted)
    {
        if (!(fitted.style == item.font))
            p.font = m_doc.fontIndex(fitted.style);
        if (fitted.lines.size() > 1)
            p.box.setHeight(lineHeight(fitted.style));
        for (const QString &line : fitted.lines) {
            Primitive l = p;
            l.text = printed(line);
            if (!l.text.isEmpty())
                m_page.items.push_back(std::move(l));
            p.box.translate(0, p.box.height());
        }
    }

    void emitBarcode(const Item &item, double centre, double top, DataView *view)
    {
        const QString text = eval(item.value, view);
        const BarcodeBars bars = code128(text, item.module, item.height);
        if (bars.bars.empty())
            return;
        const double left = centre - bars.width / 2;
        for (const QRectF &bar : bars.bars) {
            Primitive p;
            p.kind = Primitive::Rect;
            p.box = bar.translated(left, top);
            p.fill = Qt::black;
            p.border = false;
            m_page.items.push_back(std::move(p));
        }
        if (item.showText) {
            Primitive p;
            p.kind = Primitive::Text;
            p.text = text;
            const double width = std::max(bars.width, 2.0);
            p.box = QRectF(centre - width / 2, top + item.height, width, lineHeight(item.font));
            p.align = Qt::AlignHCenter;
            p.font = fontOf(item);
            p.color = item.color;
            p.text = m_measure.cut(item.font, p.text, width);
            m_page.items.push_back(std::move(p));
        }
    }

    const Project &m_project;
    const ReportDef &m_report;
    RunContext &m_ctx;
    PageOutput &m_out;
    Document m_doc; // title, paper and fonts; the pages go to the output
    const PageDef *m_pageDef = nullptr;
    const PageDef *m_currentDef = nullptr; // of the page in hand
    Page m_page;
    bool m_hasPage = false;
    int m_pageCount = 0;
    QString m_dateShort;
    QString m_timeShort;
    std::vector<Accumulator> m_accs;
    std::unordered_map<const Item *, size_t> m_accIndex;
    std::unordered_map<const Item *, int> m_fontIndex;
    double m_contentBottom = 0; // the bottom of the last band of the page in hand
    TextMeasure m_measure;
};

} // namespace

void layOut(const Project &project, const ReportDef &report, RunContext &context, PageOutput &output)
{
    Layouter(project, report, context, output).run();
}

Document layOut(const Project &project, const ReportDef &report, RunContext &context)
{
    DocumentCollector pages;
    layOut(project, report, context, pages);
    return pages.take();
}

} // namespace reports
