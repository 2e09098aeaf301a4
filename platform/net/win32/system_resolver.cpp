// The system resolver on Windows: Winsock's lookups, copied out of its record at once.
#include "platform/net/record_answer.h"
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <cstring>

namespace ws {
namespace {

HostAnswer answerFrom(const ::hostent* entry)
{
    if (entry == nullptr) {
        HostAnswer answer;
        // Read straight after the failed lookup, before another Winsock call on this thread can
        // change it.
        answer.error = ::WSAGetLastError();
        // An error of 0 would mark the answer as a success, so a null record without a code gets
        // WSANO_RECOVERY.
        if (answer.error == 0)
            answer.error = WSANO_RECOVERY;
        return answer;
    }
    // The record belongs to Winsock and the thread's next lookup overwrites it; the answer owns
    // its copies.
    return answerFromRecord(*entry);
}

class SystemResolver final : public Resolver {
public:
    HostAnswer byName(const std::string& name) override { return answerFrom(::gethostbyname(name.c_str())); }

    HostAnswer byAddress(const std::array<std::uint8_t, 4>& address) override
    {
        return answerFrom(::gethostbyaddr(reinterpret_cast<const char*>(address.data()),
                                          static_cast<int>(address.size()), AF_INET));
    }
};

}  // namespace

Resolver& systemResolver()
{
    static SystemResolver resolver;
    return resolver;
}

}  // namespace ws
