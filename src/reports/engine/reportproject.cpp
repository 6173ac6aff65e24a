/*
 * Reads a report project from JSON into a Project and refuses it with a ReportError when something
 * in it does not resolve. Project::load parses the bytes and hands the root object to a Loader,
 * which reads fonts, data views and furniture before sections, and sections before reports,
 * because the later ones look up the earlier ones. Binding texts become lists of terms through
 * Expression::parse, and once a report is read its fields are checked against its data views.
 * Names of fonts, views, sections and reports match without regard to case, while furniture and
 * setting names must match exactly.
 */
#include "reports/engine/reportproject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace reports {

// ---------------------------------------------------------------- bindings

Expression Expression::parse(const QString &text)
{
    // Terms are kept in the order written. For example, 'No. ' & Orders.Id gives a Literal "No. "
    // and then a Field with view "orders", name "id" and written form "Id". An empty or blank text
    // gives an expression without terms, which is what an absent binding in the JSON becomes.
    Expression e;
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        Term t;
        if (text.at(i) == QLatin1Char('\'')) {
            // A quoted text; two quotes inside stand for one.
            ++i;
            QString lit;
            while (true) {
                if (i >= n)
                    throw ReportError(QStringLiteral("Unclosed quote in binding \"%1\"").arg(text));
                if (text.at(i) == QLatin1Char('\'')) {
                    // Looking one character ahead tells a doubled quote from the closing one, and
                    // the bound lets a quote that ends the text close it: 'it''s' gives it's.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                lit += text.at(i++);
            }
            t.kind = Term::Literal;
            t.name = lit;
        } else {
            // An unquoted term runs to the next & or to the end, so it may hold blanks inside, and
            // a quote after its first character is an ordinary character.
            const int start = i;
            while (i < n && text.at(i) != QLatin1Char('&'))
                ++i;
            const QString word = text.mid(start, i - start).trimmed();
            if (word.isEmpty())
                throw ReportError(QStringLiteral("Empty term in binding \"%1\"").arg(text));
            // Only the first dot splits: Orders.Net.Total is the field "net.total" of the view
            // "orders". Without a dot the head stays empty, and checkExpression then takes the
            // view of the band the binding stands on.
            const int dot = int(word.indexOf(QLatin1Char('.')));
            const QString head = dot < 0 ? QString() : word.left(dot).toLower();
            const QString tail = dot < 0 ? word.toLower() : word.mid(dot + 1).toLower();
            // The prefixes param and report are tested before a head counts as a view name, so a
            // data view of either name cannot be reached by prefix. Parameter names are not
            // checked here, since their values come with each run.
            if (head == QLatin1String("param")) {
                t.kind = Term::Param;
                t.name = tail;
            } else if (head == QLatin1String("report")) {
                t.kind = Term::Run;
                t.name = tail;
                if (t.name != QLatin1String("currentpage") && t.name != QLatin1String("dateshort")
                    && t.name != QLatin1String("timeshort"))
                    throw ReportError(QStringLiteral("Unknown value of the run \"%1\"").arg(word));
            } else {
                t.kind = Term::Field;
                t.view = head;
                t.name = tail;
                // The spelling of the project file, which checkField quotes in its messages; view
                // and name are lower-cased.
                t.written = dot < 0 ? word : word.mid(dot + 1);
            }
        }
        e.terms.push_back(t);
        skipBlanks();
        if (i >= n)
            break;
        // Only a quoted text can get here with something else following, as in 'a' 'b', because an
        // unquoted term stops at nothing but & or the end.
        if (text.at(i) != QLatin1Char('&'))
            throw ReportError(QStringLiteral("Expected & in binding \"%1\"").arg(text));
        ++i;
    }
    return e;
}

// ---------------------------------------------------------------- loading

namespace {

// Fills one Project from one JSON root. It holds the project by reference, so the project must
// outlive it, and a throw midway leaves that project half filled; Project::load drops it in that
// case.
class Loader {
public:
    explicit Loader(Project &p) : m_p(p) {}

