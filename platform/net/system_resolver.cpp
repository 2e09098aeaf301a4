// The system resolver: glibc's reentrant lookups (NSS: /etc/hosts, then DNS), IPv4 only.
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

#include "platform/net/record_answer.h"
#include "platform/net/resolver.h"
#include "platform/net/resolver_status.h"
#include "platform/net/winsock.h"

namespace ws {
namespace {

// Runs one reentrant lookup, growing its scratch buffer while glibc asks for more.
template <typename Lookup>
HostAnswer resolve(Lookup lookup)
{
    // After a successful lookup the entry's name, alias and address pointers lead into this
    // buffer, so it must outlive the copy made at the end of the loop.
    std::vector<char> buffer(1024);
    for (;;) {
        ::hostent entry{};
        ::hostent* result = nullptr;
        int hostError = 0;
        const int ret = lookup(&entry, buffer.data(), buffer.size(), &result, &hostError);
        // ERANGE here means that the buffer was too small. It doubles from 1024 and reaches
        // 1048576 after ten rounds; at that size the test fails, and a further ERANGE falls
        // through to become WSA_NOT_ENOUGH_MEMORY.
        if (ret == ERANGE && buffer.size() < std::size_t(detail::kMaxResolverBuffer)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A return of 0 is not enough: glibc reports an unknown host with a null result, and
        // hostError then picks the code. Past this check result is not null.
        if (const int error = detail::socketErrorFromResolver(ret, result != nullptr, hostError);
            error != 0) {
            HostAnswer failed;
            failed.error = error;
            return failed;
        }
        // Copies the strings and addresses out before the buffer is freed on return.
        return answerFromRecord(*result);
    }
}

class SystemResolver final : public Resolver {
public:
    HostAnswer byName(const std::string& name) override
    {
        // Asking for AF_INET keeps the record to 4-byte addresses, the one kind answerFromRecord
        // accepts. The lambda may run several times, with a larger buffer each time.
        return resolve([&](::hostent* entry, char* buf, std::size_t len, ::hostent** result,
                           int* hostError) {
            return ::gethostbyname2_r(name.c_str(), AF_INET, entry, buf, len, result, hostError);
        });
    }

    HostAnswer byAddress(const std::array<std::uint8_t, 4>& address) override
    {
        return resolve([&](::hostent* entry, char* buf, std::size_t len, ::hostent** result,
                           int* hostError) {
            return ::gethostbyaddr_r(address.data(), static_cast<socklen_t>(address.size()), AF_INET,
                                     entry, buf, len, result, hostError);
        });
    }
};

}  // namespace

Resolver& systemResolver()
{
    // Built on the first call, which C++ makes thread-safe. The object has no data members, so
    // threads can share it.
    static SystemResolver resolver;
    return resolver;
}

}  // namespace ws
