// Fuzzes the HOST checks and the literal parser, with inet_pton and inet_aton as oracles: every
// text inet_pton reads is that address, every other text inet_aton reads is refused with its
// meaning, and nothing else is taken for an address but an IPv6 address with a real zone.
#include "cli/common/host_input.h"
#include "cli/common/host_literal.h"
#include "tests/fuzz/fuzz_check.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>
#include <string>

namespace {

struct Reading {
    bool read = false;
    unsigned char bytes[16] = {};
};

Reading pton(int family, const std::string& text)
{
    Reading reading;
    reading.read = inet_pton(family, text.c_str(), reading.bytes) == 1;
    return reading;
}

bool sameAddress(const cli::HostLiteral& literal, int family, const Reading& reading)
{
    const std::size_t size = family == AF_INET ? 4 : 16;
    return literal.address.address.family == family
           && std::memcmp(literal.address.address.bytes.data(), reading.bytes, size) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kind = cli::HostLiteral::Kind;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> problem = cli::hostInputProblem(text);
    const cli::HostLiteral literal = cli::parseHostLiteral(text);
    QN_FUZZ_CHECK(literal.kind != Kind::Refused || !literal.error.empty());
    // The C functions see text up to a NUL; the tools never get one from argv.
    if (text.find('\0') != std::string::npos) {
        QN_FUZZ_CHECK(problem.has_value());
        QN_FUZZ_CHECK(literal.kind == Kind::Name);
        return 0;
    }

    const Reading v4 = pton(AF_INET, text);
    const Reading v6 = pton(AF_INET6, text);
    if (v4.read || v6.read) {
        QN_FUZZ_CHECK(!problem.has_value());
        QN_FUZZ_CHECK(literal.kind == Kind::Address);
        QN_FUZZ_CHECK(sameAddress(literal, v4.read ? AF_INET : AF_INET6, v4.read ? v4 : v6));
        QN_FUZZ_CHECK(literal.address.scope == 0);
        return 0;
    }

    const std::size_t percent = text.find('%');
    if (literal.kind == Kind::Address) {
        // Only an IPv6 address with a zone that names an interface here.
        QN_FUZZ_CHECK(percent != std::string::npos);
        QN_FUZZ_CHECK(sameAddress(literal, AF_INET6, pton(AF_INET6, text.substr(0, percent))));
        char name[IF_NAMESIZE];
        QN_FUZZ_CHECK(literal.address.scope != 0 && if_indextoname(literal.address.scope, name) != nullptr);
        return 0;
    }

    // getaddrinfo reads numbers as inet_aton does, but all of the text or nothing.
    in_addr aton{};
    const bool atonReads = text.find_first_of(" \t\n\v\f\r") == std::string::npos && inet_aton(text.c_str(), &aton) != 0;
    if (atonReads) {
        char meant[INET_ADDRSTRLEN];
        QN_FUZZ_CHECK(inet_ntop(AF_INET, &aton, meant, sizeof meant) != nullptr);
        QN_FUZZ_CHECK(literal.kind == Kind::Refused);
        QN_FUZZ_CHECK(literal.error.ends_with(std::string("it would mean ") + meant));
        return 0;
    }
    if (literal.kind == Kind::Refused) {
        // A zone that names nothing here, or one after an IPv4 address.
        QN_FUZZ_CHECK(percent != std::string::npos);
        const std::string address = text.substr(0, percent);
        QN_FUZZ_CHECK(pton(AF_INET, address).read || pton(AF_INET6, address).read);
    } else if (percent != std::string::npos) {
        const std::string address = text.substr(0, percent);
        QN_FUZZ_CHECK(!pton(AF_INET, address).read && !pton(AF_INET6, address).read);
    }
    return 0;
}
