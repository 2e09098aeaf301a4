// The SNMP module's exported calls.
#include "cli/snmp/module/agent_walks.h"
#include "cli/snmp/module/session_settings.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) int qn_snmp_walk(const QnSnmpRequest* request,
                                                                   const QnSnmpSink* sink, const char** text)
{
    if (request == nullptr || sink == nullptr || sink->value == nullptr || sink->end == nullptr) {
        if (text != nullptr)
            *text = "no request";
        return 1;
    }
    // Nothing thrown crosses into the program.
    try {
        return qn_snmp::walkAgents(*request, *sink);
    } catch (const std::exception&) {
        if (text != nullptr)
            *text = "out of memory";
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) const char* qn_snmp_configuration_path()
{
    qn_snmp::prepareLibrary();
    // As net-snmp's reader has it: the environment's path replaces its own.
    if (const char* configured = netsnmp_getenv("SNMPCONFPATH"))
        return configured;
    return get_configuration_directory();
}