    void load(const QJsonObject &root)
    {
        // A missing key reads as an empty object or array, here and for the other parts below, so
        // a project may leave out what it does not use.
        const QJsonObject fonts = root.value(QLatin1String("fonts")).toObject();
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            // Each shared font starts from a default FontDef. readFont takes settings alone, so a
            // "base" has an effect only in an item's or a report's font, through readItemFont.
            FontDef def;
            readFont(it.value().toObject(), def.style, def.color);
            m_p.fonts.insert(it.key().toLower(), def);
        }
        const QJsonObject views = root.value(QLatin1String("dataViews")).toObject();
        for (auto it = views.begin(); it != views.end(); ++it) {
            const QJsonObject o = it.value().toObject();
            DataViewDef v;
            v.name = it.key();
            v.connection = o.value(QLatin1String("connection")).toString();
            for (const QJsonValue f : o.value(QLatin1String("fields")).toArray())
                v.fields << f.toString();
            // The key is lower-cased for lookup while v.name keeps the written spelling for
            // messages. Of two views whose names differ only in case, the one read later replaces
            // the other.
            m_p.dataViews.insert(v.name.toLower(), v);
        }
        // Furniture stays raw JSON, because the same piece gives different items for each use,
        // depending on the settings there.
        m_furniture = root.value(QLatin1String("furniture")).toObject();
        // Sections are read once and shared between reports, so their items inherit this default
        // font and not the font of a report that uses them.
        const FontDef base;
        const QJsonObject sections = root.value(QLatin1String("sections")).toObject();
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            auto s = std::make_unique<Section>();
            const QJsonObject o = it.value().toObject();
            s->name = it.key();
            s->width = o.value(QLatin1String("width")).toDouble();
            s->height = o.value(QLatin1String("height")).toDouble();
            m_where = QStringLiteral("section ") + s->name;
            s->items = readItems(o.value(QLatin1String("items")).toArray(), base);
            // Registered only after its own items are read, so a section can refer only to
            // sections read before it, never to itself. That rules out cycles, and the recursion
            // in checkItems relies on it. The pointer stays good after the move below, since the
            // Section itself does not change its address.
            m_sections.insert(s->name.toLower(), s.get());
            m_p.sections.push_back(std::move(s));
        }
        for (const QJsonValue rv : root.value(QLatin1String("reports")).toArray())
            m_p.reports.push_back(readReport(rv.toObject()));
    }

