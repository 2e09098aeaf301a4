// The records' derived facts.
#include "platform/rtnl/records.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

namespace platform::rtnl {

// Answers yes-or-no questions about a record from its own stored fields, without asking the kernel
// again.
bool Neighbour::router() const
{
    return (flags & NTF_ROUTER) != 0;
}

bool Neighbour::settled() const
{
    // Tested first, since a failure settles an entry even without an address; isHost() rejects the
    // same entry.
    if (state & NUD_FAILED)
        return true;
    if (state & NUD_INCOMPLETE)
        return false;
    return hasLinkAddress && !linkAddress.empty();
}

bool Neighbour::isHost() const
{
    if (state == 0 || (state & (NUD_FAILED | NUD_INCOMPLETE | NUD_NOARP)))
        return false;
    return hasLinkAddress && !linkAddress.empty() && !linkAddress.allZero();
}

bool Route::local() const
{
    return type == RTN_LOCAL;
}

}  // namespace platform::rtnl
