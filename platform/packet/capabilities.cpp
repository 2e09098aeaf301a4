// The system calls themselves rather than libcap: one capget at every start costs nothing, a
// shared library more to load would.
#include "platform/packet/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform::packet {
namespace {

using CapabilityWords = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

bool readCapabilities(CapabilityWords& words)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, words.data()) == 0;
}

}  // namespace

bool hasEffectiveCapability(int capability)
{
    CapabilityWords words{};
    if (capability < 0 || !readCapabilities(words))
        return false;
    const auto word = static_cast<std::size_t>(capability) / 32;
    return word < words.size() && (words[word].effective & (1U << (capability % 32))) != 0;
}

std::optional<PacketError> dropCapabilities()
{
    // Ambient capabilities need permitted ones: clearing those would clear them too, but saying so
    // keeps a kernel without ambient sets (EINVAL) from counting as a failure.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return PacketError{"cannot drop the ambient capabilities", errno};
    CapabilityWords words{};
    if (!readCapabilities(words))
        return PacketError{"cannot read the capabilities", errno};
    bool held = false;
    for (const __user_cap_data_struct& word : words)
        held = held || word.effective != 0 || word.permitted != 0 || word.inheritable != 0;
    if (held) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        CapabilityWords none{};
        if (::syscall(SYS_capset, &header, none.data()) != 0)
            return PacketError{"cannot drop the capabilities", errno};
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return PacketError{"cannot forbid new privileges", errno};
    return std::nullopt;
}

}  // namespace platform::packet