private:
    // Puts the section or report being read in front of the message. Being noreturn, it can end a
    // function that has a result, as in readAlign and parse.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("Report project, %1: %2").arg(m_where, what));
    }

    void readFont(const QJsonObject &o, FontStyle &style, QColor &color) const
    {
        // Only the keys present overwrite the style, which is what makes inheritance work: an
        // absent "bold" keeps the inherited value, while a "bold" of false switches it off.
        if (o.contains(QLatin1String("face")))
            style.face = o.value(QLatin1String("face")).toString();
        if (o.contains(QLatin1String("size")))
            style.size = o.value(QLatin1String("size")).toDouble();
        if (o.contains(QLatin1String("bold")))
            style.bold = o.value(QLatin1String("bold")).toBool();
        if (o.contains(QLatin1String("italic")))
            style.italic = o.value(QLatin1String("italic")).toBool();
        if (o.contains(QLatin1String("underline")))
            style.underline = o.value(QLatin1String("underline")).toBool();
        if (o.contains(QLatin1String("color")))
            color = readColor(o.value(QLatin1String("color")).toString());
    }

    QColor readColor(const QString &text) const
    {
        const QColor c = QColor::fromString(text);
        // An empty text is refused too. A colour returned from here is therefore valid, and
        // readItem relies on that when it takes an invalid fill to mean that none was given.
        if (!c.isValid())
            fail(QStringLiteral("colour \"%1\"").arg(text));
        return c;
    }

    // A font: a shared font's name, or settings over the inherited font.
    FontDef readItemFont(const QJsonValue &v, const FontDef &inherited) const
    {
        if (v.isUndefined())
            return inherited;
        // A name replaces the inherited font as a whole; nothing of the inherited one shows
        // through.
        if (v.isString()) {
            const auto it = m_p.fonts.constFind(v.toString().toLower());
            if (it == m_p.fonts.constEnd())
                fail(QStringLiteral("unknown font \"%1\"").arg(v.toString()));
            return *it;
        }
        FontDef def = inherited;
        const QJsonObject o = v.toObject();
        // The base is resolved first and the object's own settings go on top. With an inherited
        // size of 10 and a shared font "title" of size 14, a base of "title" plus "bold" true
        // gives size 14 in bold; without the base it gives size 10 in bold.
        if (o.contains(QLatin1String("base")))
            def = readItemFont(o.value(QLatin1String("base")), inherited);
        readFont(o, def.style, def.color);
        return def;
    }

    Qt::Alignment readAlign(const QString &text) const
    {
        // The words are compared with case, so "Left" is refused, while an absent alignment
        // arrives here as an empty text and means left.
        if (text.isEmpty() || text == QLatin1String("left"))
            return Qt::AlignLeft;
        if (text == QLatin1String("center"))
            return Qt::AlignHCenter;
        if (text == QLatin1String("right"))
            return Qt::AlignRight;
        fail(QStringLiteral("alignment \"%1\"").arg(text));
    }

    Expression parse(const QString &text) const
    {
        // Expression::parse knows only the binding text, so its error is thrown again through
        // fail, which adds the section or report it stands in.
        try {
            return Expression::parse(text);
        } catch (const ReportError &e) {
            fail(e.message());
        }
    }

    std::vector<Item> readItems(const QJsonArray &array, const FontDef &font) const
    {
        std::vector<Item> items;
        for (const QJsonValue v : array) {
            const QJsonObject o = v.toObject();
            // Uses of furniture are expanded here and nowhere else. An item of kind "furniture"
            // inside a piece goes straight to readItem, which refuses it as an unknown kind, so
            // pieces do not nest.
            if (o.value(QLatin1String("kind")).toString() != QLatin1String("furniture")) {
                items.push_back(readItem(o, font));
                continue;
            }
            for (const QJsonValue piece : furnitureItems(o))
                items.push_back(readItem(piece.toObject(), font));
        }
        return items;
    }

    // A use of a shared piece of furniture: its items in its order, in the
    // place of the use, each with the use's settings over the piece's own
    // ("$name" in a field stands for a setting; an item with "when" only
    // where that setting is true), read as the place's own items are.
    QJsonArray furnitureItems(const QJsonObject &use) const
    {
        const QString ref = use.value(QLatin1String("ref")).toString();
        const auto it = m_furniture.constFind(ref);
        if (it == m_furniture.constEnd())
            fail(QStringLiteral("unknown furniture \"%1\"").arg(ref));
        const QJsonObject piece = it.value().toObject();
        // The piece's own "settings" both declare the names and give the defaults. A use may
        // override only declared names, so a misspelt setting fails instead of being ignored.
        QJsonObject settings = piece.value(QLatin1String("settings")).toObject();
        const QJsonObject given = use.value(QLatin1String("settings")).toObject();
        for (auto g = given.begin(); g != given.end(); ++g) {
            if (!settings.contains(g.key()))
                fail(QStringLiteral("furniture %1 has no setting \"%2\"").arg(ref, g.key()));
            settings.insert(g.key(), g.value());
        }
        QJsonArray items;
        for (const QJsonValue v : piece.value(QLatin1String("items")).toArray()) {
            QJsonObject item = v.toObject();
            if (item.contains(QLatin1String("when"))) {
                // Taken out of the item before the substitution, since "when" holds a bare setting
                // name and is no field of the item. A setting that is not a JSON boolean counts as
                // false.
                const QString when = item.take(QLatin1String("when")).toString();
                if (!settings.contains(when))
                    fail(QStringLiteral("furniture %1 has no setting \"%2\"").arg(ref, when));
                if (!settings.value(when).toBool())
                    continue;
            }
            items.append(withSettings(item, settings, ref));
        }
        return items;
    }

    // A field that is one "$name" takes the setting's value as it is; a text
    // holding "$name" among other text takes it as text.
    QJsonValue withSettings(const QJsonValue &v, const QJsonObject &settings, const QString &ref) const
    {
        // Objects and arrays are walked to any depth, so a "$name" also works inside a nested font
        // or condition. Only values are replaced, not keys.
        if (v.isObject()) {
            QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                it.value() = withSettings(it.value(), settings, ref);
            return o;
        }
        if (v.isArray()) {
            QJsonArray a = v.toArray();
            for (qsizetype i = 0; i < a.size(); ++i)
                a[i] = withSettings(a.at(i), settings, ref);
            return a;
        }
        if (!v.isString())
            return v;
        // A name starts with a letter and runs as far as letters and digits go: "$5" is left
        // alone, and "$widthcm" asks for a setting "widthcm", not "width".
        static const QRegularExpression name(QStringLiteral("\\$([A-Za-z][A-Za-z0-9]*)"));
        const QString text = v.toString();
        auto setting = [&](const QString &key) {
            if (!settings.contains(key))
                fail(QStringLiteral("furniture %1 has no setting \"%2\"").arg(ref, key));
            return settings.value(key);
        };
        const QRegularExpressionMatch whole = name.match(text);
        if (whole.hasMatch() && whole.capturedStart() == 0 && whole.capturedLength() == text.size())
            return setting(whole.captured(1));
        QString out;
        qsizetype from = 0;
        for (auto m = name.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            // Copies the text between the last hit and this one, then the value as text: "No. $n
            // of" with n set to 3 gives "No. 3 of". Inserted values are not searched again for
            // names.
            out += text.mid(from, hit.capturedStart() - from) + setting(hit.captured(1)).toVariant().toString();
            from = hit.capturedEnd();
        }
        // A hit ends at offset 2 or later, so zero means there was none and the value goes back
        // untouched.
        return from == 0 ? v : QJsonValue(out + text.mid(from));
    }

    Item readItem(const QJsonObject &o, const FontDef &inherited) const
    {
        static const QHash<QString, Item::Kind> kinds = {
            {QStringLiteral("text"), Item::Text},       {QStringLiteral("memo"), Item::Memo},
            {QStringLiteral("calc"), Item::Calc},       {QStringLiteral("line"), Item::Line},
            {QStringLiteral("rect"), Item::Rect},       {QStringLiteral("picture"), Item::Picture},
            {QStringLiteral("barcode"), Item::Barcode}, {QStringLiteral("section"), Item::SectionRef},
        };
        Item it;
        const QString kind = o.value(QLatin1String("kind")).toString(QStringLiteral("text"));
        // Checked before the lookup, because value() on a missing key would quietly return the
        // enum's zero value.
        if (!kinds.contains(kind))
            fail(QStringLiteral("unknown kind \"%1\"").arg(kind));
        it.kind = kinds.value(kind);
        it.name = o.value(QLatin1String("name")).toString();
        it.x = o.value(QLatin1String("x")).toDouble();
        it.y = o.value(QLatin1String("y")).toDouble();
        it.width = o.value(QLatin1String("width")).toDouble();
        it.height = o.value(QLatin1String("height")).toDouble();
        it.align = readAlign(o.value(QLatin1String("align")).toString());
        it.grow = o.value(QLatin1String("grow")).toBool();
        const FontDef font = readItemFont(o.value(QLatin1String("font")), inherited);
        it.font = font.style;
        it.color = font.color;
        // "text" goes in as a single term without parsing, so an & or a quote in it stays as
        // written. "value" is parsed as a binding and, when both are given, replaces the text.
        if (o.contains(QLatin1String("text"))) {
            Expression::Term t;
            t.name = o.value(QLatin1String("text")).toString();
            it.value.terms.push_back(t);
        }
        if (o.contains(QLatin1String("value")))
            it.value = parse(o.value(QLatin1String("value")).toString());
        for (const QJsonValue cv : o.value(QLatin1String("visibleIf")).toArray()) {
            const QJsonObject co = cv.toObject();
            Condition c;
            c.value = parse(co.value(QLatin1String("value")).toString());
            c.notEmpty = co.value(QLatin1String("notEmpty")).toBool();
            c.equals = co.value(QLatin1String("equals")).toString();
            it.visibleIf.push_back(c);
        }
        it.penWidth = o.value(QLatin1String("pen")).toDouble(1);
        if (o.contains(QLatin1String("fill")))
            it.fill = readColor(o.value(QLatin1String("fill")).toString());
        // Must come after the fill is read: an item with a fill has no border unless it asks for
        // one, and an item without a fill has one unless it declines.
        it.border = o.value(QLatin1String("border")).toBool(!it.fill.isValid());
        if (it.kind == Item::Calc) {
            const QString op = o.value(QLatin1String("op")).toString();
            if (op == QLatin1String("count"))
                it.op = Item::Count;
            else if (op == QLatin1String("sum"))
                it.op = Item::Sum;
            else if (op == QLatin1String("number"))
                it.op = Item::Number;
            else
                fail(QStringLiteral("calculation \"%1\"").arg(op));
            // The controller is only a name at this point. The band it means may stand later in
            // the report, so controllerView looks it up once the whole report is read.
            it.controller = o.value(QLatin1String("controller")).toString().toLower();
            it.field = o.value(QLatin1String("field")).toString().toLower();
            // A count or a number may go without a field, but a sum has nothing to add up without
            // one.
            if (it.op == Item::Sum && it.field.isEmpty())
                fail(QStringLiteral("a sum names no field"));
        }
        it.format = o.value(QLatin1String("format")).toString();
        it.module = o.value(QLatin1String("module")).toDouble(0.01);
        it.showText = o.value(QLatin1String("showText")).toBool(true);
        if (it.kind == Item::SectionRef) {
            const QString ref = o.value(QLatin1String("ref")).toString();
            // A pointer into the project's own sections, not a copy, so the item is good only as
            // long as the project is. An absent "ref" fails here as well.
            it.section = m_sections.value(ref.toLower());
            if (!it.section)
                fail(QStringLiteral("unknown section \"%1\"").arg(ref));
        }
        return it;
    }

    ReportDef readReport(const QJsonObject &o)
    {
        static const QHash<QString, Band::Kind> bandKinds = {
            {QStringLiteral("bodyHeader"), Band::BodyHeader},
            {QStringLiteral("groupHeader"), Band::GroupHeader},
            {QStringLiteral("data"), Band::Data},
            {QStringLiteral("bodyFooter"), Band::BodyFooter},
        };
        ReportDef r;
        r.name = o.value(QLatin1String("name")).toString();
        // Set before the checks, so that failures from here on name this report and not the last
        // section read.
        m_where = QStringLiteral("report ") + r.name;
        if (r.name.isEmpty())
            fail(QStringLiteral("a report without a name"));
        // The font that items of this report's pages and bands inherit when they name none or give
        // only some settings.
        const FontDef font = readItemFont(o.value(QLatin1String("font")), FontDef());
        for (const QJsonValue pv : o.value(QLatin1String("pages")).toArray()) {
            const QJsonObject po = pv.toObject();
            PageDef page;
            // A page without a size is 8.5 by 11.
            page.width = po.value(QLatin1String("width")).toDouble(8.5);
            page.height = po.value(QLatin1String("height")).toDouble(11);
            page.customPaper = po.value(QLatin1String("customPaper")).toBool();
            page.fitContent = po.value(QLatin1String("fitContent")).toBool();
            page.items = readItems(po.value(QLatin1String("items")).toArray(), font);
            for (const QJsonValue gv : po.value(QLatin1String("regions")).toArray()) {
                const QJsonObject go = gv.toObject();
                Region region;
                region.x = go.value(QLatin1String("x")).toDouble();
                region.y = go.value(QLatin1String("y")).toDouble();
                region.width = go.value(QLatin1String("width")).toDouble();
                region.height = go.value(QLatin1String("height")).toDouble();
                for (const QJsonValue bv : go.value(QLatin1String("bands")).toArray()) {
                    const QJsonObject bo = bv.toObject();
                    Band b;
                    b.name = bo.value(QLatin1String("name")).toString();
                    const QString kind = bo.value(QLatin1String("kind")).toString();
                    if (!bandKinds.contains(kind))
                        fail(QStringLiteral("band %1 of unknown kind \"%2\"").arg(b.name, kind));
                    b.kind = bandKinds.value(kind);
                    b.height = bo.value(QLatin1String("height")).toDouble();
                    b.repeat = bo.value(QLatin1String("repeat")).toBool();
                    b.fixed = bo.value(QLatin1String("fixed")).toBool();
                    b.view = bo.value(QLatin1String("view")).toString().toLower();
                    b.groupKey = parse(bo.value(QLatin1String("groupKey")).toString());
                    // Kept as a plain name. Hooks belong to the run, so an unknown one is reported
                    // by the layout and not here.
                    b.beforePrint = bo.value(QLatin1String("beforePrint")).toString();
                    // These two kinds follow the rows of a view and must name a declared one. A
                    // body header or footer may leave it out, but then its fields have to name
                    // their view themselves.
                    if ((b.kind == Band::Data || b.kind == Band::GroupHeader) && !m_p.dataViews.contains(b.view))
                        fail(QStringLiteral("band %1 reads the unknown data view \"%2\"").arg(b.name, b.view));
                    if (b.kind == Band::GroupHeader && b.groupKey.isEmpty())
                        fail(QStringLiteral("group header %1 has no key").arg(b.name));
                    b.items = readItems(bo.value(QLatin1String("items")).toArray(), font);
                    region.bands.push_back(std::move(b));
                }
                page.regions.push_back(std::move(region));
            }
            r.pages.push_back(std::move(page));
        }
        if (r.pages.empty())
            fail(QStringLiteral("no page"));
        // Runs only when the pages are complete, because a calculation may name a data band on a
        // later page.
        checkFields(r);
        return r;
    }

    // ------------------------------------------------------------ fields

    // Every field the report binds is one its data view declares, so that a
    // misspelt name is refused here instead of printing empty.
    void checkFields(const ReportDef &r) const
    {
        for (const PageDef &page : r.pages) {
            // Items placed directly on a page have no band and so no default view: a field there
            // must be written as View.Field.
            checkItems(r, page.items, QString(), QString());
            for (const Region &region : page.regions)
                for (const Band &b : region.bands) {
                    checkExpression(r, b.groupKey, b.view, b.name);
                    checkItems(r, b.items, b.view, b.name);
                }
        }
    }

    // A section is checked where it is used, with the view of the band that uses it, because its
    // unprefixed fields take their meaning from there. The same section may pass in one band and
    // fail in another, and a section that no report uses is not checked.
    void checkItems(const ReportDef &r, const std::vector<Item> &items, const QString &view, const QString &band) const
    {
        for (const Item &it : items) {
            checkExpression(r, it.value, view, band);
            for (const Condition &c : it.visibleIf)
                checkExpression(r, c.value, view, band);
            // The calculated field belongs to the rows of the controlling band, which may read
            // another view than the band the item is printed on.
            if (it.kind == Item::Calc && !it.field.isEmpty())
                checkField(r, controllerView(r, it.controller, view), it.field, band);
            if (it.kind == Item::SectionRef)
                checkItems(r, it.section->items, view, band);
        }
    }

    // The data view of a calculation's controlling data band (the band the
    // item is on when it names none).
    QString controllerView(const ReportDef &r, const QString &controller, const QString &view) const
    {
        if (controller.isEmpty())
            return view;
        // Searches every page and region of the report. The first data band of that name decides,
        // and if there is none the view of the item's own band is used.
        for (const PageDef &page : r.pages)
            for (const Region &region : page.regions)
                for (const Band &b : region.bands)
                    if (b.kind == Band::Data && b.name.compare(controller, Qt::CaseInsensitive) == 0)
                        return b.view;
        return view;
    }

    void checkExpression(const ReportDef &r, const Expression &e, const QString &view, const QString &band) const
    {
        // A view written in the term wins over the band's. Literals, parameters and values of the
        // run have no view to be checked against.
        for (const Expression::Term &t : e.terms)
            if (t.kind == Expression::Term::Field)
                checkField(r, t.view.isEmpty() ? view : t.view, t.written, band);
    }

    void checkField(const ReportDef &r, const QString &view, const QString &field, const QString &band) const
    {
        // Builds its own place text instead of using fail, so that a message can name the band as
        // well as the report. It runs only when an error is thrown.
        const auto where = [&] {
            return band.isEmpty() ? QStringLiteral("report %1").arg(r.name)
                                  : QStringLiteral("report %1, band %2").arg(r.name, band);
        };
        if (view.isEmpty())
            throw ReportError(QStringLiteral("Report project, %1: the field \"%2\" is bound without a data view")
                                  .arg(where(), field));
        const auto it = m_p.dataViews.constFind(view.toLower());
        if (it == m_p.dataViews.constEnd())
            throw ReportError(QStringLiteral("Report project, %1: the field \"%2\" is bound to the unknown data view \"%3\"")
                                  .arg(where(), field, view));
        // The declared list is the sole authority: a view that declares no fields refuses every
        // field bound to it.
        for (const QString &declared : it->fields)
            if (declared.compare(field, Qt::CaseInsensitive) == 0)
                return;
        throw ReportError(QStringLiteral("Report project, %1: data view %2 has no field \"%3\"")
                              .arg(where(), it->name, field));
    }

    Project &m_p;
    // By lower-cased name, and filled while the sections are being read. It points at sections the
    // project owns.
    QHash<QString, const Section *> m_sections;
    QJsonObject m_furniture; // the shared pieces, as the file writes them
    // The place that fail reports. It stays "top" while fonts and data views are read.
    QString m_where = QStringLiteral("top");
};

} // namespace

