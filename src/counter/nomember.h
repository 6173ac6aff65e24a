// "No member": the buyer of the sale screen, who has no account.
#pragma once

#include <QtGlobal>

namespace counter {

// The member (and family member) of a transaction that serves none, a
// sale: TRANS keeps SUBSID and FAMID -1 for it.
inline constexpr qint32 kNoMember = -1;

// A held transaction of no member carries HTABLE SUBSID and FAMID 0: the
// held lists tell a sale-screen hold (0) from a rental-screen hold (a
// member's SUBSID, above 0) by it.
inline constexpr qint32 kHeldWithoutMember = 0;

} // namespace counter
