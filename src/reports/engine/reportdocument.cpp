/*
 * Keeps a font table without duplicates and collects finished pages into one document.
 */
#include "reports/engine/reportdocument.h"

namespace reports {

int Document::fontIndex(const FontStyle &font)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return int(i);
    fonts.push_back(font);
    return int(fonts.size() - 1);
}

} // namespace reports

namespace reports {

void DocumentCollector::page(const Document &document, const Page &page)
{
    m_document.title = document.title;
    m_document.customPaper = document.customPaper;
    m_document.pages.push_back(page);
}

void DocumentCollector::finish(const Document &document)
{
    m_document.title = document.title;
    m_document.customPaper = document.customPaper;
    // Page texts refer to fonts by index; fontIndex() only appends, so this last, complete table
    // also serves the earlier pages.
    m_document.fonts = document.fonts;
}

} // namespace reports
