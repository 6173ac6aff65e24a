/*
 * Raises a low screen resolution for the run of the program and puts it back afterwards; restore()
 * relies on the mode and the flag that run() leaves behind.
 */
#include "shell/displaycheck.h"

#include <utility>

DisplayCheck::DisplayCheck(DisplayModeAccess access) : m_access(std::move(access)) {}

bool DisplayCheck::run(const std::function<void(const QString &text)> &warn)
{
    m_saved = m_access.current();
    if (!m_saved)
        return false;
    const DisplayDecision decision = decideDisplayMode(*m_saved, m_access.offered());
    if (decision.switchTo) {
        if (warn)
            warn(QStringLiteral("Your screen resolution is low. The software would not display well. "
                                "Changing to a higher resolution!"));
        // A refused switch leaves nothing to undo at close.
        m_changed = m_access.switchTo(*decision.switchTo);
    }
    // The font answer comes back whether or not the mode was switched.
    return decision.smallToolBarFont;
}

void DisplayCheck::restore()
{
    if (!m_changed || !m_saved)
        return;
    m_access.switchTo(*m_saved);
    // Cleared whatever the switch returned, so a second call does nothing.
    m_changed = false;
}
