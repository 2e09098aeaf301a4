// Loads "iphlpapi.dll" the way the programs do and prints what it found, one key=value a line;
// module_loader_test runs copies of it from layouts of its own.
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"

#include <cstdio>

int main()
{
    std::printf("path=%s\n", platform::modulePath("iphlpapi.dll").c_str());
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    std::printf("loaded=%d\n", module != nullptr ? 1 : 0);
    if (module == nullptr)
        return 0;
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
    auto getAdaptersInfo =
        reinterpret_cast<PFNGETADAPTERSINFO>(GetProcAddress(module, "GetAdaptersInfo"));
    std::printf("GetIpNetTable=%d\n", getIpNetTable != nullptr ? 1 : 0);
    std::printf("GetAdaptersInfo=%d\n", getAdaptersInfo != nullptr ? 1 : 0);
    // A null size is refused by the real module before it touches the kernel.
    if (getIpNetTable != nullptr)
        std::printf("status=%lu\n", static_cast<unsigned long>(getIpNetTable(nullptr, nullptr, FALSE)));
    std::printf("freed=%d\n", FreeLibrary(module));
    return 0;
}