// The project is handed out as const and shared. If the loader throws, the half-filled project is
// freed with its pointer and the caller receives only the ReportError.
std::shared_ptr<const Project> Project::load(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // fromJson returns a null document when the text cannot be parsed, and the message then gives
    // the byte offset where parsing stopped.
    if (doc.isNull())
        throw ReportError(QStringLiteral("Report project: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    auto p = std::make_shared<Project>();
    Loader(*p).load(doc.object());
    return p;
}

// Returns null for an unknown name. Otherwise the pointer leads into this project, so the caller
// must keep the project alive while using it. Loading does not refuse duplicate names, and the
// first report of a name is the one found.
const ReportDef *Project::report(const QString &name) const
{
    for (const ReportDef &r : reports)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// The map is keyed by lower-cased names, so the argument has to be lower-cased the same way. The
// result is null for an unknown view and otherwise belongs to the project.
const DataViewDef *Project::dataView(const QString &name) const
{
    const auto it = dataViews.constFind(name.toLower());
    return it == dataViews.constEnd() ? nullptr : &*it;
}

// Names come in the order of the project file and as spelled there; each of them can be passed to
// report().
QStringList Project::reportNames() const
{
    QStringList names;
    for (const ReportDef &r : reports)
        names << r.name;
    return names;
}

} // namespace reports
