// The resolver behind the socket layer's lookups: the system's by default, a fake in tests.
#pragma once

#include "platform/windef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ws {

// One answer of the resolver. On failure, error holds a socket-layer code (WSAHOST_NOT_FOUND, ...).
struct HostAnswer {
    int error = 0;
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::array<std::uint8_t, 4>> addresses;  // network order
    // With error 0: the lookup returns no record and leaves the last error at 0. Only fakes set it.
    bool noRecord = false;
};

class Resolver {
public:
    virtual ~Resolver() = default;
    virtual HostAnswer byName(const std::string& name) = 0;
    virtual HostAnswer byAddress(const std::array<std::uint8_t, 4>& address) = 0;
};

// The resolver the lookups use. Null restores the system resolver. Not owned.
void setResolver(Resolver* resolver);
Resolver& systemResolver();

// Makes WSAStartup fail with the given code (0 lets it succeed again); for tests.
void setStartupFailure(int code);

// Makes WSAStartup grant this version word instead of 1.1 (0 restores 1.1); for tests.
void setStartupVersion(WORD granted);

}  // namespace ws
